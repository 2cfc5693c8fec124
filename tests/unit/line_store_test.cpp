#include "core/line_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

std::string lineText(std::size_t i, std::size_t size) {
    std::string s(size, static_cast<char>('a' + i % 26));
    if (size > 0) s.front() = static_cast<char>('0' + i % 10);
    return s;
}

TEST(LineStore, LinesAcrossBlockBoundaries) {
    core::LineStore store;
    constexpr std::size_t lines = 5000, size = 999; // about 5 MB: several blocks
    store.append("first");
    const char* firstData = store.line(0).data();
    for (std::size_t i = 0; i < lines; ++i)
        store.append(lineText(i, size));
    ASSERT_EQ(store.count(), lines + 1);
    EXPECT_EQ(store.line(0).data(), firstData); // text never moves
    EXPECT_EQ(store.line(0), "first");
    for (std::size_t i = 0; i < lines; ++i)
        ASSERT_EQ(store.line(i + 1), lineText(i, size)) << i;
    EXPECT_EQ(store.textBytes(), 5 + lines * size);
    EXPECT_EQ(store.longestLine(), size);
}

TEST(LineStore, LineLargerThanABlock) {
    core::LineStore store;
    const std::string huge = lineText(7, 3 << 20);
    store.append("before");
    store.append(huge);
    store.append("after");
    store.append(huge);
    store.append("");
    ASSERT_EQ(store.count(), 5u);
    EXPECT_EQ(store.line(0), "before");
    EXPECT_EQ(store.line(1), huge);
    EXPECT_EQ(store.line(2), "after");
    EXPECT_EQ(store.line(3), huge);
    EXPECT_EQ(store.line(4), "");
    EXPECT_EQ(store.longestLine(), huge.size());
    // The small lines share one block, so they sit next to each other.
    EXPECT_EQ(store.line(2).data(), store.line(0).data() + 6);
}

TEST(LineStore, ClearThenReuse) {
    core::LineStore store;
    for (int i = 0; i < 1000; ++i)
        store.append(lineText(i, 3000));
    store.clear();
    EXPECT_EQ(store.count(), 0u);
    EXPECT_EQ(store.textBytes(), 0u);
    EXPECT_EQ(store.longestLine(), 0u);
    store.append("again");
    ASSERT_EQ(store.count(), 1u);
    EXPECT_EQ(store.line(0), "again");
}

TEST(LineStore, KeepsNulAndEveryByte) {
    core::LineStore store;
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    store.append("a\0b"s);
    store.append(all);
    EXPECT_EQ(store.line(0), "a\0b"s);
    EXPECT_EQ(store.line(1), all);
}

// Decided at append and kept beside each line, across blocks and a line larger
// than a block, without touching the bytes.
TEST(LineStore, RemembersWhichLinesShowAsUtf8) {
    core::LineStore store;
    const std::string big(3 << 20, 'x');
    const struct {
        std::string bytes;
        bool utf8;
    } lines[] = {{"plain", false},      {"M\xC3\xBCnchen", true},
                 {"M\xFCnchen", false}, {big + "\xC3\xBC", true},
                 {big, false},          {"\xE6\x9D\xB1", true}};
    for (const auto& l : lines)
        store.append(l.bytes);
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        EXPECT_EQ(store.utf8(i), lines[i].utf8) << i;
        EXPECT_EQ(store.line(i), lines[i].bytes) << i;
    }
}

