// The quick way a reply goes from the socket into the pane's lines (the
// separator and ASCII scans, reads of a megabyte, the compact line store, the
// one-pass UTF-8 judgement and width) against the plain way: byte loops, the
// byte-at-a-time splitter, a list of strings and the two separate passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/byte_scan.h"
#include "core/line_scan.h"
#include "core/line_splitter.h"
#include "core/line_store.h"
#include "core/pane_layout.h"
#include "core/text.h"
#include "core/utf8.h"
#include "test_support.h"

namespace {

using namespace std::string_literals;
using core::pane::Metrics;

// Every length up to a few 16-byte steps, at every alignment, with the byte
// looked for at every place, twice, or nowhere; the needle and the high bytes
// include 0x80 and 0xFF, where a signed comparison would slip, and the tab,
// where a run of plain advances ends.
TEST(ByteScan, SameAnswerAsAByteLoop) {
    const char needles[] = {'\n', '\0', '\x80', '\xFF', '\t'};
    std::string buffer(128, 'a');
    for (char needle : needles)
        for (std::size_t offset = 0; offset < 16; ++offset)
            for (std::size_t n = 0; n <= 70; ++n)
                for (std::size_t at = 0; at <= n; ++at) {
                    std::fill(buffer.begin(), buffer.end(), 'a');
                    char* p = buffer.data() + offset;
                    if (at < n) p[at] = needle;
                    if (at + 17 < n) p[at + 17] = needle;
                    const char* plain = nullptr;
                    for (std::size_t i = 0; i < n && !plain; ++i)
                        if (p[i] == needle) plain = p + i;
                    ASSERT_EQ(core::findByte(p, n, needle), plain)
                        << int(needle) << " offset " << offset << " n " << n << " at " << at;
                    // Either of two bytes: the needle and a byte found nowhere, or 'a'
                    // (everywhere).
                    ASSERT_EQ(core::findEitherByte(p, n, '\x01', needle), plain)
                        << int(needle) << " offset " << offset << " n " << n << " at " << at;
                    ASSERT_EQ(core::findEitherByte(p, n, needle, 'a'), n ? p : nullptr);
                    std::size_t run = 0;
                    while (run < n && static_cast<unsigned char>(p[run]) < 0x80)
                        ++run;
                    ASSERT_EQ(core::asciiRun(p, n), run)
                        << int(needle) << " offset " << offset << " n " << n << " at " << at;
                    std::size_t noTab = 0;
                    while (noTab < n && static_cast<unsigned char>(p[noTab]) < 0x80 &&
                           p[noTab] != '\t')
                        ++noTab;
                    ASSERT_EQ(core::asciiRunNoTab(p, n), noTab)
                        << int(needle) << " offset " << offset << " n " << n << " at " << at;
                }
}

// A line store group's lengths summed: every count of the 64 bytes, each with
// its UTF-8 mark set or not and bytes past the count that must not be added.
TEST(ByteScan, LowSevenSumOfTheFirstBytes) {
    unsigned char group[64];
    for (std::size_t k = 0; k < 64; ++k)
        group[k] = static_cast<unsigned char>((k * 37 + 11) & 0xFF); // top bits set and not
    for (std::size_t n = 0; n <= 64; ++n) {
        std::size_t plain = 0;
        for (std::size_t k = 0; k < n; ++k)
            plain += group[k] & 0x7F;
        ASSERT_EQ(core::lowSevenSum64(group, n), plain) << n;
    }
}

// The piece string the component hands out, filled the quick way, against
// std::string's own assignment: every length around the 4-, 8- and 16-byte
// moves and the cut at 2048, after a longer, a shorter and an equal piece, with
// NUL and high bytes among the ones copied.
TEST(AssignPiece, SameStringAsAssign) {
    std::string source(4200, '\0');
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<char>(i * 37 % 256);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 70; ++n)
        lengths.push_back(n);
    for (std::size_t n : {127, 128, 129, 2047, 2048, 2049, 4100})
        lengths.push_back(n);
    for (std::size_t before : {0, 1, 15, 16, 17, 70, 2048, 4100})
        for (std::size_t n : lengths)
            for (std::size_t offset : {0, 3}) {
                const std::string_view from(source.data() + offset, n);
                std::string piece(before, '#');
                core::assignPiece(piece, from);
                ASSERT_EQ(piece, std::string(from)) << "before " << before << " n " << n;
                ASSERT_EQ(piece.c_str()[n], '\0') << "before " << before << " n " << n;
            }
}

std::string line(std::size_t n, char fill = 'x') {
    return std::string(n, fill);
}

