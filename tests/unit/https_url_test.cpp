/*
 * Checks, by tables and without a network, how an https URL is split into host, port and path, how
 * a Location is resolved against the URL it came from, and how request errors are worded. The
 * resolver passes an http address through while the parser refuses it, so the scheme rule is kept
 * by the parser.
 */
#include "core/http_errors.h"
#include "core/https_url.h"

#include <gtest/gtest.h>

namespace {

TEST(HttpsUrl, SplitsHostPortAndPath) {
    const struct {
        const char* url;
        bool ok;
        const char* host;
        // 443 when the URL names no port; an explicit one must lie between 1 and 65535.
        int port;
        // Path and query with a leading slash and without the fragment: a bare host gives "/", and
        // "?q" gives "/?q".
        const char* path;
    } cases[] = {
        {"https://rdap.test/rdap/domain/x.test", true, "rdap.test", 443, "/rdap/domain/x.test"},
        {"HTTPS://rdap.test:8443", true, "rdap.test", 8443, "/"},
        {"https://[2001:db8::1]:444/a?b=c#frag", true, "2001:db8::1", 444, "/a?b=c"},
        {"https://h.test?q", true, "h.test", 443, "/?q"},
        {"http://rdap.test/", false, "", 0, ""},
        {"https://user@rdap.test/", false, "", 0, ""},
        {"https://rdap.test:0/", false, "", 0, ""},
        {"https://rdap.test:65536/", false, "", 0, ""},
        {"https://rdap.test:/", false, "", 0, ""},
        {"https://rdap.test:4x/", false, "", 0, ""},
        {"https:///path", false, "", 0, ""},
        {"https://rdap.test/a b", false, "", 0, ""},
        {"https://rdap.test/a\r\nHost: evil", false, "", 0, ""},
    };
    for (const auto& c : cases) {
        const auto u = core::parseHttpsUrl(c.url);
        // Without this check a valid URL wrongly refused would slip through the continue below
        // unnoticed.
        ASSERT_EQ(u.has_value(), c.ok) << c.url;
        if (!u) continue;
        EXPECT_EQ(u->host, c.host) << c.url;
        EXPECT_EQ(u->port, c.port) << c.url;
        EXPECT_EQ(u->path, c.path) << c.url;
    }
}

TEST(HttpsUrl, ResolvesALocationAgainstItsUrl) {
    // The port, query and fragment show what carries over: the port stays for locations without a
    // host, the query survives an empty location, and the fragment is dropped. "../ip/1" starts in
    // /rdap/domain/, drops domain and gives /rdap/ip/1; surplus ".." steps stop at the root.
    const char* base = "https://r.test:444/rdap/domain/x.test?a=1#f";
    const struct {
        const char* location;
        const char* url;
    } cases[] = {
        {"https://other.test/y", "https://other.test/y"},
        {"http://other.test/y", "http://other.test/y"},
        {"//other.test/y", "https://other.test/y"},
        {"/top", "https://r.test:444/top"},
        {"other", "https://r.test:444/rdap/domain/other"},
        {"../ip/1", "https://r.test:444/rdap/ip/1"},
        {"../../../../z", "https://r.test:444/z"},
        {"./a/./b", "https://r.test:444/rdap/domain/a/b"},
        {"?b=2", "https://r.test:444/rdap/domain/x.test?b=2"},
        {"", "https://r.test:444/rdap/domain/x.test?a=1"},
        {"/p?x=http://e.test/", "https://r.test:444/p?x=http://e.test/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::resolveUrl(base, c.location), c.url) << c.location;
}

TEST(HttpErrorText, CertificateFlagsSayMoreThanTheCode) {
    const struct {
        // Flags can be combined: 0x18 holds 0x08 and 0x10, and the text for 0x08 wins. A code
        // without its own text still gets a general one with its number.
        unsigned long code, flags;
        const char* text;
    } cases[] = {
        {12175, 0x08,
         "the server's certificate comes from an authority the system does not trust (12175)"},
        {12175, 0x18,
         "the server's certificate comes from an authority the system does not trust (12175)"},
        {12175, 0x10, "the server's certificate is for another name (12175)"},
        {12175, 0x20, "the server's certificate has expired or is not yet valid (12175)"},
        {12175, 0, "the server's certificate is not valid (12175)"},
        {12002, 0, "the server did not answer in time (12002)"},
        {12029, 0, "cannot connect to the server (12029)"},
        {99999, 0, "the request failed (99999)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::httpErrorText(c.code, c.flags), c.text);
}

} // namespace
