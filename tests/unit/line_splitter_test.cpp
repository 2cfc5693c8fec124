/*
 * Checks cutting a byte stream into pieces at a separator or a length limit, whatever chunks the
 * bytes arrive in. collect feeds an input in given sizes, closes the splitter and gathers the
 * pieces; SplitTable does this for each case with one chunk, single bytes and random sizes, and
 * also compares the expectation with a reference splitter. The last tests drive feed directly to
 * check borrowed views, a separator across chunks, a throwing receiver and a limit changed midway.
 */
#include "core/line_splitter.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <stdexcept>

using core::LineSplitter;
using testing_support::Piece;

namespace {

// chunkSizes must add up to the length of input: a larger sum reads past its end, a smaller one
// leaves bytes unfed.
std::vector<Piece> collect(LineSplitter& splitter, std::string_view input,
                           const std::vector<std::size_t>& chunkSizes) {
    std::vector<Piece> pieces;
    const auto onPiece = [&](std::string_view text, bool eol) {
        // The receiver gets a view that may point into the fed chunk, so the text is copied to
        // outlast the call.
        pieces.push_back({std::string(text), eol});
    };
    std::size_t at = 0;
    for (std::size_t size : chunkSizes) {
        splitter.feed(input.data() + at, size, onPiece);
        at += size;
    }
    // Closing hands over the tail that no separator ended, with eol false.
    splitter.close(onPiece);
    return pieces;
}

// Braces make a vector with the one element n; parentheses would make n zeros.
std::vector<std::size_t> wholeChunk(std::size_t n) {
    return {n};
}

std::vector<std::size_t> byteChunks(std::size_t n) {
    return std::vector<std::size_t>(n, 1);
}

std::vector<std::size_t> randomChunks(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    // Zero is in the range so that empty chunks are tried too; the min below keeps the sum at n.
    std::uniform_int_distribution<std::size_t> size(0, 23);
    std::vector<std::size_t> chunks;
    while (n > 0) {
        const std::size_t s = std::min(n, size(rng));
        chunks.push_back(s);
        n -= s;
    }
    return chunks;
}

struct SplitCase {
    const char* name;
    // Empty means cutting by length alone.
    std::string separator;
    // 0 means no limit.
    std::size_t maxLength;
    std::string input;
    std::vector<Piece> expected;
};

std::string xs(std::size_t n) {
    return std::string(n, 'x');
}

const std::vector<SplitCase>& splitCases() {
    using namespace std::string_literals;
    // A piece that reaches the limit is cut with eol false, so 2048 x and a newline give the full
    // piece and then an empty one with eol true. A possible separator start is held back first:
    // with limit 4, "abc\r\n" gives "abc", but in "abc\rxy" the x settles that \r is text, and
    // "abc\r" is cut. The s suffix keeps the bytes after an embedded NUL.
    static const std::vector<SplitCase> cases = {
        {"lf cuts, cr kept", "\n", 2048, "ab\r\ncd\n", {{"ab\r", true}, {"cd", true}}},
        {"empty lines", "\n", 2048, "\n\na\n\n", {{"", true}, {"", true}, {"a", true}, {"", true}}},
        {"last piece without lf", "\n", 2048, "one\ntwo", {{"one", true}, {"two", false}}},
        {"nul inside a piece", "\n", 2048, "a\0b\n\0"s, {{"a\0b"s, true}, {"\0"s, false}}},
        {"2046 and cr fit", "\n", 2048, xs(2046) + "\r\n", {{xs(2046) + "\r", true}}},
        {"2047 and cr fill the limit",
         "\n",
         2048,
         xs(2047) + "\r\n",
         {{xs(2047) + "\r", false}, {"", true}}},
        {"exactly 2048", "\n", 2048, xs(2048) + "\n", {{xs(2048), false}, {"", true}}},
        {"2049", "\n", 2048, xs(2049) + "\n", {{xs(2048), false}, {"x", true}}},
        {"5000",
         "\n",
         2048,
         xs(5000) + "\n",
         {{xs(2048), false}, {xs(2048), false}, {xs(904), true}}},
        {"5000 without lf",
         "\n",
         2048,
         xs(5000),
         {{xs(2048), false}, {xs(2048), false}, {xs(904), false}}},
        {"crlf separator",
         "\r\n",
         2048,
         "one\r\ntwo\r\n\r\n",
         {{"one", true}, {"two", true}, {"", true}}},
        {"lone cr and lf are text with crlf", "\r\n", 2048, "a\rb\nc\r\r\n", {{"a\rb\nc\r", true}}},
        {"crlf never split by the limit",
         "\r\n",
         4,
         "abc\r\nabcd\r\nabc\rxy",
         {{"abc", true}, {"abcd", false}, {"", true}, {"abc\r", false}, {"xy", false}}},
        {"held back separator start is cut at close",
         "aab",
         3,
         "xxaa",
         {{"xxa", false}, {"a", false}}},
        {"overlapping separator", "aab", 2048, "aaabaab", {{"a", true}, {"", true}}},
        {"empty separator cuts at the limit",
         "",
         3,
         "abcdefg",
         {{"abc", false}, {"def", false}, {"g", false}}},
        {"no limit", "\n", 0, xs(5000) + "\nz", {{xs(5000), true}, {"z", false}}},
        {"nothing fed", "\n", 2048, "", {}},
    };
    return cases;
}

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the whole
// case.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class SplitTable : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, SameResultForAnyChunking) {
    const SplitCase& c = GetParam();
    // The reference implementation must agree with the hand-written expectation too.
    EXPECT_EQ(testing_support::referenceSplit(c.input, c.separator, c.maxLength), c.expected);

