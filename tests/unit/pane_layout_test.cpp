// Layout and text rules of the output pane, with a made-up font so the
// expected pixels are plain arithmetic.
#include <gtest/gtest.h>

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
