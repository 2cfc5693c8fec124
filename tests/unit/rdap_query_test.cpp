/*
 * Checks how a typed query becomes an RDAP path and which server's base URL a bootstrap file gives
 * for it. classify sorts the text into address, AS number, domain or invalid and builds the path.
 * Bootstrap::parse reads the JSON for one kind, and baseUrl then looks up a classified query, with
 * an empty string when no service fits. The lookup tests go through load and urlFor, so they
 * depend on classify as well.
 */
#include "core/rdap_query.h"

#include <gtest/gtest.h>

namespace {

using core::rdap::Bootstrap;
using core::rdap::classify;
using core::rdap::Kind;

TEST(RdapClassify, EachFormGetsItsPath) {
    const struct {
        const char* in;
        Kind kind;
        const char* path;
    } cases[] = {
        {"192.0.2.1", Kind::ipv4, "ip/192.0.2.1"},
        {"192.0.2.0/24", Kind::ipv4, "ip/192.0.2.0/24"},
        {"0.0.0.0/0", Kind::ipv4, "ip/0.0.0.0/0"},
        {"2001:DB8::1", Kind::ipv6, "ip/2001:db8::1"},
        {"2001:db8::/32", Kind::ipv6, "ip/2001:db8::/32"},
        {"::", Kind::ipv6, "ip/::"},
        {"::ffff:192.0.2.1", Kind::ipv6, "ip/::ffff:192.0.2.1"},
        {"1:2:3:4:5:6:7:8", Kind::ipv6, "ip/1:2:3:4:5:6:7:8"},
        {"AS64496", Kind::autnum, "autnum/64496"},
        {"as64496", Kind::autnum, "autnum/64496"},
        {"64496", Kind::autnum, "autnum/64496"},
        {"4294967295", Kind::autnum, "autnum/4294967295"},
        {"Example.COM.", Kind::domain, "domain/example.com"},
        {"xn--mnchen-3ya.de", Kind::domain, "domain/xn--mnchen-3ya.de"},
        {"as", Kind::domain, "domain/as"}, // American Samoa, not an AS number
        {"", Kind::invalid, ""},
        {"192.0.2.256", Kind::invalid, ""}, // not a name either: no all-digit TLD
        {"192.0.2.1/33", Kind::invalid, ""},
        {"192.0.2.1/", Kind::invalid, ""},
        {"010.0.2.1", Kind::invalid, ""},
        {"1:2:3:4:5:6:7:8:9", Kind::invalid, ""},
        {"1::2::3", Kind::invalid, ""},
        {"2001:db8::/129", Kind::invalid, ""},
        {"2001:db8:::1", Kind::invalid, ""},
        {"4294967296", Kind::invalid, ""},
        {"exa mple.com", Kind::invalid, ""},
        {"-bad.example", Kind::invalid, ""},
        {"a..example", Kind::invalid, ""},
        {"user@example.com", Kind::invalid, ""},
        {"m\xC3\xBCnchen.de", Kind::invalid, ""}, // names reach here as A-labels
    };
    for (const auto& c : cases) {
        const auto q = classify(c.in);
        EXPECT_EQ(q.kind, c.kind) << c.in;
        EXPECT_EQ(q.path, c.path) << c.in;
    }
    // A DNS label holds at most 63 bytes, so these two names lie on either side of the limit.
    EXPECT_EQ(classify(std::string(63, 'a') + ".example").kind, Kind::domain);
    EXPECT_EQ(classify(std::string(64, 'a') + ".example").kind, Kind::invalid);
}

// GoogleTest's ASSERT macros can't be used in a function that returns a value, so a failed parse
// is recorded with its error and the test goes on with an empty service list. Its lookups then
// fail as well; the first failure is the one to read.
Bootstrap load(Kind kind, const std::string& json) {
    std::string error;
    auto b = Bootstrap::parse(kind, json, error);
    EXPECT_TRUE(b) << error;
    return b ? std::move(*b) : *Bootstrap::parse(kind, R"({"services":[]})", error);
}

// The query is classified on its own, independent of the kind the file was loaded for, which lets
// a test ask a domain file about an address.
std::string urlFor(const Bootstrap& b, const char* query) {
    return b.baseUrl(classify(query));
}

TEST(RdapBootstrap, DomainsTakeTheLongestLabelAndAnHttpsUrl) {
    // "bbc.co.uk" ends in both "uk" and "co.uk", and the longer entry wins. "ORG." matches despite
    // its case and final dot. The co.test service lists http first, yet its https URL is chosen.
    // "uk" appears twice and the earlier service keeps it. Malformed services and entries are
    // skipped without losing the rest of the file.
    const Bootstrap dns = load(Kind::domain, R"({"services": [
        [["uk"], ["https://uk.test/rdap"]],
        [["co.uk", "ORG."], ["http://co.test/", "https://co.test/rdap/"]],
        [["plain"], ["http://plain.test/"]],
        [["odd", 7, null], ["https://odd.test/"]],
        "not a service",
        [["x"]],
        [["uk"], ["https://second.test/"]]
    ]})");
    EXPECT_EQ(urlFor(dns, "bbc.co.uk"), "https://co.test/rdap/");
    EXPECT_EQ(urlFor(dns, "a.b.uk"), "https://uk.test/rdap/"); // "/" added
    EXPECT_EQ(urlFor(dns, "example.org"), "https://co.test/rdap/");
    EXPECT_EQ(urlFor(dns, "x.odd"), "https://odd.test/"); // odd entries cost only themselves
    EXPECT_EQ(urlFor(dns, "example.plain"), "");          // http only: no service
    EXPECT_EQ(urlFor(dns, "example.com"), "");
    EXPECT_EQ(urlFor(dns, "uk.example"), ""); // the label must be the name's end
    EXPECT_EQ(urlFor(dns, "192.0.2.1"), "");  // another kind's query
}

