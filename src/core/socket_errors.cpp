/*
 * Turns numeric socket error codes into short English texts by a binary search over a constant
 * table. describeSocketError wraps what socketErrorText finds in a line that also shows the
 * number, so an unknown code can still be identified. Nothing here keeps state or asks the system
 * for a message.
 */
#include "core/socket_errors.h"

#include <algorithm>
#include <iterator>

namespace core {

namespace {

struct SocketErrorText {
    int code;
    const char* text;
};

// Sorted by code for the binary search below.
constexpr SocketErrorText socketErrors[] = {
    {10004, "Interrupted function call"},
    {10009, "Bad file descriptor"},
    {10013, "Permission denied"},
    {10014, "Bad address"},
    {10022, "Invalid argument"},
    {10024, "Too many open files"},
    {10035, "Resource temporarily unavailable"},
    {10036, "Operation now in progress"},
    {10037, "Operation already in progress"},
    {10038, "Socket operation on non-socket"},
    {10039, "Destination address required"},
    {10040, "Message too long"},
    {10041, "Protocol wrong type for socket"},
    {10042, "Bad protocol option"},
    {10043, "Protocol not supported"},
    {10044, "Socket type not supported"},
    {10045, "Operation not supported"},
    {10046, "Protocol family not supported"},
    {10047, "Address family not supported by protocol family"},
    {10048, "Address already in use"},
    {10049, "Cannot assign requested address"},
    {10050, "Network is down"},
    {10051, "Network is unreachable"},
    {10052, "Network dropped connection on reset"},
    {10053, "Software caused connection abort"},
    {10054, "Connection reset by peer"},
    {10055, "No buffer space available"},
    {10056, "Socket is already connected"},
    {10057, "Socket is not connected"},
    {10058, "Cannot send after socket shutdown"},
    {10059, "Too many references"},
    {10060, "Connection timed out"},
    {10061, "Connection refused"},
    {10062, "Cannot translate name"},
    {10063, "Name too long"},
    {10064, "Host is down"},
    {10065, "No route to host"},
    {10066, "Directory not empty"},
    {10067, "Too many processes"},
    {10068, "User quota exceeded"},
    {10069, "Disk quota exceeded"},
    {10070, "Stale file handle reference"},
    {10091, "Network subsystem is unavailable"},
    {10092, "Winsock version not supported"},
    {10093, "Winsock not initialised"},
    {10101, "Graceful shutdown in progress"},
    {11001, "Host not found"},
    {11002, "Non-authoritative host not found"},
    {11003, "Non-recoverable name server error"},
    {11004, "Valid name, no data record of requested type"},
};

} // namespace

// The pointer is to a string literal: it is never null, stays valid for the whole run and must not
// be freed.
const char* socketErrorText(int code) {
    const auto* end = std::end(socketErrors);
    // lower_bound gives the first entry whose code is not below the one asked for: 10061 lands on
    // itself, 10071 on 10091, and 12000 on end. A new entry put out of order can make this miss
    // codes that are in the table.
    const auto* it = std::lower_bound(std::begin(socketErrors), end, code,
                                      [](const SocketErrorText& e, int c) { return e.code < c; });
    // The end test must come first, as end may not be dereferenced; the code test then rejects a
    // neighbour such as 10091 for 10071.
    return it != end && it->code == code ? it->text : "(no description available)";
}

std::string describeSocketError(int code) {
    return "[" + std::to_string(code) + "] " + socketErrorText(code) + ".";
}

int socketErrorTableSize() {
    return static_cast<int>(std::size(socketErrors));
}

} // namespace core
