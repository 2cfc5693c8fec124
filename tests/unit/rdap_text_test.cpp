/*
 * Checks how JSON text from an RDAP server is turned into lines for display. Documents from
 * fixture files or inline strings go through renderAnswer, and the tests look at the lines, the
 * error and the related URL that come back. A refused document must give an error and no lines.
 * errorLines is the second entry point and takes an HTTP status, a reason phrase and a body. The
 * tests share no state and can run in any order.
 */
#include "core/rdap_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

using core::rdap::errorLines;
using core::rdap::renderAnswer;
using Lines = std::vector<std::string>;

std::string fixture(const char* name) {
    std::ifstream in(std::string(MORVANE_RDAP_FIXTURES) + "/" + name, std::ios::binary);
    // This check is non-fatal because the ASSERT macros need a function that returns void. If the
    // file cannot be opened, the test is marked failed and goes on with an empty string, so later
    // failures may only follow from this one.
    EXPECT_TRUE(in) << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Compares whole lines, leading blanks included, so the indent that shows nesting is tested too.
// Where the line stands in the answer makes no difference.
bool has(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// RFC 9083's domain example: every kind of fact, in the order whois users read.
TEST(RdapText, DomainAnswerReadsAsOneFactALine) {
    const auto answer = renderAnswer(fixture("domain-idn.json"));
    EXPECT_EQ(answer.error, "");
    // The complete list is compared, so order, depth and an unwanted extra line all matter. Two
    // blanks of indent tell the registrar's "Status: locked" from the domain's own.
    const Lines expected = {
        "Object class: domain",
        "Handle: XXXX",
        "LDH name: xn--fo-5ja.example",
        "Unicode name: f\xC3\xB3o.example",
        "ENS_Auth ID: 1234567890",
        "Status: locked",
        "Status: transfer prohibited",
        "Registration: 1990-12-31T23:59:59Z",
        "Last changed: 1991-12-31T23:59:59Z by joe@example.com",
        "Nameserver: ns1.example.com",
        "  Handle: XXXX",
        "  Status: active",
        "  Registration: 1990-12-31T23:59:59Z",
        "  IPv4 address: 192.0.2.1",
        "  IPv4 address: 192.0.2.2",
        "  IPv6 address: 2001:db8::123",
        "  IPv6 address: 2001:db8::124",
        "  Link: https://example.net/nameserver/ns1.example.com (self)",
        "DNSSEC: signed delegation",
        "Zone signed: yes",
        "Maximum signature life: 604800",
        "DS key tag: 12345",
        "DS algorithm: 3",
        "DS digest type: 1",
        "DS digest: 49FD46E6C4B45C55D4AC",
        "Whois server: whois.example.net",
        "Entity: XXXX",
        "  Role: registrar",
        "  Name: Joe User",
        "  Kind: individual",
        "  Organisation: Example",
        "  Address: Suite 1234, 4321 Rue Somewhere, Quebec, QC, G1V 2M2, Canada",
        "  Telephone: +1-555-555-1234;ext=102",
        "  Fax: +1-555-555-4321",
        "  Email: joe.user@example.com",
        "  IANA Registrar ID: 1",
        "  Status: validated",
        "  Status: locked",
        "  Registration: 1990-12-31T23:59:59Z",
        "  Remark: Registrar",
        "    The registrar of this domain.",
        // variants is not one of the members written by name: kept as it came
        "variants:",
        "  relation: registered",
        "  relation: conjoined",
        "  variantNames:",
        "    ldhName: xn--fo-cka.example",
        "    unicodeName: f\xC3\xB5o.example",
        "Remark:",
        "  She sells sea shells down by the sea shore.",
        "  Originally written by Terry Sullivan.",
        "Link: https://example.net/domain/xn--fo-5ja.example (self)",
    };
    EXPECT_EQ(answer.lines, expected);
    EXPECT_EQ(answer.relatedUrl, ""); // its only link is "self"
}

TEST(RdapText, NetworksAndAsRangesShowTheirBounds) {
    const auto v4 = renderAnswer(fixture("ip-v4.json")).lines;
    for (const char* line :
         {"Object class: ip network", "Start address: 192.0.2.0", "End address: 192.0.2.255",
          "CIDR: 192.0.2.0/24", "IP version: v4", "Name: NET-RTR-1", "Type: DIRECT ALLOCATION",
          "Country: AU", "Parent handle: YYYY-RIR", "Entity: XXXX", "  Role: registrant"})
        EXPECT_TRUE(has(v4, line)) << line;
    // A /48 fixes the first three groups, 2001:db8:0, and leaves five free, so the range ends in
    // five groups of ffff.
    const auto v6 = renderAnswer(fixture("ip-v6.json")).lines;
    EXPECT_TRUE(has(v6, "CIDR: 2001:db8::/48"));
    EXPECT_TRUE(has(v6, "End address: 2001:db8:0:ffff:ffff:ffff:ffff:ffff"));
    const auto as = renderAnswer(fixture("autnum.json")).lines;
    for (const char* line : {"Object class: autnum", "Start AS number: 64496",
                             "End AS number: 64511", "Name: AS-RTR-1", "  Role: technical"})
        EXPECT_TRUE(has(as, line)) << line;
}

TEST(RdapText, NestedEntitiesIndentAndMultiLineValuesStayInTheirBlock) {
    const auto answer = renderAnswer(fixture("domain-registrar.json"));
    // Two literals are split because a hex escape takes in every hex digit after it, and the next
    // letter is an e. Adjacent literals are joined again, so the list has 12 entries.
    const Lines expected = {
        "Entity: MV-REG-1",
        "  Role: registrant",
        "  Name: Ren\xC3\xA9"
        "e M\xC3\xBCller",
        "  Organisation: Morvane Users' Club",
        "  Address: Hauptstra\xC3\x9F"
        "e 1",
        "    80331 M\xC3\xBCnchen",
        "    Germany",
        "  Email: renee@morvane.example",
        "  Entity: MV-ABUSE",
        "    Role: abuse",
        "    Telephone: +49.891234567",
        "    Email: abuse@example-registrar.test",
    };
    const auto& lines = answer.lines;
    const auto at = std::find(lines.begin(), lines.end(), expected.front());
    // Both assertions must come before the slice. Without them a missing first line, or fewer than
    // 12 lines from there on, would send the iterators past the end.
    ASSERT_NE(at, lines.end());
    ASSERT_GE(lines.end() - at, static_cast<std::ptrdiff_t>(expected.size()));
    EXPECT_EQ(Lines(at, at + static_cast<std::ptrdiff_t>(expected.size())), expected);
    EXPECT_FALSE(has(lines, "rdapConformance: rdap_level_0"));
}

TEST(RdapText, TheRelatedRegistrarLinkIsTheFirstHttpsRdapOneOfADomain) {
    EXPECT_EQ(renderAnswer(fixture("domain-registry.json")).relatedUrl,
              "https://rdap.example-registrar.test/rdap/domain/morvane.example");
    // In the first case link a fails on its type and link b on its http scheme. Link c wins
    // although Related and RDAP are in another letter case, and d would fit but comes later. The
    // other cases give no URL: an entity, links that are no array, and an href that is a number.
    const struct {
        const char* json;
        const char* url;
    } cases[] = {
        {R"({"objectClassName":"domain","links":[
            {"rel":"related","type":"text/html","href":"https://a.test/"},
            {"rel":"related","type":"application/rdap+json","href":"http://b.test/"},
            {"rel":"Related","type":"application/RDAP+json","href":"https://c.test/x"},
            {"rel":"related","type":"application/rdap+json","href":"https://d.test/"}]})",
         "https://c.test/x"},
        {R"({"objectClassName":"entity","links":[
            {"rel":"related","type":"application/rdap+json","href":"https://e.test/"}]})",
         ""},
        {R"({"objectClassName":"domain","links":{"rel":"related"}})", ""},
        {R"({"objectClassName":"domain","links":[{"rel":"related","type":"application/rdap+json","href":7}]})",
         ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(renderAnswer(c.json).relatedUrl, c.url) << c.json;
}

