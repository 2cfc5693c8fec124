/*
 * Finds which whois server a reply points to next, reading line by line so that a long reply need
 * not be held. findReferral cuts a whole reply at LF and feeds each piece to
 * ReferralScan::addLine, which isolates the key, classifies it with keyOf and passes the value to
 * parseReferralValue. The scan's members carry state from line to line, so lines must arrive in
 * reply order. referral() may be asked at any time and ranks what has been kept so far.
 */
#include "core/referral.h"

#include <algorithm>
#include <initializer_list>

#include "core/byte_scan.h"

namespace core {

namespace {

// The cast matters where char is signed: bytes of 128 and up would otherwise be negative and count
// as blanks. Text of blanks alone gives an empty view.
std::string_view trimmed(std::string_view text) {
    std::size_t first = 0, last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) < 33)
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) < 33)
        --last;
    return text.substr(first, last - first);
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `lowerKey` is already lower case.
bool equalsNoCase(std::string_view text, std::string_view lowerKey) {
    if (text.size() != lowerKey.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (lower(text[i]) != lowerKey[i]) return false;
    return true;
}

bool startsWithNoCase(std::string_view text, std::string_view lowerPrefix) {
    return text.size() >= lowerPrefix.size() &&
           equalsNoCase(text.substr(0, lowerPrefix.size()), lowerPrefix);
}

bool isHostName(std::string_view host) {
    bool dot = false;
    for (char c : host) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (c == '.') dot = true;
        if (!letter && !digit && c != '-' && c != '.') return false;
    }
    // An empty host fails here too, since it has no dot.
    return dot; // a dotted address is digits and dots, so it passes too
}

std::optional<int> parsePort(std::string_view digits) {
    // Five digits at most keep the sum at 99999 or less, so the int cannot overflow before the
    // range check.
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    int port = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return std::nullopt;
    return port;
}

enum class Key { none, refer, domainName, whoisServer, referralServer };
// A new key needs its size in keyOf, its first letter in startsAKey, and this limit raised if it
// is longer; otherwise its lines are dropped or match nothing.
constexpr std::size_t longestKey = 22; // "registrar whois server"

bool startsAKey(char c) {
    switch (lower(c)) {
    case 'r': // refer, referralserver, registrar whois server
    case 'd': // domain name
    case 'w': // whois server
        return true;
    default:
        return false;
    }
}

Key keyOf(std::string_view key) {
    // Sizes first: most lines of a long reply are no key of ours.
    switch (key.size()) {
    case 5:
        return equalsNoCase(key, "refer") ? Key::refer : Key::none;
    case 11:
        return equalsNoCase(key, "domain name") ? Key::domainName : Key::none;
    case 12:
        return equalsNoCase(key, "whois server") ? Key::whoisServer : Key::none;
    case 14:
        return equalsNoCase(key, "referralserver") ? Key::referralServer : Key::none;
    case 22:
        return equalsNoCase(key, "registrar whois server") ? Key::whoisServer : Key::none;
    default:
        return Key::none;
    }
}

} // namespace

bool WhoisServer::operator==(const WhoisServer& other) const {
    if (port != other.port || host.size() != other.host.size()) return false;
    for (std::size_t i = 0; i < host.size(); ++i)
        if (lower(host[i]) != lower(other.host[i])) return false;
    return true;
}

std::string serverText(const WhoisServer& server) {
    return server.port == whoisPort ? server.host : server.host + ":" + std::to_string(server.port);
}

std::optional<WhoisServer> parseReferralValue(std::string_view value) {
    value = trimmed(value);
    for (std::string_view scheme : {"whois://", "rwhois://"})
        if (startsWithNoCase(value, scheme)) {
            value.remove_prefix(scheme.size());
            break;
        }
    value = value.substr(0, value.find('/'));
    WhoisServer server;
    const std::size_t colon = value.find(':');
    if (colon != std::string_view::npos) {
        const auto port = parsePort(value.substr(colon + 1));
        if (!port) return std::nullopt;
        server.port = *port;
        value = value.substr(0, colon);
    }
    if (!isHostName(value)) return std::nullopt;
    server.host = std::string(value);
    return server;
}

void ReferralScan::addLine(std::string_view line) {
    // The key runs to the first ':'. Most lines of a long reply are read only
    // as far as a key of ours could reach.
    std::size_t start = 0;
    while (start < line.size() && static_cast<unsigned char>(line[start]) < 33)
        ++start;
    // Every key of ours starts with r, d or w: the other lines end here, before
    // any search for the ':'.
    if (start == line.size() || !startsAKey(line[start])) return;
    // The extra 1 is for the ':' itself: a 22-byte key has it at start + 22, the last byte of this
    // window.
    const std::size_t reach = std::min(line.size(), start + longestKey + 1);
    const char* colon = findByte(line.data() + start, reach - start, ':');
    std::size_t at = colon ? static_cast<std::size_t>(colon - line.data()) : std::string_view::npos;
    // No ':' that near: the key is too long unless only blanks lead to a later one.
    if (!colon && reach < line.size() && static_cast<unsigned char>(line[reach - 1]) < 33)
        at = line.find(':', reach);
    if (at == std::string_view::npos) return;
    const std::string_view value = line.substr(at + 1);
    switch (keyOf(trimmed(line.substr(start, at - start)))) {
    case Key::refer:
        // The first refer line settles this even when its value is no server: a later one is not
        // tried.
        if (!referSeen_) refer_ = parseReferralValue(value);
        referSeen_ = true;
        break;
    case Key::domainName:
        domainSeen_ = true;
        break;
    case Key::whoisServer:
        if (domainSeen_ && !registrarSeen_) {
            registrar_ = parseReferralValue(value);
            registrarSeen_ = true;
        }
        break;
    case Key::referralServer:
        // Each such line overwrites the one before, so a final one that does not parse leaves
        // nothing here.
        referralServer_ = parseReferralValue(value);
        break;
    case Key::none:
        break;
    }
}

std::optional<WhoisServer> ReferralScan::referral() const {
    if (refer_) return refer_;
    if (registrar_) return registrar_;
    return referralServer_;
}

std::optional<WhoisServer> findReferral(std::string_view reply) {
    ReferralScan scan;
    // The <= lets the piece after the last LF through, even an empty one. For "a\nb" start goes 0,
    // 2, 4 and stops past size 3; with no LF left, min turns npos into the size.
    for (std::size_t start = 0; start <= reply.size();) {
        const std::size_t end = std::min(reply.find('\n', start), reply.size());
        scan.addLine(reply.substr(start, end - start));
        start = end + 1;
    }
    return scan.referral();
}

} // namespace core
