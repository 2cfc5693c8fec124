/*
 * Checks how text lines are wrapped, tabbed and split into pages, using fixed character widths so
 * that each expected position can be worked out by hand. The layout asks the metrics for widths
 * and reports its output to a recording sink, which keeps each piece of text with its page and
 * position. Most rules are rows of one table, run through layOut. The separate tests need what a
 * row can't hold: a changed width, the count of pages begun, the measuring cost or the UTF-8 flag.
 */
#include "core/page_layout.h"

#include "core/text.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

using namespace std::string_literals;
using testing_support::FixedMetrics;
using testing_support::RecordingSink;

namespace {

// Each char 10 px wide, 20 px high: a line with text takes 22 px.
// "p:x,y:text" per textOut, p being the page.
std::vector<std::string> layOut(const std::vector<std::string>& lines, int width, int height,
                                FixedMetrics metrics = FixedMetrics()) {
    RecordingSink sink;
    // Both the metrics and the sink have to exist before the layout that uses them. The metrics
    // arrive by value, so a test can widen a character without affecting other cases.
    core::PageLayout layout(metrics, sink, width, height);
    for (const auto& line : lines)
        layout.writeLine(line);
    std::vector<std::string> result;
    for (const auto& out : sink.outs) {
        std::ostringstream s;
        s << out.page << ':' << out.x << ',' << out.y << ':' << out.text;
        result.push_back(s.str());
    }
    return result;
}

// Rows fill this by position, so a reordered field shifts the values in each row. The name also
// becomes part of the test's name and has to stay unique in the table.
struct LayoutCase {
    const char* name;
    std::vector<std::string> lines;
    int width;
    int height;
    std::vector<std::string> expected;
};

// GoogleTest finds this overload through the argument's namespace and shows the name when a case
// fails, instead of a dump of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class PageLayoutTable : public testing::TestWithParam<LayoutCase> {};

TEST_P(PageLayoutTable, Prints) {
    const LayoutCase& c = GetParam();
    EXPECT_EQ(layOut(c.lines, c.width, c.height), c.expected);
}

// Positions follow from 10 px per character. In "a\tb\tc" the a ends at 10, so b goes to 80, ends
// at 90, and c goes to 160. In "abcdefgh\tx" the tab starts on the stop at 80 and leads to 160,
// past the 100 px edge, so x wraps to 0,22. A line without text takes 20 px, not 22: "", "a", "\r"
// put b at 20 + 22 + 20 = 62. After a lone form feed the rest of that line is empty, hence b at 20
// on page 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageLayoutTable,
    testing::Values(
        LayoutCase{"lines one under another", {"ab", "cd"}, 100, 1000, {"0:0,0:ab", "0:0,22:cd"}},
        LayoutCase{"wraps inside a word",
                   {"abcdefghijkl", "z"},
                   100,
                   1000,
                   {"0:0,0:abcdefghij", "0:0,22:kl", "0:0,44:z"}},
        LayoutCase{"exact fit stays on the line",
                   {"abcdefghij", "z"},
                   100,
                   1000,
                   {"0:0,0:abcdefghij", "0:0,22:z"}},
        LayoutCase{
            "long line wraps many times",
            {std::string(25, 'x')},
            100,
            1000,
            {"0:0,0:" + std::string(10, 'x'), "0:0,22:" + std::string(10, 'x'), "0:0,44:xxxxx"}},
        LayoutCase{"tab to the next multiple of 80",
                   {"a\tb\tc", "\t\tz"},
                   1000,
                   1000,
                   {"0:0,0:a", "0:80,0:b", "0:160,0:c", "0:160,22:z"}},
        LayoutCase{"tab past the edge wraps the text after it",
                   {"abcdefgh\tx"},
                   100,
                   1000,
                   {"0:0,0:abcdefgh", "0:0,22:x"}},
        LayoutCase{"form feed starts a page",
                   {"ab\fcd", "ef"},
                   100,
                   1000,
                   {"0:0,0:ab", "1:0,0:cd", "1:0,22:ef"}},
        LayoutCase{"form feed line", {"a", "\f", "b"}, 100, 1000, {"0:0,0:a", "1:0,20:b"}},
        LayoutCase{"carriage return prints nothing",
                   {"ab\r", "c\rd"},
                   100,
                   1000,
                   {"0:0,0:ab", "0:0,22:c", "0:10,22:d"}},
        LayoutCase{
            "empty line is char height", {"", "a", "\r", "b"}, 100, 1000, {"0:0,20:a", "0:0,62:b"}},
        // 110 high: a line may start at y <= 110 - 2 * 22 = 66, so four fit.
        LayoutCase{"page break rule",
                   {"1", "2", "3", "4", "5"},
                   100,
                   110,
                   {"0:0,0:1", "0:0,22:2", "0:0,44:3", "0:0,66:4", "1:0,0:5"}},
        LayoutCase{"page break rule one pixel less",
                   {"1", "2", "3", "4"},
                   100,
                   109,
                   {"0:0,0:1", "0:0,22:2", "0:0,44:3", "1:0,0:4"}},
        LayoutCase{"wrapped parts break pages too",
                   {"aaaaabbbbbccccc"},
                   50,
                   65,
                   {"0:0,0:aaaaa", "1:0,0:bbbbb", "2:0,0:ccccc"}},
        LayoutCase{"nul printed as placeholder",
                   {"a\0b"s},
                   100,
                   1000,
                   {"0:0,0:a"s + core::nulPlaceholder + "b"}}),
    [](const testing::TestParamInfo<LayoutCase>& info) {
        // GoogleTest accepts only letters, digits and underscores here, so "tab to the next
        // multiple of 80" becomes "tab_to_the_next_multiple_of_80". Names that differ only in
        // punctuation would collide.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(PageLayout, CharWiderThanThePageGetsALineOfItsOwn) {
    FixedMetrics metrics;
    // W is wider than the whole page, so wrapping can't make it fit. It is still printed, one to a
    // line, because waiting for enough room would never end. The b then finds no room beside the
    // second W and moves to y = 66.
    metrics.setWidth('W', 150);
    EXPECT_EQ(layOut({"aWWb"}, 100, 1000, metrics),
              (std::vector<std::string>{"0:0,0:a", "0:0,22:W", "0:0,44:W", "0:0,66:b"}));
}

TEST(PageLayout, NoBlankPageAfterTheLastLine) {
    FixedMetrics metrics;
    RecordingSink sink;
    // At height 65 a line may start no lower than 65 - 2 * 22 = 21, so the position after "one", y
    // = 22, already belongs to the next page.
    core::PageLayout layout(metrics, sink, 100, 65);
    layout.writeLine("one"); // the next line would start too low: the position moves on
    EXPECT_EQ(layout.page(), 1);
    EXPECT_EQ(sink.pages, 0); // but nothing was printed there, so no page is begun
    layout.writeLine("two");
    EXPECT_EQ(sink.pages, 1);
}

TEST(PageLayout, FormFeedTwiceLeavesABlankPage) {
    FixedMetrics metrics;
    RecordingSink sink;
    core::PageLayout layout(metrics, sink, 100, 1000);
    layout.writeLine("a\f\fb");
    ASSERT_EQ(sink.outs.size(), 2u);
    EXPECT_EQ(sink.outs[1].page, 2);
    // The first page isn't counted, so 2 means that pages 1 and 2 were both begun, although
    // nothing is printed on page 1.
    EXPECT_EQ(sink.pages, 2);
}

TEST(PageLayout, LongLineIsMeasuredInNearLinearTime) {
    FixedMetrics metrics;
    RecordingSink sink;
    // The page is high enough for all 2500 output lines (55,000 px), so page breaks play no part
    // in the count.
    core::PageLayout layout(metrics, sink, 800, 1 << 30);
    const std::string line(200000, 'm');
    layout.writeLine(line);
    // 800 px hold 80 characters, which gives 2500 pieces. The limit below allows 40 measured bytes
    // per input byte, or 8,000,000 in all.
    EXPECT_EQ(sink.outs.size(), 200000u / 80);
    // Measuring every prefix from the start of the line would be about 10^10 bytes.
    EXPECT_LT(metrics.measuredBytes, 40 * line.size());
}

} // namespace