// Replies as a server sends them, CR LF and all.
const std::vector<std::pair<const char*, std::string>>& replies() {
    static const std::vector<std::pair<const char*, std::string>> cases = [] {
        std::vector<std::pair<const char*, std::string>> c = {
            {"lines cut at 2048 bytes",
             line(2047) + "\r\n" + line(2048) + "\r\n" + line(2049) + "\r\n" + line(5000) + "\n"},
            {"NUL bytes", "a\0b\r\n\0\0\r\n\0"s},
            {"CR without LF", "one\rtwo\r\rthree\r\n\r"},
            {"last line without LF", "first\r\nsecond\r\nlast"},
            {"empty lines", "\r\n\n\r\n\n"},
            {"UTF-8, Latin-1 and broken bytes", "M\xC3\xBCnchen\r\nM\xFCnchen\r\n\xE6\x9D\xB1\xE4"
                                                "\xBA\xAC\r\n\xC3\r\n\xF0\x9F\x98\x80\n"},
            {"tabs", "a\tb\t\tc\r\n\t\n"},
        };
        // Many lines, so the store fills blocks, with every kind of line between.
        std::string many;
        std::mt19937 rng(7);
        const char* kinds[] = {"", "\t", "\xC3\xA4", "\xFC", "\0"};
        for (int i = 0; i < 40000; ++i) {
            many += std::to_string(i) + line(rng() % 90, 'y') + kinds[rng() % 5];
            many += i % 3 ? "\r\n" : "\n";
        }
        c.push_back({"forty thousand lines of every kind", many});
        return c;
    }();
    return cases;
}

// Every byte 5-12 px wide by its value, tab stops every 64 px, code points
// from U+0080 on 9-16 px by their value.
Metrics madeUpFont() {
    Metrics m;
    for (int b = 0; b < 256; ++b)
        m.widths[static_cast<std::size_t>(b)] = 5 + b % 8;
    m.tabWidth = 64;
    m.averageWidth = 8;
    // Every bit of the code point moves the advance, so that a character
    // decoded wrong in any of them is measured wrong.
    m.wide = std::make_shared<core::pane::WideWidths>(
        [](char32_t c) { return 9 + static_cast<int>(std::uint32_t{c} * 0x9E3779B1u >> 29); });
    return m;
}

// A line's width one character at a time.
long long plainWidth(const Metrics& m, std::string_view line, bool utf8) {
    long long x = 0;
    for (std::size_t at = 0; at < line.size();) {
        if (utf8) {
            x += m.advance(core::utf8Decode(line, at, at), x);
        } else {
            x += m.advance(static_cast<unsigned char>(line[at]), x);
            ++at;
        }
    }
    return x;
}

// The fonts the quick width is checked with: the byte table alone, the pair
// table made from it, advances over 255 (which still fit the pair table) and
// over 32767 (which do not: every line measured one byte at a time).
std::vector<std::pair<const char*, Metrics>> fonts() {
    std::vector<std::pair<const char*, Metrics>> out;
    Metrics plain = madeUpFont();
    out.emplace_back("byte table", plain);
    Metrics paired = plain;
    paired.tabulate();
    out.emplace_back("pair table", paired);
    Metrics wide = plain;
    for (int b = 0; b < 256; ++b)
        wide.widths[static_cast<std::size_t>(b)] = 250 + 37 * (b % 11);
    wide.tabulate();
    out.emplace_back("advances over 255", wide);
    Metrics huge = wide;
    huge.widths['q'] = 40000;
    huge.tabulate();
    out.emplace_back("an advance over 32767", huge);
    Metrics noWide = paired;
    noWide.wide = nullptr;
    out.emplace_back("pair table, no wide widths", noWide);
    return out;
}

// Each pass over a line: the 32-byte one (where the processor has AVX2), then
// the 16-byte one.
template <class Run> void eachPass(Run&& run) {
    for (const bool wide : {true, false}) {
        core::useLineScan(wide);
        SCOPED_TRACE(core::lineScanAvailable() ? "32-byte pass" : "16-byte pass");
        run();
    }
    core::useLineScan(true);
}

