/*
 * Looks a failed request up in two tables and returns one sentence with the numeric code in
 * parentheses. The certificate flags are tried first, the code only when they gave no text, and a
 * fixed sentence stands in when neither table has a match.
 */
#include "core/http_errors.h"

#include <utility>

namespace core {
namespace {

// The flags of WINHTTP_CALLBACK_STATUS_SECURE_FAILURE, the most telling first.
const std::pair<unsigned long, const char*> certificateFlags[] = {
    {0x08, "the server's certificate comes from an authority the system does not trust"},
    {0x10, "the server's certificate is for another name"},
    {0x20, "the server's certificate has expired or is not yet valid"},
    {0x04, "the server's certificate has been revoked"},
    {0x40, "the server's certificate is not meant for a server"},
    {0x02, "the server's certificate is not valid"},
    {0x01, "the server's certificate could not be checked for revocation"},
    {0x80000000, "the secure connection could not be made"},
};

// Each code is listed once, so the order of this table has no effect. Some codes share a sentence,
// such as 12178 and 12180; the number added at the end tells them apart.
const std::pair<unsigned long, const char*> codes[] = {
    {12002, "the server did not answer in time"},
    {12005, "the URL is not valid"},
    {12006, "the URL's scheme is not supported"},
    {12007, "the server name cannot be resolved"},
    {12017, "the request was cancelled"},
    {12029, "cannot connect to the server"},
    {12030, "the connection to the server was broken"},
    {12031, "the connection to the server was reset"},
    {12037, "the server's certificate has expired or is not yet valid"},
    {12038, "the server's certificate is for another name"},
    {12044, "the server asks for a client certificate"},
    {12045, "the server's certificate comes from an authority the system does not trust"},
    {12152, "the server's answer is not HTTP"},
    {12156, "the redirect failed"},
    {12157, "the secure connection could not be made"},
    {12166, "the proxy configuration script has an error"},
    {12167, "the proxy configuration script cannot be downloaded"},
    {12169, "the server's certificate is not valid"},
    {12170, "the server's certificate has been revoked"},
    {12175, "the server's certificate is not valid"},
    {12178, "the proxy cannot be found automatically"},
    {12179, "the server's certificate is not meant for a server"},
    {12180, "the proxy cannot be found automatically"},
};

} // namespace

std::string httpErrorText(unsigned long code, unsigned long flags) {
    std::string text;
    if (flags)
        for (const auto& [flag, what] : certificateFlags)
            if (flags & flag) {
                // The first match in table order wins, not the lowest bit: flags 0x0A (0x08 and
                // 0x02) give the untrusted authority, not the vaguer "not valid".
                text = what;
                break;
            }
    // Also reached with flags set, when none of their bits is in the table.
    if (text.empty())
        for (const auto& [c, what] : codes)
            if (c == code) text = what;
    if (text.empty()) text = "the request failed";
    // Code 12007 without flags gives "the server name cannot be resolved (12007)".
    return text + " (" + std::to_string(code) + ")";
}

} // namespace core
