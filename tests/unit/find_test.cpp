/*
 * Checks three layers of text search: one UTF-16 line, the upper-case table behind case-blind
 * matching, and a store of byte lines in mixed encodings. Single-line cases count UTF-16 code
 * units, while store cases count bytes, so a match found in decoded text must be mapped back to
 * the bytes it came from. Lines fills a store from strings, and found turns a result into a short
 * string such as 0:4-0:5. Both kinds of search share one table, built on first use.
 */
#include "core/find.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using core::find::findInLine;
using core::find::none;
using core::find::Options;

const core::find::UpperTable& upper() {
    static const core::find::UpperTable table = core::find::simpleUpperTable();
    return table;
}

TEST(FindInLine, CaseWordsAndDirection) {
    // Empty options mean a downward search that ignores case and word limits. Going down, a match
    // must start at or after from; going up, it must end at or before it. In "abc abc" an upward
    // search from 6 rejects the match at 4, which ends at 7, and gives 0.
    const struct {
        const char* what;
        std::u16string line, needle;
        std::size_t from;
        // Designated initialisers must follow declaration order, so the cases name matchCase,
        // wholeWord and down in that sequence.
        Options options;
        std::size_t at;
    } cases[] = {
        {"down from the start", u"abc abc", u"abc", 0, {}, 0},
        {"down past the first", u"abc abc", u"abc", 1, {}, 4},
        {"down from a match's start takes it", u"abc abc", u"abc", 4, {}, 4},
        {"down past the last", u"abc abc", u"abc", 5, {}, none},
        {"up from the end", u"abc abc", u"abc", 7, {.down = false}, 4},
        {"up: must end at or before from", u"abc abc", u"abc", 6, {.down = false}, 0},
        {"up from the start", u"abc abc", u"abc", 2, {.down = false}, none},
        {"without case", u"Whois SERVER", u"server", 0, {}, 6},
        {"with case", u"Whois SERVER server", u"server", 0, {.matchCase = true}, 13},
        {"with case, none", u"SERVER", u"server", 0, {.matchCase = true}, none},
        {"Latin-1 without case", u"M\u00DCNCHEN", u"m\u00FCnchen", 0, {}, 0},
        {"Cyrillic without case",
         u"\u041C\u043E\u0441\u043A\u0432\u0430",
         u"\u043C\u041E\u0421",
         0,
         {},
         0},
        {"whole word skips a part", u"registrar registry", u"registry", 0, {.wholeWord = true}, 10},
        {"whole word: parts only", u"registrars", u"registrar", 0, {.wholeWord = true}, none},
        {"whole word: dots and colons end words",
         u"Name: example.com",
         u"example",
         0,
         {.wholeWord = true},
         6},
        {"whole word: underscore and digits belong",
         u"a_b ab2 ab",
         u"ab",
         0,
         {.wholeWord = true},
         8},
        {"whole word: a letter beyond ASCII belongs",
         u"ab\u00E9 ab",
         u"ab",
         0,
         {.wholeWord = true},
         4},
        {"whole word up", u"ab xab ab", u"ab", 9, {.wholeWord = true, .down = false}, 7},
        {"overlapping matches", u"aaaa", u"aa", 1, {}, 1},
        {"longer than the line", u"ab", u"abc", 0, {}, none},
        {"empty needle", u"ab", u"", 0, {}, none},
        {"pair above the BMP", u"x\U0001F600y", u"\U0001F600", 0, {}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(findInLine(c.line, c.needle, c.from, c.options, upper()), c.at) << c.what;
}

TEST(SimpleUpperTable, FoldsPairsAndLeavesTheRest) {
    // One code unit maps to one code unit, so 0xDF, whose usual capital form is two letters, stays
    // as it is. 0xF7 is a division sign amid letters that shift by 0x20 and must not shift with
    // them. The capital of 0x101 is the even code below it, that of 0x13A the odd one, so a single
    // parity rule would fail.
    const std::pair<char16_t, char16_t> folds[] = {
        {u'a', u'A'},   {u'Z', u'Z'},   {0xFC, 0xDC},   {0xFF, 0x178},
        {0xF7, 0xF7},   {0xDF, 0xDF},   {0x101, 0x100}, {0x13A, 0x139},
        {0x149, 0x149}, {0x14B, 0x14A}, {0x17E, 0x17D}, {0x17F, 0x17F},
        {0x3B1, 0x391}, {0x451, 0x401}, {0x44F, 0x42F}, {u'1', u'1'},
    };
    for (auto [from, to] : folds)
        EXPECT_EQ(upper()[from], to) << std::hex << static_cast<int>(from);
}

struct Lines {
    core::LineStore store;
    explicit Lines(std::initializer_list<std::string> lines) {
        for (const auto& l : lines)
            store.append(l);
    }
};

// Lines and byte columns count from 0 and the end column is exclusive. count limits the search to
// the first lines of the store, however many it holds.
std::string found(const core::LineStore& lines, std::size_t count, core::pane::Pos from,
                  std::u16string_view needle, Options options = {},
                  const core::find::CodePage& page = core::find::latin1CodePage()) {
    auto m = core::find::findText(lines, count, from, needle, options, page, upper());
    if (!m) return "none";
    return std::to_string(m->begin.line) + ":" + std::to_string(m->begin.column) + "-" +
           std::to_string(m->end.line) + ":" + std::to_string(m->end.column);
}

TEST(FindText, AcrossLinesInBothDirectionsWithoutWrapping) {
    Lines l{"one x", "two", "three x", "four"};
    EXPECT_EQ(found(l.store, 4, {0, 0}, u"x"), "0:4-0:5");
    EXPECT_EQ(found(l.store, 4, {0, 5}, u"x"), "2:6-2:7");
    EXPECT_EQ(found(l.store, 4, {2, 7}, u"x"), "none");
    EXPECT_EQ(found(l.store, 4, {3, 4}, u"x", {.down = false}), "2:6-2:7");
    EXPECT_EQ(found(l.store, 4, {2, 6}, u"x", {.down = false}), "0:4-0:5");
    EXPECT_EQ(found(l.store, 4, {0, 4}, u"x", {.down = false}), "none");
    // Only the lines present when the search started, and a match never spans lines.
    EXPECT_EQ(found(l.store, 2, {0, 5}, u"x"), "none");
    EXPECT_EQ(found(l.store, 4, {0, 0}, u"xtwo"), "none");
    // A start past the lines searched starts at the end of the last one.
    EXPECT_EQ(found(l.store, 3, {9, 0}, u"three", {.down = false}), "2:0-2:5");
    // Lines has no default constructor, so empty braces call the list constructor with no strings.
    Lines empty{};
    EXPECT_EQ(found(empty.store, 0, {0, 0}, u"x"), "none");
}

TEST(FindText, Utf8LinesAreDecodedOthersGoThroughTheCodePage) {
    // "München" in UTF-8, the same in Latin-1, and a pair above the BMP before a word.
    Lines l{"Ort: M\xC3\xBCnchen", "Ort: M\xFCnchen", "\xF0\x9F\x98\x80 ok \xE6\x9D\xB1 z"};
    // Seven code units cover eight bytes here because "ü" takes two: 5 + 8 = 13. On the next line
    // it takes one byte, hence the end at 12.
    EXPECT_EQ(found(l.store, 3, {0, 0}, u"m\u00FCnchen"), "0:5-0:13");
    EXPECT_EQ(found(l.store, 3, {0, 13}, u"m\u00FCnchen"), "1:5-1:12");
    // Columns are bytes: after the 4-byte emoji, "ok" starts at byte 5.
    EXPECT_EQ(found(l.store, 3, {0, 0}, u"ok"), "2:5-2:7");
    EXPECT_EQ(found(l.store, 3, {0, 0}, u"\u6771"), "2:8-2:11");
    EXPECT_EQ(found(l.store, 3, {2, 0}, u"\U0001F600"), "2:0-2:4");
    // Up from just after the ideograph (byte 11) finds it, from its start not.
    EXPECT_EQ(found(l.store, 3, {2, 11}, u"\u6771", {.down = false}), "2:8-2:11");
    EXPECT_EQ(found(l.store, 3, {2, 8}, u"\u6771", {.down = false}), "none");
    // A byte the ANSI code page shows as another character matches as that one.
    core::find::CodePage page = core::find::latin1CodePage();
    // The page is indexed by byte and gives the character. A lone 0x80 is not valid UTF-8, so the
    // line is read through this page, and the byte no longer matches U+0080.
    page[0x80] = 0x20AC;
    Lines euro{"price 5 \x80"};
    EXPECT_EQ(found(euro.store, 1, {0, 0}, u"\u20AC", {}, page), "0:8-0:9");
    EXPECT_EQ(found(euro.store, 1, {0, 0}, u"\u0080", {}, page), "none");
}

// The literal is split before "e" because a hex escape takes in the hex digits after it, so \xDFe
// would be read as one escape.
TEST(FindText, LatinOneBytesAreNotTakenForBrokenUtf8) {
    // Valid UTF-8 only by accident would be another text; these are Latin-1.
    Lines l{"J\xFCrgen Stra\xDF"
            "e"};
    EXPECT_EQ(found(l.store, 1, {0, 0}, u"stra\u00DFe"), "0:7-0:13");
}

TEST(FindText, BytesAndUtf8LinesFollowTheSameCaseAndWordRules) {
    // The same words on a plain line (searched byte by byte) and on a UTF-8 one
    // (searched decoded): a trailing "ü" moves no column before it.
    for (const std::string tail : {"", " \xC3\xBC"}) {
        // The words start at 0 (Registrars), 12 (registrar_x), 24 (REGISTRAR) and 35 (registrar,
        // ending at 44).
        Lines l{"Registrars: registrar_x REGISTRAR, registrar" + tail};
        const std::string what = tail.empty() ? "bytes" : "UTF-8";
        EXPECT_EQ(found(l.store, 1, {0, 0}, u"registrar"), "0:0-0:9") << what;
        EXPECT_EQ(found(l.store, 1, {0, 0}, u"registrar", {.matchCase = true}), "0:12-0:21")
            << what;
        // The s after the first and the underscore after the second make them parts of longer
        // words; the comma after the third ends it.
        EXPECT_EQ(found(l.store, 1, {0, 0}, u"registrar", {.wholeWord = true}), "0:24-0:33")
            << what;
        EXPECT_EQ(found(l.store, 1, {0, 33}, u"registrar", {.matchCase = true, .wholeWord = true}),
                  "0:35-0:44")
            << what;
        EXPECT_EQ(found(l.store, 1, {0, 44}, u"registrar",
                        {.matchCase = true, .wholeWord = true, .down = false}),
                  "0:35-0:44")
            << what;
        // The last word ends at 44, past the start at 35, so the one ending at 33 is taken.
        EXPECT_EQ(found(l.store, 1, {0, 35}, u"registrar", {.wholeWord = true, .down = false}),
                  "0:24-0:33")
            << what;
        EXPECT_EQ(found(l.store, 1, {0, 24}, u"registrar", {.wholeWord = true, .down = false}),
                  "none")
            << what;
    }
}

} // namespace