TEST(FastPath, SameLinesAsThePlainWay) {
    eachPass([] {
        Metrics paired = madeUpFont();
        paired.tabulate();
        for (const Metrics& font : {madeUpFont(), paired})
            for (const auto& [name, reply] : replies()) {
                // Plain: one byte at a time, a list of strings, the UTF-8 rule and the width apart.
                std::vector<std::string> plainLines;
                for (const auto& piece : testing_support::referenceSplit(reply, "\n", 2048))
                    plainLines.emplace_back(core::paneLine(piece.text));

                // Quick: the component's reads of a megabyte, then as the pane stores a line.
                core::LineSplitter splitter("\n", 2048);
                core::LineStore store;
                std::vector<long long> widths;
                const auto add = [&](std::string_view text, bool) {
                    const std::string_view shown = core::paneLine(text);
                    const auto shape = core::pane::shapeLine(font, shown);
                    store.append(shown, shape.utf8);
                    widths.push_back(shape.width);
                };
                constexpr std::size_t read = 1 << 20;
                for (std::size_t at = 0; at < reply.size(); at += read)
                    splitter.feed(reply.data() + at, std::min(read, reply.size() - at), add);
                splitter.close(add);

                ASSERT_EQ(store.count(), plainLines.size()) << name;
                for (std::size_t i = 0; i < plainLines.size(); ++i) {
                    const bool utf8 = core::showsAsUtf8(plainLines[i]);
                    ASSERT_EQ(store.line(i), plainLines[i]) << name << ", line " << i;
                    ASSERT_EQ(store.utf8(i), utf8) << name << ", line " << i;
                    ASSERT_EQ(widths[i], plainWidth(font, plainLines[i], utf8))
                        << name << ", line " << i;
                }
            }
    });
}

TEST(FastPath, PairTableOnlyWhereTheSumsFit) {
    for (const auto& [name, font] : fonts()) {
        const bool fits = std::all_of(font.widths.begin(), font.widths.begin() + 128,
                                      [](int w) { return w >= 0 && w <= 0x7FFF; });
        const bool tabulated = std::string_view(name) != "byte table";
        EXPECT_EQ(font.pairs != nullptr, tabulated && fits) << name;
        const bool fitBytes = std::all_of(font.widths.begin(), font.widths.begin() + 128,
                                          [](int w) { return w >= 0 && w <= 0xFF; });
        EXPECT_EQ(font.rows != nullptr, tabulated && fitBytes) << name;
    }
}

// The one-pass judgement and width, and the width alone, against plain loops, for the lines that
// take each of its turns: ASCII of every length around a load of four and of
// eight bytes, tabs after wide characters, every sequence length, the ones
// Unicode forbids, a cut last character, and a line longer than its 32-bit run.
TEST(FastPath, ShapeLineMatchesTheTwoPasses) {
    std::vector<std::string> lines = {
        "",
        "plain ASCII",
        "tab\tin the middle",
        "\ttab first",
        "tab last\t",
        "\x7F\x01 controls\0 and NUL"s,
        "\xC3\xA4\tb\t",
        "\xE6\x9D\xB1\t\xE4\xBA\xAC\t",
        "\xF0\x9F\x98\x80 four",
        "\xD0\x9C\xD0\xBE\xD1\x81",
        "x\xC0\x80",         // overlong
        "x\xE0\x80\x80",     // overlong
        "x\xED\xA0\x80",     // a surrogate
        "x\xF4\x90\x80\x80", // past U+10FFFF
        "x\xF5\x80\x80\x80",
        "x\xC3",
        "x\xC3"
        "bc", // a lead byte with no continuation after it
        "\xC3\xC3\xA4",
        "x\xE6\x9D",
        "\xC3\xA4\x80",
        "caf\xE9",
        "\0\xC3\xA4"s,
        line(4095, 'q'),
        line(4096, 'q'),
        line(4097, 'q'),
        line(9000, 'q'),
        line(5000, 'a') + "\xC3\xA4",
        line(5000, 'a') + "\xFC",
        line(5000, 'a') + "\t" + line(5000, 'b'),
        "\xC3\xA4" + line(5000, '\t'),
    };
    // Every ASCII byte but the tab, at every place of the loads.
    for (std::size_t n = 1; n <= 40; ++n) {
        std::string l;
        for (std::size_t i = 0; i < n; ++i)
            l += static_cast<char>((i * 37 + n) % 127 + 1 == '\t' ? 'T' : (i * 37 + n) % 127 + 1);
        lines.push_back(l);
    }
    eachPass([&] {
        for (const auto& [name, font] : fonts())
            for (const std::string& l : lines) {
                const bool utf8 = core::showsAsUtf8(l);
                const long long plain = plainWidth(font, l, utf8);
                const auto shape = core::pane::shapeLine(font, l);
                EXPECT_EQ(shape.utf8, utf8) << name << ": " << testing::PrintToString(l);
                EXPECT_EQ(shape.width, plain) << name << ": " << testing::PrintToString(l);
                EXPECT_EQ(core::pane::lineWidth(font, l, utf8), plain)
                    << name << ": " << testing::PrintToString(l);
            }
    });
}

} // namespace