// A server's answer may have any type anywhere: nothing is dropped quietly,
// nothing is taken for what it is not, and no line holds a line break.
TEST(RdapText, MembersOfUnexpectedTypesAreShownNotLost) {
    // In the raw string \r and \n are still JSON escapes and become line breaks only in parsing.
    // The last member then gives four lines: the name continues two blanks in, and the second line
    // of its value four blanks in.
    const auto answer = renderAnswer(R"({
        "objectClassName": "domain",
        "handle": 42,
        "ldhName": {"oops": "an object"},
        "status": "active",
        "events": [{"eventDate": "2020"}, 5],
        "entities": ["who", {"handle": "E1", "vcardArray": "no card", "roles": "registrar"},
                     {"handle": 77}],
        "nameservers": {"ldhName": "ns.test"},
        "secureDNS": [true],
        "remarks": [{"title": "T", "description": "one\r\ntwo\nthree"}],
        "custom_extension": {"list": [1, "a\rb", null], "deep": {"x": false}},
        "odd\r\nname\nhere": "v\nw"
    })");
    EXPECT_EQ(answer.error, "");
    // A member whose type does not fit is shown under its JSON name, as with ldhName and
    // nameservers. A single string where a list is usual, as in status and roles, still gets the
    // normal label.
    for (const char* line : {"Handle: 42",
                             "ldhName:",
                             "  oops: an object",
                             "Status: active",
                             "events:",
                             "  eventDate: 2020",
                             "events: 5",
                             "Entity: 77",
                             "entities: who",
                             "Entity: E1",
                             "  vcardArray: no card",
                             "  Role: registrar",
                             "nameservers:",
                             "  ldhName: ns.test",
                             "secureDNS: true",
                             "Remark: T",
                             "  one",
                             "  two",
                             "  three",
                             "custom_extension:",
                             "  list: 1",
                             "  list: a",
                             "    b",
                             "  list: null",
                             "  deep:",
                             "    x: false",
                             "odd",
                             "  name",
                             "  here: v",
                             "    w"})
        EXPECT_TRUE(has(answer.lines, line)) << line;
    // Goes over the whole output, so a line break is also found in a line that the list above does
    // not name.
    for (const auto& line : answer.lines)
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
}