namespace {

// A line shown as UTF-8 breaks between characters, measured as characters:
// 10 px each, so four of them fit on a 45 px page, whatever their bytes.
TEST(PageLayout, Utf8LinesBreakBetweenWholeCharacters) {
    FixedMetrics metrics;
    RecordingSink sink;
    core::PageLayout layout(metrics, sink, 45, 1000);
    // ü 東 😀 a | ü b 東 NUL | 😀: each break falls before a multi-byte character.
    const std::string line = "\xC3\xBC\xE6\x9D\xB1\xF0\x9F\x98\x80"
                             "a\xC3\xBC"
                             "b\xE6\x9D\xB1\0\xF0\x9F\x98\x80"s;
    layout.writeLine(line, true);
    // As a plain line these are two characters of 10 px each, and they fit on one line.
    layout.writeLine("\xC3\xBC", false); // the same bytes as a plain line: bytes as before
    std::vector<std::string> texts;
    // The loop must bind by reference: the check compares addresses to pick out the last piece,
    // the only one from the plain line.
    for (const auto& out : sink.outs) {
        EXPECT_EQ(out.utf8, &out != &sink.outs.back());
        texts.push_back(out.text);
    }
    // NUL comes out as C2 B7, the UTF-8 form of U+00B7, and counts as one character. Nine
    // characters therefore split into 4, 4 and 1. The literals are cut before a and b because
    // these are hex digits and would otherwise be read as part of the preceding escape.
    EXPECT_EQ(texts, (std::vector<std::string>{"\xC3\xBC\xE6\x9D\xB1\xF0\x9F\x98\x80"
                                               "a",
                                               "\xC3\xBC"
                                               "b\xE6\x9D\xB1\xC2\xB7",
                                               "\xF0\x9F\x98\x80", "\xC3\xBC"}));
}

} // namespace