// The pass that checks sixteen bytes a step and decodes at each lead byte,
// against the plain judgement and width. Each line is shaped twice: with
// characters not measured yet the first time goes character by character and
// measures them, the second finds them all in the plane's table. The bytes sit
// at every place around a 16-byte step, and the line ends at each of them.
TEST(FastPath, QuickPassMatchesThePlainWay) {
    const std::string sequences[] = {
        "\xC2\x80",
        "\xDF\xBF",
        "\xC3\xA4",
        "\xD0\x9C", // two bytes, both ends
        "\xE0\xA0\x80",
        "\xEF\xBF\xBF",
        "\xE6\x9D\xB1", // three bytes
        "\xED\x9F\xBF",
        "\xEE\x80\x80", // either side of the surrogates
        "\xF0\x9F\x98\x80",
        "\xF4\x8F\xBF\xBF", // four bytes
        "\xC0\x80",
        "\xC1\xBF",
        "\xE0\x9F\xBF",
        "\xF0\x8F\xBF\xBF", // overlong
        "\xED\xA0\x80",
        "\xED\xBF\xBF", // surrogates
        "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80",
        "\xF8",
        "\xFF", // past U+10FFFF, never UTF-8
        "\x80",
        "\xBF",
        "\xC3",
        "\xE6\x9D",
        "\xC3\xC3\xA4", // stray or cut
        "\xE6\x41\xB1",
        "\xC3\xA4\x80",
        "\t",
        "\0"s,
        "\x7F",
    };
    std::vector<std::string> lines;
    for (const std::string& s : sequences)
        for (std::size_t before :
             {0, 1, 13, 14, 15, 16, 17, 29, 30, 31, 32, 33, 47, 62, 63, 64, 65})
            for (const std::string& after : {""s, "x"s, "\xC3\xA4"s, "0123456789abcdefghij"s,
                                             line(31 - before % 32, 'z'), line(40, 'z')})
                lines.push_back(line(before, 'a') + s + after);
    lines.push_back(line(2046, 'a') + "\xC3\xA4");
    lines.push_back(line(2047, 'a') + "\xC3\xA4"); // one byte over the quick pass's longest line
    lines.push_back(line(4094, 'a') + "\xC3\xA4");
    lines.push_back(line(4095, 'a') + "\xC3\xA4");
    // The most lead bytes a well-formed line holds, and lines of nothing else.
    std::string pairs;
    for (int i = 0; i < 1024; ++i)
        pairs += "\xC3\xA4";
    lines.push_back(pairs);
    lines.push_back(pairs.substr(0, 2047));
    lines.push_back(line(2048, '\xC3'));
    lines.push_back(line(2047, '\xE4'));
    lines.push_back(line(33, '\xC3'));
    lines.push_back(line(4093, 'a') + "\xE6\x9D\xB1");
    lines.push_back(line(4094, 'a') + "\xE6\x9D");
    lines.push_back("\xD0\x9C" + line(4000, '\0'));
    // Lines of bytes drawn mostly from well-formed characters, some not.
    std::mt19937 rng(22);
    const std::string pieces[] = {"a",
                                  " ",
                                  "\0"s,
                                  "\xC3\xBC",
                                  "\xD0\xBA",
                                  "\xE4\xBA\xAC",
                                  "\xE9\x83\xBD",
                                  "\xEF\xBC\x81",
                                  "\xC3",
                                  "\xBC",
                                  "\xE4\xBA"};
    for (int i = 0; i < 20000; ++i) {
        std::string l;
        const std::size_t count = rng() % 60;
        for (std::size_t k = 0; k < count; ++k)
            l += pieces[rng() % (i % 2 ? 8 : 11)]; // every other line well-formed
        lines.push_back(l);
    }
    // And a font with every code point of the plane measured, even those no
    // UTF-8 line holds (surrogates, ASCII), so the quick pass has to turn down
    // the forms Unicode forbids by itself.
    Metrics lazy = madeUpFont(), known = madeUpFont();
    for (char32_t c = 0; c < 0x10000; ++c)
        known.wide->of(c);
    Metrics pairedLazy = madeUpFont(), pairedKnown = known;
    pairedLazy.tabulate();
    pairedKnown.tabulate();
    eachPass([&] {
        for (const Metrics* font : {&lazy, &known, &pairedLazy, &pairedKnown})
            for (const std::string& l : lines) {
                const bool utf8 = core::showsAsUtf8(l);
                const long long width = plainWidth(*font, l, utf8);
                for (int time = 1; time <= 2; ++time) {
                    const auto shape = core::pane::shapeLine(*font, l);
                    ASSERT_EQ(shape.utf8, utf8) << testing::PrintToString(l) << ", time " << time;
                    ASSERT_EQ(shape.width, width) << testing::PrintToString(l) << ", time " << time;
                }
            }
    });
}
