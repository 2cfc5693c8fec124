// The pane's text as an edit control hands it out (WM_GETTEXT, EM_GETLINE,
// EM_GETSEL, the clipboard): exact lengths, and never a byte past the room
// given. Every buffer is a heap block of exactly that room, so AddressSanitizer
// stops a write past it.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/line_store.h"
#include "core/pane_text.h"
#include "core/text.h"

namespace {

using namespace std::string_literals;
using core::pane::Pos;

// A line store filled at construction (the store itself does not move).
struct Lines : core::LineStore {
    explicit Lines(const std::vector<std::string>& lines) {
        for (const auto& l : lines)
            append(l);
    }
};

const std::string nul(1, core::nulPlaceholder);

const struct {
    std::vector<std::string> lines;
    std::string joined;
} joinCases[] = {
    {{}, ""},
    {{""}, ""},
    {{"", ""}, "\r\n"},
    {{"ab", "", "c"}, "ab\r\n\r\nc"},
    {{"a\0b"s, "\0"s}, "a" + nul + "b\r\n" + nul},
};

TEST(PaneText, JoinedCopyStopsAtTheRoomGiven) {
    for (const auto& c : joinCases) {
        const Lines store(c.lines);
        ASSERT_EQ(core::pane::joinedLength(store), c.joined.size()) << c.joined;
        for (std::size_t room = 0; room <= c.joined.size() + 2; ++room) {
            auto out = std::make_unique<char[]>(room);
            const std::size_t n = core::pane::copyJoined(store, out.get(), room);
            EXPECT_EQ(n, std::min(room, c.joined.size())) << c.joined << " room " << room;
            EXPECT_EQ(std::string(out.get(), n), c.joined.substr(0, n)) << "room " << room;
        }
    }
}

TEST(PaneText, RangesAndOffsetsAgreeWithTheJoinedText) {
    const Lines store({"Domain", "", "a\0b"s, "end"});
    const std::string joined = "Domain\r\n\r\na" + nul + "b\r\nend";
    // Every position on a line, the column just past its end included.
    std::vector<Pos> all;
    for (std::size_t line = 0; line < store.count(); ++line)
        for (std::size_t column = 0; column <= store.line(line).size(); ++column)
            all.push_back({line, column});
    for (const Pos& from : all) {
        const std::size_t at = core::pane::joinedOffset(store, from);
        ASSERT_LE(at, joined.size());
        for (const Pos& to : all) {
            if (to < from) continue;
            const std::size_t length = core::pane::copyRange(store, from, to, nullptr);
            const std::size_t end = core::pane::joinedOffset(store, to);
            ASSERT_EQ(length, end - at)
                << from.line << ':' << from.column << '-' << to.line << ':' << to.column;
            auto out = std::make_unique<char[]>(length);
            EXPECT_EQ(core::pane::copyRange(store, from, to, out.get()), length);
            EXPECT_EQ(std::string(out.get(), length), joined.substr(at, length));
        }
    }
    // A column past the end of its line counts as the line's end.
    EXPECT_EQ(core::pane::copyRange(store, {0, 99}, {3, 99}, nullptr), joined.size() - 6);
}

// CF_UNICODETEXT: UTF-8 lines decoded, the others byte for byte through the
// code page's table, NUL as the placeholder, CR LF between lines.
TEST(PaneText, UnicodeCopyShowsEachLineByItsOwnRule) {
    std::array<char16_t, 256> ansi{};
    for (int b = 0; b < 256; ++b)
        ansi[b] = static_cast<char16_t>(b); // Latin-1, so the bytes are easy to read back
    ansi[0xC3] = u'\u00C3';
    ansi[0x9D] = u'\u2020'; // a code page where a byte is some other character
    const Lines lines(
        {"J\xC3\xBCrgen \xF0\x9F\x98\x80", "J\xFCrgen\x9D", "a\0\xC3\xBC"s, "\xE6\x9D"});
    const std::u16string all = u"J\u00FCrgen \U0001F600\r\nJ\u00FCrgen\u2020\r\na\u00B7\u00FC\r\n"
                               u"\u00E6\u2020";
    const auto copy = [&](Pos from, Pos to) {
        std::u16string out(core::pane::copyRangeUnicode(lines, from, to, ansi, nullptr), u'?');
        EXPECT_EQ(core::pane::copyRangeUnicode(lines, from, to, ansi, out.data()), out.size());
        return out;
    };
    EXPECT_EQ(copy({0, 0}, {3, 2}), all);
    EXPECT_EQ(copy({0, 1}, {0, 3}), u"\u00FC");         // a whole character
    EXPECT_EQ(copy({0, 8}, {1, 0}), u"\U0001F600\r\n"); // above the BMP: a surrogate pair
    EXPECT_EQ(copy({2, 0}, {2, 4}), u"a\u00B7\u00FC");
}

TEST(PaneText, LineCopyStopsAtTheRoomGiven) {
    const std::string line = "x\0yz"s;
    const struct {
        std::size_t room;
        std::string copied;
    } cases[] = {{0, ""}, {1, "x"}, {2, "x" + nul}, {4, "x" + nul + "yz"}, {9, "x" + nul + "yz"}};
    for (const auto& c : cases) {
        auto out = std::make_unique<char[]>(c.room);
        const std::size_t n = core::pane::copyLine(line, out.get(), c.room);
        EXPECT_EQ(std::string(out.get(), n), c.copied) << "room " << c.room;
    }
}

TEST(PaneText, DoubleClickWordsSplitOnlyAtBlanks) {
    const std::string line = "Domain Name: EXAMPLE.COM  \tx";
    const struct {
        std::size_t column;
        std::size_t begin, end;
    } cases[] = {{0, 0, 6},    {3, 0, 6},    {6, 6, 7},   {15, 13, 24},
                 {24, 24, 27}, {27, 27, 28}, {99, 27, 28}};
    for (const auto& c : cases) {
        const auto [begin, end] = core::pane::wordAt(line, c.column);
        EXPECT_EQ(begin, c.begin) << "column " << c.column;
        EXPECT_EQ(end, c.end) << "column " << c.column;
    }
    EXPECT_EQ(core::pane::wordAt("", 0), std::make_pair(std::size_t{0}, std::size_t{0}));
}

} // namespace
