#pragma once
// The URLs an RDAP lookup follows: https only, split for the transport, and a
// redirect's Location resolved against the URL that gave it (RFC 3986).
#include <optional>
#include <string>
#include <string_view>

namespace core {

struct HttpsUrl {
    std::string host; // without the brackets of an IPv6 literal
    int port = 443;
    std::string path; // from the first "/", query included, fragment dropped; at least "/"
};

// Nothing for another scheme, user information, a bad port, an empty host or
// bytes no URL may hold (controls, spaces).
std::optional<HttpsUrl> parseHttpsUrl(std::string_view url);

// A Location header against the URL it came from: absolute, scheme-relative
// ("//host/x"), absolute path ("/x") or relative ("x", "../x", "?q").
std::string resolveUrl(std::string_view base, std::string_view location);

// Whether a URL names the https scheme (any case).
bool isHttps(std::string_view url);

} // namespace core
