/*
 * Cuts an https URL into host, port and path, and builds the absolute URL a redirect points to.
 * Both jobs rest on the same rule: the first "/", "?" or "#" after the scheme ends the authority.
 * resolveUrl does not judge its result, since an absolute location comes back with whatever scheme
 * it has; parseHttpsUrl is the step that turns down anything but https.
 */
#include "core/https_url.h"

#include <algorithm>

namespace core {
namespace {

// Folds only the first argument, so the second must be lower case already. ASCII letters only,
// whatever the locale.
bool lowerEquals(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() &&
           std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

// Scheme and authority ("https://host:1"), and the rest.
std::pair<std::string_view, std::string_view> splitOrigin(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return {{}, url};
    // The search starts past "://", or its own slashes would be taken for the path.
    const std::size_t pathAt = url.find_first_of("/?#", scheme + 3);
    if (pathAt == std::string_view::npos) return {url, {}};
    return {url.substr(0, pathAt), url.substr(pathAt)};
}

// RFC 3986 5.2.4: "." and ".." segments of an absolute path removed.
std::string removeDotSegments(std::string_view path) {
    // Each segment is taken with its leading slash, so dropping one also drops its separator.
    // "/a/b/../c" grows to "/a/b", shrinks to "/a" at "/..", and ends as "/a/c".
    std::string out;
    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t end = path.find('/', at + 1);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view segment = path.substr(at, end - at); // "/name"
        if (segment == "/.") {
            // A dot segment at the very end still names a directory, so its slash stays: "/a/."
            // gives "/a/".
            if (end == path.size()) out += '/';
        } else if (segment == "/..") {
            // With nothing left to remove, ".." has no effect: "/../x" gives "/x".
            out.erase(
                std::min(out.size(), out.rfind('/') == std::string::npos ? 0 : out.rfind('/')));
            if (end == path.size()) out += '/';
        } else {
            out += segment;
        }
        at = end;
    }
    return out.empty() ? "/" : out;
}

} // namespace

bool isHttps(std::string_view url) {
    return url.size() >= 8 && lowerEquals(url.substr(0, 8), "https://");
}

std::optional<HttpsUrl> parseHttpsUrl(std::string_view url) {
    if (!isHttps(url)) return std::nullopt;
    // The cast matters where char is signed: bytes from 0x80 up would be negative and count as
    // controls.
    if (std::any_of(url.begin(), url.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7F; }))
        return std::nullopt;
    url.remove_prefix(8);
    const std::size_t pathAt = url.find_first_of("/?#");
    std::string_view authority = url.substr(0, pathAt);
    std::string_view rest =
        pathAt == std::string_view::npos ? std::string_view{} : url.substr(pathAt);
    if (authority.find('@') != std::string_view::npos) return std::nullopt;
    HttpsUrl out;
    std::string_view port;
    // An IPv6 literal has colons of its own, so a port is looked for only after the closing
    // bracket.
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        out.host = std::string(authority.substr(1, close - 1));
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') return std::nullopt;
            port = after.substr(1);
        }
    } else {
        const std::size_t colon = authority.find(':');
        out.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
    }
    if (out.host.empty()) return std::nullopt;
    // An empty port means either no colon or nothing after it; the last character tells which, and
    // "host:" is refused. The host is not empty here, so back() has a character to read.
    if (!port.empty() || authority.back() == ':') {
        // At most five digits, so stoi cannot overflow; 99999 gets through here and fails the
        // range check below.
        if (port.empty() || port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        out.port = std::stoi(std::string(port));
        if (out.port < 1 || out.port > 65535) return std::nullopt;
    }
    rest = rest.substr(0, rest.find('#'));
    out.path = rest.empty() || rest[0] != '/' ? "/" + std::string(rest) : std::string(rest);
    return out;
}

std::string resolveUrl(std::string_view base, std::string_view location) {
    if (location.find("://") != std::string_view::npos &&
        location.find("://") < location.find_first_of("/?#"))
        return std::string(location);
    const auto [origin, basePath] = splitOrigin(base);
    if (location.substr(0, 2) == "//") {
        const std::size_t colon = base.find(':');
        return std::string(base.substr(0, colon + 1)) + std::string(location);
    }
    const std::string_view baseNoFragment = basePath.substr(0, basePath.find('#'));
    if (location.empty()) return std::string(origin) + std::string(baseNoFragment);
    if (location[0] == '?')
        return std::string(origin) +
               std::string(baseNoFragment.substr(0, baseNoFragment.find('?'))) +
               std::string(location);
    if (location[0] == '#')
        return std::string(origin) + std::string(baseNoFragment) + std::string(location);
    // The query and fragment are set aside so that dot segments are removed from the path alone.
    const std::size_t tailAt = location.find_first_of("?#");
    const std::string_view locPath = location.substr(0, tailAt);
    const std::string_view tail =
        tailAt == std::string_view::npos ? std::string_view{} : location.substr(tailAt);
    std::string path;
    if (locPath[0] == '/') {
        path = std::string(locPath);
    } else {
        const std::string_view dir = baseNoFragment.substr(0, baseNoFragment.find('?'));
        const std::size_t slash = dir.rfind('/');
        path = (slash == std::string_view::npos ? std::string("/")
                                                : std::string(dir.substr(0, slash + 1))) +
               std::string(locPath);
    }
    return std::string(origin) + removeDotSegments(path) + std::string(tail);
}

} // namespace core
