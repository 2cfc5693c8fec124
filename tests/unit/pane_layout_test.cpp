// Layout and text rules of the output pane, with a made-up font so the
// expected pixels are plain arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/pane_layout.h"

namespace {

using namespace std::string_literals;
using core::pane::Metrics;

// Every byte 10 px wide except 'i' (4 px); tab stops every 80 px.
Metrics madeUpFont() {
    Metrics m;
    m.widths.fill(10);
    m.widths['i'] = 4;
    m.averageWidth = 10;
    m.tabWidth = 80;
    return m;
}

TEST(PaneLayout, TabsAdvanceToTheNextStop) {
    const struct {
        std::string line;
        long long width;
    } cases[] = {
        {"\t", 80},    {"ab\t", 80},    {"abcdefgh\t", 160}, // a tab on a stop goes a full stop on
        {"a\tb", 90},  {"ii\t\t", 160}, {"", 0},
        {"x\0y"s, 30},
    };
    const Metrics m = madeUpFont();
    for (const auto& c : cases)
        EXPECT_EQ(core::pane::lineWidth(m, c.line), c.width) << '"' << c.line << '"';
}

TEST(PaneLayout, HitsTheNearestColumnBoundary) {
    const Metrics m = madeUpFont();
    const std::string line = "ab\tc";
    const struct {
        long long x;
        std::size_t column;
    } cases[] = {{-5, 0}, {4, 0},  {5, 1},  {14, 1}, {15, 2},
                 {49, 2}, {50, 3}, {84, 3}, {85, 4}, {1000, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(core::pane::columnAt(m, line, c.x), c.column) << "x=" << c.x;
    EXPECT_EQ(core::pane::columnX(m, line, 3), 80);
    EXPECT_EQ(core::pane::columnX(m, line, 99), 90);
}

TEST(PaneLayout, VisibleSliceCoversOnlyTheWindow) {
    const Metrics m = madeUpFont();
    const auto s = core::pane::visibleSlice(m, "abcdef", 25, 45);
    EXPECT_EQ(s.begin, 2u); // 'c' spans 20..30, reaching into the window
    EXPECT_EQ(s.x, 20);
    EXPECT_EQ(s.end, 5u);
    const auto past = core::pane::visibleSlice(m, "abc", 100, 200);
    EXPECT_EQ(past.begin, past.end);
    const std::string huge(5'000'000, 'w');
    const auto far = core::pane::visibleSlice(m, huge, 40'000'000, 40'000'100);
    EXPECT_EQ(far.begin, 4'000'000u);
    EXPECT_EQ(far.end, 4'000'010u);
}

} // namespace

// A UTF-8 line: every character from U+0080 on 20 px, one cell per character.
TEST(PaneLayout, Utf8LinesLayOutWholeCharacters) {
    Metrics m = madeUpFont();
    int measured = 0;
    m.wide = std::make_shared<core::pane::WideWidths>([&](char32_t) {
        ++measured;
        return 20;
    });
    // "a", "ü" (2 bytes), "東" (3), "😀" (4), "\t": byte offsets 0 1 3 6 10 11.
    const std::string line = "a\xC3\xBC\xE6\x9D\xB1\xF0\x9F\x98\x80\t";
    EXPECT_EQ(core::pane::lineWidth(m, line, true), 80);   // 10 + 3 * 20, then the tab to 80
    EXPECT_EQ(core::pane::lineWidth(m, line, false), 160); // byte for byte as before
    EXPECT_EQ(core::pane::columnX(m, line, 6, true), 50);
    const struct {
        long long x;
        std::size_t column;
    } hits[] = {{4, 0}, {5, 1}, {19, 1}, {20, 3}, {39, 3}, {40, 6}, {59, 6}, {60, 10}, {999, 11}};
    for (const auto& c : hits)
        EXPECT_EQ(core::pane::columnAt(m, line, c.x, true), c.column) << "x=" << c.x;
    const auto s = core::pane::visibleSlice(m, line, 15, 35, true);
    EXPECT_EQ(s.begin, 1u); // "ü" reaches into the view: taken whole
    EXPECT_EQ(s.end, 6u);
    EXPECT_EQ(s.x, 10);
    EXPECT_EQ(measured, 3); // "ü", "東" and "😀", each once
}