TEST(RdapText, HostileDocumentsAreRefusedWithAReason) {
    // 63 arrays around one object make exactly 64 levels, so this passes the depth check and is
    // refused only for having an array on top. With one more bracket in front, the object's brace
    // opens level 65 at byte 65.
    const std::string deep64 = std::string(63, '[') + "{}" + std::string(63, ']');
    // The object is level 1 and takes 5 bytes before the arrays, so the 64th bracket opens level
    // 65 at byte 5 + 64 = 69.
    const std::string deep10000 =
        R"({"a":)" + std::string(9999, '[') + std::string(9999, ']') + "}";
    // The escaped quote does not end the string, so the 1000 brackets after it are text and must
    // not count as nesting.
    const std::string bracketsInString = R"({"s": "\")" + std::string(1000, '[') + R"("})";
    std::string huge = R"({"s": ")";
    // The x bytes alone are exactly 16 MiB; the 9 bytes around them take the body over the limit.
    huge.append(16u * 1024 * 1024, 'x');
    huge += "\"}";
    // Byte positions count from 1. In {"a": tru} the closing brace is byte 10, where the word
    // breaks off, and the unfinished string is reported one past its end: 7 + 100000 + 1 = 100008.
    const struct {
        std::string body;
        std::string error; // its start; empty: accepted
    } cases[] = {
        {"[" + deep64 + "]", "the answer nests deeper than 64 levels (at byte 65)"},
        {deep64, "the answer is no RDAP object"}, // 64 deep is allowed
        {deep10000, "the answer nests deeper than 64 levels (at byte 69)"},
        {bracketsInString, ""},
        {huge, "the answer is larger than 16 MiB"},
        {R"({"a": tru})", "the answer is not valid JSON (at byte 10: syntax error"},
        {"{\"a\": \"\xFF\"}", "the answer is not valid JSON (at byte 8"},
        {R"({"n": 1e999})", "the answer is not valid JSON"},
        {"", "the answer is not valid JSON (at byte 1"},
        {R"({"a": ")" + std::string(100000, 'x'), "the answer is not valid JSON (at byte 100008"},
        {R"("text")", "the answer is no RDAP object"},
    };
    for (const auto& c : cases) {
        const auto answer = renderAnswer(c.body);
        EXPECT_EQ(answer.error.substr(0, c.error.size()), c.error) << c.body.substr(0, 80);
        // An empty expected error makes the prefix check above true for any result, so this one is
        // needed to prove that such a body was accepted.
        EXPECT_EQ(answer.error.empty(), c.error.empty()) << answer.error;
        EXPECT_LT(answer.error.size(), 300u); // a token of megabytes is not quoted whole
        if (!c.error.empty()) EXPECT_TRUE(answer.lines.empty());
    }
}

TEST(RdapText, ErrorStatusesShowTheErrorObject) {
    // An empty reason still gives "Not Found" for 404, while 599 stays a bare number. A body that
    // is not JSON, or a title that is no text, adds no lines but leaves the status line in place.
    // A title with a line break becomes two indented lines.
    const struct {
        int status;
        const char* reason;
        std::string body;
        Lines lines;
    } cases[] = {
        {404,
         "Not Found",
         fixture("error-404.json"),
         {"RDAP error: 404 Not Found", "  Domain not found",
          "  The domain you asked for is not registered here.", "  Check the spelling."}},
        {404, "", "", {"RDAP error: 404 Not Found"}}, // HTTP/2 has no reason phrase
        {599, "", "<html>busy</html>", {"RDAP error: 599"}},
        {503,
         "Service Unavailable",
         R"({"title": ["not text"]})",
         {"RDAP error: 503 Service Unavailable"}},
        {400,
         "Bad Request",
         R"({"title": "two\nlines"})",
         {"RDAP error: 400 Bad Request", "  two", "  lines"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorLines(c.status, c.reason, c.body), c.lines);
}

} // namespace
