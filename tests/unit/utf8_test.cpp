/*
 * Checks the UTF-8 helpers on byte strings written as hex escapes: which texts count as UTF-8, how
 * they decode to UTF-16, and how byte offsets map to character bounds and UTF-16 units. The offset
 * tests share one string, mixed, of 11 bytes and 6 units, so their tables depend on its byte
 * layout and must change with it.
 */
#include "core/utf8.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

TEST(ShowsAsUtf8, OnlyValidTextWithAMultiByteCharacter) {
    // Some literals are split because a hex escape takes in every hex digit after it: \x9F
    // followed by e would be read as one value. The s suffix on the NUL row keeps the bytes behind
    // the \0, where a plain literal would end.
    const struct {
        const char* what;
        std::string bytes;
        bool utf8;
    } cases[] = {
        {"empty", "", false},
        {"ASCII", "Domain Name: EXAMPLE.COM", false},
        {"NUL and controls", "a\0b\x01\t"s, false},
        {"German",
         "J\xC3\xBCrgen Stra\xC3\x9F"
         "e, M\xC3\xBCnchen",
         true},
        {"Russian", "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", true},
        {"Japanese", "\xE6\x9D\xB1\xE4\xBA\xAC", true},
        {"emoji outside the BMP", "ok \xF0\x9F\x98\x80", true},
        {"largest code point", "\xF4\x8F\xBF\xBF", true},
        {"Latin-1",
         "J\xFCrgen Stra\xDF"
         "e",
         false},
        {"truncated at the end", "M\xC3\xBCnchen \xE6\x9D", false},
        {"lone continuation", "a\x80z", false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"overlong four bytes", "\xF0\x80\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"F5 lead", "\xF5\x80\x80\x80", false},
        {"valid then broken", "\xC3\xBC \xFF", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::showsAsUtf8(c.bytes), c.utf8) << c.what;
}

TEST(Utf8ToUtf16, DecodesEveryLengthAndPairsAboveTheBmp) {
    // The emoji is U+1F600: less 0x10000 that is 0xF600, whose upper ten bits give 0xD83D and
    // lower ten 0xDE00.
    EXPECT_EQ(core::utf8ToUtf16("a\xC3\xBC\xE6\x9D\xB1\xF0\x9F\x98\x80"),
              (std::u16string{u'a', 0x00FC, 0x6771, 0xD83D, 0xDE00}));
    // Not for broken text, but it must not crash or lose the rest.
    EXPECT_EQ(core::utf8ToUtf16("a\xFF"
                                "b"),
              (std::u16string{u'a', 0xFFFD, u'b'}));
}

// "a", "ü" (2 bytes), "東" (3), "😀" (4 bytes, 2 units), "z": byte offsets 0 1 3 6 10.
const std::string mixed = "a\xC3\xBC\xE6\x9D\xB1\xF0\x9F\x98\x80z";

TEST(Utf8Offsets, CharacterBoundariesNeverSplitACharacter) {
    // Both tables are indexed by byte offset. Offset 4 lies inside the character at bytes 3 to 5,
    // so its start is 3 and its end 6. Offset 12 is past the text: the start comes back unchanged,
    // the end is held to 11.
    const std::size_t starts[] = {0, 1, 1, 3, 3, 3, 6, 6, 6, 6, 10, 11, 12};
    const std::size_t ends[] = {1, 3, 3, 6, 6, 6, 10, 10, 10, 10, 11, 11, 11};
    for (std::size_t at = 0; at <= mixed.size() + 1; ++at) {
        EXPECT_EQ(core::utf8CharStart(mixed, at), starts[at]) << at;
        EXPECT_EQ(core::utf8CharEnd(mixed, core::utf8CharStart(mixed, at)),
                  at < mixed.size() ? ends[at] : mixed.size())
            << at;
    }
}

TEST(Utf8Offsets, BytesAndUtf16UnitsMapBothWays) {
    const struct {
        std::size_t bytes, units;
    } cases[] = {{0, 0}, {1, 1}, {3, 2}, {6, 3}, {10, 5}, {11, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(core::utf16Units(mixed, c.bytes), c.units) << c.bytes;
        EXPECT_EQ(core::utf8OffsetOfUnit(mixed, c.units), c.bytes) << c.units;
    }
    EXPECT_EQ(core::utf8OffsetOfUnit(mixed, 4), 6u) << "the second unit of a pair";
    // Byte 2 falls inside the two-byte character, which still adds its unit to that of the a.
    EXPECT_EQ(core::utf16Units(mixed, 2), 2u) << "a cut character counts whole";
    EXPECT_EQ(core::utf16Units(mixed, 100), core::utf8ToUtf16(mixed).size());
}

} // namespace
