#include "core/line_store.h"

#include <gtest/gtest.h>

#include <random>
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

} // namespace