// A line ends where the next one starts: check that against a plain list
// where that is least obvious, with empty lines before and after blocks
// fill up, lines too large for a block in between, and lines of every size.
TEST(LineStore, SameLinesAsAPlainList) {
    core::LineStore store;
    std::vector<std::string> plain;
    std::mt19937 rng(11);
    for (int i = 0; plain.size() < 9000; ++i) {
        std::size_t size;
        switch (rng() % 8) {
        case 0:
        case 1:
            size = 0;
            break;
        case 2:
            size = (1 << 20) + rng() % 3; // larger than a block
            break;
        default:
            size = rng() % 3000;
            break;
        }
        if (size > (1 << 20) && i % 40 != 0) size = rng() % 3000;
        plain.push_back(lineText(static_cast<std::size_t>(i), size));
        store.append(plain.back());
    }
    ASSERT_EQ(store.count(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(store.line(i), plain[i]) << i;
}

// The index keeps lines in groups of 64: one byte a line while every line of
// the group is below 128 bytes, 32 bits a line once one is not. Each case is
// checked line by line against a plain list, UTF-8 marks included (given
// apart from the bytes, so a mark lost when a group widens shows).
TEST(LineStore, GroupsOfShortAndLongLines) {
    struct Line {
        std::string bytes;
        bool utf8;
    };
    const std::size_t large = (1 << 20) + 1; // larger than a block
    constexpr std::size_t groupLines = 64;
    const auto group = [](std::size_t longAt, std::size_t longSize, std::size_t shortSize) {
        std::vector<Line> g;
        for (std::size_t k = 0; k < groupLines; ++k)
            g.push_back({lineText(k, k == longAt ? longSize : std::min<std::size_t>(shortSize + k, 127)),
                         k % 3 == 0});
        return g;
    };
    struct Case {
        const char* name;
        std::vector<Line> lines;
    };
    std::vector<Case> cases;
    {
        Case c{"short lines over several blocks, blocks filling mid-group", {}};
        for (std::size_t i = 0; i < 40000; ++i)
            c.lines.push_back({lineText(i, (i * 7) % 128), i % 5 == 1});
        cases.push_back(std::move(c));
    }
    for (std::size_t at : {0, 1, 15, 16, 31, 32, 62, 63}) {
        Case c{"a 128-byte line at one place in a group", {}};
        for (const Line& l : group(at, 128, 100))
            c.lines.push_back(l);
        for (const Line& l : group(groupLines, 0, 120)) // the next group is narrow again
            c.lines.push_back(l);
        cases.push_back(std::move(c));
    }
    for (std::size_t at : {0, 5, 63}) {
        Case c{"a line larger than a block at one place in a group", {}};
        for (const Line& l : group(at, large, 127))
            c.lines.push_back(l);
        for (const Line& l : group(groupLines, 0, 3))
            c.lines.push_back(l);
        cases.push_back(std::move(c));
    }
    {
        Case c{"127 bytes is the longest narrow line; empty lines between", {}};
        for (std::size_t i = 0; i < 20000; ++i)
            c.lines.push_back({lineText(i, i % 4 == 0 ? 0 : 127), i % 2 == 0});
        cases.push_back(std::move(c));
    }
    {
        Case c{"long lines filling blocks exactly, empty lines where they end", {}};
        const std::size_t block = (1 << 20) - 64;
        for (std::size_t i = 0; i < 3; ++i) {
            c.lines.push_back({lineText(i, block / 2), false});
            c.lines.push_back({lineText(i + 1, block / 2), true});
            c.lines.push_back({"", true});
            c.lines.push_back({lineText(i + 2, 1), false});
        }
        cases.push_back(std::move(c));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::LineStore store;
        std::size_t bytes = 0, longest = 0;
        for (const Line& l : c.lines) {
            store.append(l.bytes, l.utf8);
            // The pane reads the last line back at every append.
            ASSERT_EQ(store.line(store.count() - 1), l.bytes) << store.count() - 1;
            bytes += l.bytes.size();
            longest = std::max(longest, l.bytes.size());
        }
        ASSERT_EQ(store.count(), c.lines.size());
        EXPECT_EQ(store.textBytes(), bytes);
        EXPECT_EQ(store.longestLine(), longest);
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            ASSERT_EQ(store.line(i), c.lines[i].bytes) << i;
            ASSERT_EQ(store.utf8(i), c.lines[i].utf8) << i;
        }
    }
}

// A line the store cannot take is refused before anything changes.
TEST(LineStore, RefusedLineLeavesTheStoreAsItWas) {
    core::LineStore store;
    for (std::size_t i = 0; i < 20; ++i)
        store.append(lineText(i, i * 9), i % 2 == 1);
    const char byte = 'x';
    // Never read: the size is refused first.
    const std::string_view tooLong(&byte, std::size_t{1} << 31);
    EXPECT_THROW(store.append(tooLong, false), std::length_error);
    ASSERT_EQ(store.count(), 20u);
    store.append("after", true);
    ASSERT_EQ(store.count(), 21u);
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(store.line(i), lineText(i, i * 9)) << i;
        EXPECT_EQ(store.utf8(i), i % 2 == 1) << i;
    }
    EXPECT_EQ(store.line(20), "after");
    EXPECT_TRUE(store.utf8(20));
}

} // namespace