TEST(RdapBootstrap, AddressesTakeTheLongestCoveringPrefix) {
    // The narrow prefix comes first here and the wide one first in the IPv6 data below, so taking
    // simply the first or the last match would fail one of the two.
    const Bootstrap v4 = load(Kind::ipv4, R"({"services": [
        [["192.0.2.0/24"], ["https://narrow.test/"]],
        [["192.0.0.0/8"], ["https://wide.test/"]],
        [["198.51.100.0/25", "bad", "10.0.0.0/40"], ["https://half.test/"]]
    ]})");
    EXPECT_EQ(urlFor(v4, "192.0.2.77"), "https://narrow.test/");
    EXPECT_EQ(urlFor(v4, "192.0.3.1"), "https://wide.test/");
    EXPECT_EQ(urlFor(v4, "192.0.2.0/23"), "https://wide.test/"); // wider than the /24
    // A /25 covers the last octets 0 to 127, so this address is the last one inside and the next
    // is outside.
    EXPECT_EQ(urlFor(v4, "198.51.100.127"), "https://half.test/");
    EXPECT_EQ(urlFor(v4, "198.51.100.128"), "");
    EXPECT_EQ(urlFor(v4, "10.1.2.3"), "");

    const Bootstrap v6 = load(Kind::ipv6, R"({"services": [
        [["2001:db8::/32"], ["https://v6.test/"]],
        [["2001:db8:8000::/33"], ["https://upper.test/"]]
    ]})");
    EXPECT_EQ(urlFor(v6, "2001:db8::1"), "https://v6.test/");
    // 8000 sets the 33rd bit, so both prefixes cover this address and the /33 wins; in the line
    // before, that bit is clear.
    EXPECT_EQ(urlFor(v6, "2001:db8:8000::1"), "https://upper.test/");
    // A /31 also takes in 2001:db9::, which the /32 doesn't cover. A service has to cover the
    // whole queried range.
    EXPECT_EQ(urlFor(v6, "2001:db8::/31"), "");
    EXPECT_EQ(urlFor(v6, "2001:db9::1"), "");
}

TEST(RdapBootstrap, AsNumbersTakeTheNarrowestRange) {
    // The wide range is listed first, so its place in the file doesn't decide. "70000" alone is a
    // range of one number, and "x-1" is dropped without harming its neighbours.
    const Bootstrap asn = load(Kind::autnum, R"({"services": [
        [["1-100000"], ["https://wide.test/"]],
        [["64496-64511", "70000", "9-3", "x-1"], ["https://narrow.test/"]]
    ]})");
    EXPECT_EQ(urlFor(asn, "AS64496"), "https://narrow.test/");
    EXPECT_EQ(urlFor(asn, "64511"), "https://narrow.test/");
    EXPECT_EQ(urlFor(asn, "64512"), "https://wide.test/");
    EXPECT_EQ(urlFor(asn, "70000"), "https://narrow.test/");
    EXPECT_EQ(urlFor(asn, "5"), "https://wide.test/"); // the reversed range is passed over
    EXPECT_EQ(urlFor(asn, "100001"), "");
}

TEST(RdapBootstrap, AFileThatIsNoBootstrapFileIsRefused) {
    // The last text is 14 bytes long and stops inside the array, so the error points at byte 15,
    // just past the end, counting from 1.
    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"version": "1.0"})", "the bootstrap file has no services"},
        {R"({"services": {}})", "the bootstrap file has no services"},
        {R"([1, 2])", "the bootstrap file has no services"},
        {R"({"services": [)", "the answer is not valid JSON (at byte 15"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Bootstrap::parse(Kind::domain, c.json, error)) << c.json;
        // With a start position of 0, rfind can match only at the beginning, so the message may go
        // on after the expected text.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

} // namespace
