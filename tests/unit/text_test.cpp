/*
 * Checks four small text helpers that trim a string, split a finger query, end a request line and
 * drop a CR from a received one. Each test calls its helper directly and compares the result, with
 * no shared state.
 */
#include "core/text.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

TEST(TrimControl, RemovesOnlyBytesBelow33AtTheEnds) {
    // The limit is tested from both sides: a blank is 32 and goes, an exclamation mark is 33 and
    // stays. High bytes are negative in a signed char, so a plain comparison with 33 would drop
    // them.
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"\x01 a b \x1f", "a b"},
        {"\0x\0"s, "x"},
        {"\x20!\x20", "!"},
        {"\xE9t\xE9", "\xE9t\xE9"}, // high bytes are text, not control codes
        {"\xA0", "\xA0"},
        {"\x7F", "\x7F"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::trimControl(c.in), c.out) << '"' << c.in << '"';
}

TEST(SplitFingerQuery, SplitsAtTheFirstAt) {
    // Blanks next to the @ are cut from user and host but stay in query. A second @ belongs to the
    // host.
    const struct {
        std::string in;
        std::string query;
        std::string user;
        std::string host;
    } cases[] = {
        {"  bob @ gate ", "bob @ gate", "bob", "gate"},
        {"@host", "@host", "", "host"},
        {"a@b@c", "a@b@c", "a", "b@c"},
        {"alice", "alice", "alice", ""},
        {"user@", "user@", "user", ""},
        {"\t\xE9l\xE8ve @ h\xF4te\r\n", "\xE9l\xE8ve @ h\xF4te", "\xE9l\xE8ve", "h\xF4te"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        const core::FingerParts parts = core::splitFingerQuery(c.in);
        EXPECT_EQ(parts.query, c.query) << c.in;
        EXPECT_EQ(parts.user, c.user) << c.in;
        EXPECT_EQ(parts.host, c.host) << c.in;
    }
}

TEST(WireLine, StopsAtTheFirstLineBreakOrNul) {
    // Exactly one CR LF ends each result, even for an empty input.
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"example.com", "example.com\r\n"},
        {"", "\r\n"},
        {"a\rb", "a\r\n"},
        {"a\nb\r\n", "a\r\n"},
        {"a\0b"s, "a\r\n"},
        {"\r\nsecond", "\r\n"},
        {" padded ", " padded \r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::wireLine(c.in), c.out);
}

TEST(PaneLine, DropsOneTrailingCr) {
    EXPECT_EQ(core::paneLine("text\r"), "text");
    EXPECT_EQ(core::paneLine("text\r\r"), "text\r");
    EXPECT_EQ(core::paneLine("\rtext"), "\rtext");
    EXPECT_EQ(core::paneLine(""), "");
}

} // namespace