    std::vector<std::pair<std::string, std::vector<std::size_t>>> chunkings = {
        {"whole", wholeChunk(c.input.size())}, {"byte by byte", byteChunks(c.input.size())}};
    for (unsigned seed = 1; seed <= 20; ++seed)
        chunkings.push_back({"random " + std::to_string(seed), randomChunks(c.input.size(), seed)});
    for (const auto& [name, chunks] : chunkings) {
        // A fresh splitter per chunking keeps leftovers of one run out of the next.
        LineSplitter splitter(c.separator, c.maxLength);
        EXPECT_EQ(collect(splitter, c.input, chunks), c.expected) << name;
        EXPECT_EQ(splitter.pendingSize(), 0u) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitTable, testing::ValuesIn(splitCases()),
                         [](const testing::TestParamInfo<SplitCase>& info) {
                             // GoogleTest allows just letters, digits and underscores here and
                             // needs unique names, so cases must still differ after the
                             // replacement.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST(LineSplitter, PiecesInsideAChunkAreViewsIntoIt) {
    const std::string input = "first\nsecond\nrest";
    LineSplitter splitter;
    std::vector<const char*> starts;
    splitter.feed(input.data(), input.size(),
                  [&](std::string_view text, bool) { starts.push_back(text.data()); });
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0], input.data());
    EXPECT_EQ(starts[1], input.data() + 6);
    EXPECT_EQ(splitter.pendingSize(), 4u); // only the unfinished tail was kept
}

TEST(LineSplitter, SeparatorSplitAcrossChunksIsFound) {
    LineSplitter splitter("\r\n");
    std::vector<Piece> pieces;
    const auto onPiece = [&](std::string_view text, bool eol) {
        pieces.push_back({std::string(text), eol});
    };
    // The \r may start a separator, so nothing is handed out yet, not even "ab".
    splitter.feed("ab\r", 3, onPiece);
    EXPECT_TRUE(pieces.empty());
    splitter.feed("\ncd", 3, onPiece);
    EXPECT_EQ(pieces, (std::vector<Piece>{{"ab", true}}));
}

TEST(LineSplitter, ThrowingReceiverDropsTheUnfinishedPieceOnly) {
    LineSplitter splitter;
    const auto failing = [](std::string_view, bool) { throw std::runtime_error("stop"); };
    // There is no separator yet, so the receiver is not called and "par" waits.
    splitter.feed("par", 3, failing);
    EXPECT_THROW(splitter.feed("tial\nmore", 9, failing), std::runtime_error);
    std::vector<Piece> pieces;
    const auto onPiece = [&](std::string_view text, bool eol) {
        pieces.push_back({std::string(text), eol});
    };
    // Neither "partial", whose delivery threw, nor "more" from the same chunk turns up before
    // "next", and the splitter goes on working.
    splitter.feed("next\n", 5, onPiece);
    EXPECT_EQ(pieces, (std::vector<Piece>{{"next", true}}));
}

TEST(LineSplitter, ShorterLimitCutsBytesAlreadyPending) {
    LineSplitter splitter("\n", 100);
    std::vector<Piece> pieces;
    const auto onPiece = [&](std::string_view text, bool eol) {
        pieces.push_back({std::string(text), eol});
    };
    splitter.feed("abcdefg", 7, onPiece);
    // No receiver is passed here, so the seven pending bytes are cut at the next feed: with "h"
    // they give abc, def and gh.
    splitter.setMaxLineLength(3);
    splitter.feed("h\n", 2, onPiece);
    EXPECT_EQ(pieces, (std::vector<Piece>{{"abc", false}, {"def", false}, {"gh", true}}));
}

} // namespace
