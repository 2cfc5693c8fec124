// One libFuzzer target for the core: the first byte picks what is exercised.
#include "core/find.h"
#include "core/layout_data.h"
#include "core/line_splitter.h"
#include "core/line_store.h"
#include "core/page_layout.h"
#include "core/pane_layout.h"
#include "core/pane_text.h"
#include "core/rdap_query.h"
#include "core/rdap_text.h"
#include "core/referral.h"
#include "core/text.h"
#include "core/utf8.h"
#include "test_support.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using testing_support::Piece;

// Prints the label and aborts, which libFuzzer records as a crash along with the input that caused
// it. Unlike assert, it still works when NDEBUG is defined.
void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

// Feeds one input to the splitter in random chunks and compares the pieces with a plain reference
// split. The result must depend only on the bytes, the separator and the limit, never on where a
// chunk ends.
void fuzzSplitter(FuzzedDataProvider& in) {
    static const std::string separators[] = {"\n", "\r\n", "", "aab", std::string(1, '\0')};
    // The upper bound is inclusive, so kind can be 5, one past the table. That value selects a
    // separator of up to four arbitrary bytes, which is empty if the input has already run out.
    const auto kind = in.ConsumeIntegralInRange<std::size_t>(0, std::size(separators));
    const std::string separator = kind < std::size(separators)
                                      ? separators[kind]
                                      : in.ConsumeBytesAsString(in.ConsumeIntegralInRange(1, 4));
    // Kind 0 means no limit and kind 1 a large one. Kinds 2 and 3 both draw 1 to 64, so half of
    // the draws use limits that short inputs can reach.
    const auto limitKind = in.ConsumeIntegralInRange(0, 3);
    const std::size_t maxLength = limitKind == 0   ? 0
                                  : limitKind == 1 ? 2048
                                                   : in.ConsumeIntegralInRange<std::size_t>(1, 64);
    // Chunk sizes come from a generator seeded with four input bytes, so the rest of the input
    // stays payload and a failing input replays with the same chunks.
    std::minstd_rand chunking(in.ConsumeIntegral<std::uint32_t>());
    const std::string input = in.ConsumeRemainingBytesAsString();

    core::LineSplitter splitter(separator, maxLength);
    std::vector<Piece> pieces;
    const auto onPiece = [&](std::string_view text, bool eol) {
        pieces.push_back({std::string(text), eol});
    };
    for (std::size_t at = 0; at < input.size();) {
        // A size of 0 is possible and feeds an empty chunk. The position then stays put, but the
        // generator moves on, so the loop still ends.
        const std::size_t size = std::min<std::size_t>(chunking() % 40, input.size() - at);
        splitter.feed(input.data() + at, size, onPiece);
        at += size;
    }
    // Must come before the comparisons: text after the last separator may still be held back until
    // the splitter learns that no more is coming.
    splitter.close(onPiece);

    std::string joined;
    for (const Piece& p : pieces) {
        joined += p.text;
        // The separator is not part of a piece's text, so it is put back where eol is set. A piece
        // cut by the length limit must come without eol, or the join would gain bytes the input
        // never had.
        if (p.eol) joined += separator;
        check(maxLength == 0 || p.text.size() <= maxLength, "piece longer than the limit");
    }
    check(joined == input, "pieces do not add up to the input");
    // The join alone cannot tell where the cuts fell: "ab" + "c" and "a" + "bc" both give "abc".
    // The reference settles the positions and the eol flags.
    check(pieces == testing_support::referenceSplit(input, separator, maxLength),
          "pieces differ from the reference");
}

// Bytes 0 to 32 count as trimmable. The casts matter where char is signed: 0xE9 would be -23 there
// and wrongly count as a control byte.
bool isTrimmed(std::string_view s) {
    return s.empty() || (static_cast<unsigned char>(s.front()) >= 33 &&
                         static_cast<unsigned char>(s.back()) >= 33);
}

void fuzzText(FuzzedDataProvider& in) {
    const std::string text = in.ConsumeRemainingBytesAsString();

    const std::string trimmed = core::trimControl(text);
    check(isTrimmed(trimmed), "trim left a control byte at an end");
    // The result must be one contiguous piece of the text, so trimming may not touch bytes in the
    // middle. An empty result passes, as it is found at position 0.
    check(text.find(trimmed) != std::string::npos, "trim result is not part of the text");
    check(core::trimControl(trimmed) == trimmed, "trim is not idempotent");

    const core::FingerParts parts = core::splitFingerQuery(text);
    check(parts.query == trimmed, "query is not the trimmed text");
    // The first '@' divides the query: "a@b@c" gives user "a" and host "b@c". Both sides are
    // trimmed again, so "a @ b" gives "a" and "b".
    const std::size_t at = trimmed.find('@');
    if (at == std::string::npos) {
        check(parts.user == trimmed && parts.host.empty(), "split without @");
    } else {
        check(parts.user == core::trimControl(trimmed.substr(0, at)), "user part");
        check(parts.host == core::trimControl(trimmed.substr(at + 1)), "host part");
    }
    check(isTrimmed(parts.user) && isTrimmed(parts.host), "parts not trimmed");

    const std::string wire = core::wireLine(text);
    check(wire.size() >= 2 && wire.ends_with("\r\n"), "wire line end");
    const std::string_view body(wire.data(), wire.size() - 2);
    // The length 3 is spelled out because a plain literal would end at its NUL, and NUL bytes
    // would go unchecked.
    check(body.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos,
          "second line on the wire");
    // Being a prefix means the line is cut at a forbidden byte, not stitched together around it:
    // for "a\nb" the body may be "a" but not "ab".
    check(std::string_view(text).starts_with(body), "wire line is not a prefix");

    // The pane line may lose at most one byte, and only from the end.
    const std::string_view pane = core::paneLine(text);
    check(std::string_view(text).starts_with(pane) && text.size() - pane.size() <= 1, "pane line");
}

// Lays random lines out on a random page with made-up character widths, then checks what reached
// the sink: nothing lost or added, pages in order, and the text inside the page.
void fuzzPageLayout(FuzzedDataProvider& in) {
    const int width = in.ConsumeIntegralInRange(1, 400);
    const int height = in.ConsumeIntegralInRange(1, 800);
    const int charHeight = in.ConsumeIntegralInRange(2, 40);
    const int widest = in.ConsumeIntegralInRange(0, 500);
    const auto factor = in.ConsumeIntegral<std::uint8_t>();
    testing_support::FixedMetrics metrics(1, charHeight);
    metrics.setAverage(in.ConsumeIntegralInRange(0, 20));
    // Gives each byte a repeatable width from 0 to widest. With factor 3 and widest 9, 'A' (65)
    // gets (195 + 7) % 10 = 2. As widest may exceed the page width, single characters that fit
    // nowhere occur too.
    for (int c = 0; c < 256; ++c)
        metrics.setWidth(static_cast<char>(c), (c * factor + 7) % (widest + 1));
    const std::string text = in.ConsumeRemainingBytesAsString();

    testing_support::RecordingSink sink;
    core::PageLayout layout(metrics, sink, width, height);
    std::string expected;
    std::size_t start = 0;
    // Runs at least once, so empty input still writes one empty line, and "a\n" writes "a" and
    // then an empty line.
    for (;;) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line(text.data() + start, end - start);
        const bool utf8 = core::showsAsUtf8(line);
        layout.writeLine(line, utf8);
        // Builds the text the sink should receive. A NUL shows as a placeholder, which in a UTF-8
        // line has to be the two-byte middle dot to keep the line valid. Tabs, form feeds and
        // carriage returns leave no text of their own.
        for (char c : line)
            if (c == '\0')
                expected += utf8 ? std::string("\xC2\xB7") : std::string(1, core::nulPlaceholder);
            else if (c != '\t' && c != '\f' && c != '\r')
                expected += c;
        if (end == text.size()) break;
        start = end + 1;
    }

    std::string printed;
    int lastPage = 0;
    for (const auto& out : sink.outs) {
        printed += out.text;
        check(!out.text.empty(), "empty text out");
        check(out.page >= lastPage, "pages out of order");
        lastPage = out.page;
        // A run of a UTF-8 line holds whole characters only.
        const std::size_t first = out.utf8 ? core::utf8CharEnd(out.text, 0) : 1;
        if (out.utf8)
            check(core::utf8ToUtf16(out.text).find(u'\uFFFD') == std::u16string::npos,
                  "a character cut at a line break");
        const int shown = out.utf8 ? metrics.utf8Width(out.text) : metrics.textWidth(out.text);
        // A run must end within the width, except a single character at x 0. With width 10 and a
        // character 15 wide no break would help, so it may stick out, but only alone. For UTF-8,
        // `first` is the byte length of the run's first character, so equal sizes mean exactly one
        // character.
        check(out.x >= 0 && (out.x + shown <= width || (out.x == 0 && out.text.size() == first)),
              "text beyond the right edge");
        // A line needs its character height plus 2. The first line is exempt because the page may
        // be lower than one line, such as height 1 with characters 40 high.
        check(out.y >= 0 && (out.y == 0 || out.y + charHeight + 2 <= height),
              "text below the page");
    }
    check(printed == expected, "printed text differs from the input");
    check(sink.pages <= layout.page(), "more pages begun than reached");
}

// Parses any bytes as layout data and looks up everything found. LayoutError is the one accepted
// failure; another exception escapes to libFuzzer and counts as a crash.
void fuzzLayoutData(FuzzedDataProvider& in) {
    const std::string text = in.ConsumeRemainingBytesAsString();
    try {
        const auto data = core::LayoutData::parse(text);
        for (const auto& section : data.sections()) {
            // Compares addresses, not contents: a lookup by name must return this very section.
            // Two listed sections with the same name would therefore fail.
            check(&data.section(section.name) == &section, "section lookup");
            for (const auto& [key, value] : section.values) {
                check(section.text(key) == value, "value lookup");
                // Values are arbitrary text, so a refused number is normal. Catching it here keeps
                // the loop going; otherwise the first bad value would end the walk through the
                // rest.
                try {
                    section.number(key);
                } catch (const core::LayoutError&) {
                }
                try {
                    section.numbers(key, 4);
                } catch (const core::LayoutError&) {
                }
            }
        }
    } catch (const core::LayoutError&) {
    }
}

// The pane's lines as the edit-control face copies them out, into buffers of
// exactly the room given, and its layout over a made-up width table.
void fuzzPane(FuzzedDataProvider& in) {
    core::pane::Metrics metrics;
    metrics.tabWidth = in.ConsumeIntegralInRange(1, 100);
    for (int& w : metrics.widths)
        w = in.ConsumeIntegralInRange(1, 20);
    const int wideFactor = in.ConsumeIntegralInRange(1, 40);
    // The product wraps as unsigned arithmetic, so every code point gets a repeatable width from 0
    // to 28. Unlike the byte widths above, these can be zero.
    metrics.wide = std::make_shared<core::pane::WideWidths>(
        [wideFactor](char32_t c) { return static_cast<int>(c * wideFactor % 29); });
    const auto room = in.ConsumeIntegralInRange<std::size_t>(0, 300);
    const auto pick = in.ConsumeIntegral<std::uint32_t>();
    const std::string text = in.ConsumeRemainingBytesAsString();

    core::LineStore lines;
    std::string joined;
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line(text.data() + start, end - start);
        // Tested before the append, so the break goes between lines and not before the first.
        // "a\nb\n" becomes the lines "a", "b" and "", joined as "a\r\nb\r\n".
        if (lines.count() > 0) joined += "\r\n";
        for (char c : line)
            joined += c == '\0' ? core::nulPlaceholder : c;
        lines.append(line);
        // The one-pass judgement and width, the second time with every
        // character of the line measured (the quick pass), against the two passes.
        const bool utf8 = core::showsAsUtf8(line);
        for (int time = 0; time < 2; ++time) {
            const core::pane::LineShape shape = core::pane::shapeLine(metrics, line);
            check(shape.utf8 == utf8 && shape.width == core::pane::lineWidth(metrics, line, utf8),
                  "line shape");
        }
        if (end == text.size()) break;
        start = end + 1;
    }
    check(core::pane::joinedLength(lines) == joined.size(), "joined length");
    std::vector<char> out(room);
    const std::size_t n = core::pane::copyJoined(lines, out.data(), room);
    // Too little room shortens the copy instead of refusing it: ten joined bytes and room for 4
    // give 4 and the first four bytes.
    check(n == std::min(room, joined.size()) &&
              std::equal(out.begin(), out.begin() + n, joined.begin()),
          "joined copy");

    // A range between two positions on the lines, columns up to the line's end.
    const auto at = [&](std::uint32_t seed) {
        const std::size_t line = seed % lines.count();
        return core::pane::Pos{line, (seed / 7) % (lines.line(line).size() + 1)};
    };
    core::pane::Pos from = at(pick), to = at(pick / 3 + 1);
    if (to < from) std::swap(from, to);
    const std::size_t begin = core::pane::joinedOffset(lines, from);
    // Without a buffer the call only measures. The second call then writes into a buffer of
    // exactly that length.
    const std::size_t length = core::pane::copyRange(lines, from, to, nullptr);
    // Ties three calls together. For the lines "ab" and "c", from {0, 1} to {1, 1} starts at
    // offset 1 and has length 4 ("b\r\nc"), so the end must be at offset 5.
    check(begin + length == core::pane::joinedOffset(lines, to) && begin + length <= joined.size(),
          "range length");
    std::vector<char> range(length);
    core::pane::copyRange(lines, from, to, range.data());
    check(
        std::equal(range.begin(), range.end(), joined.begin() + static_cast<std::ptrdiff_t>(begin)),
        "range text");

    const std::string_view line = lines.line(from.line);
    std::vector<char> copied(room);
    check(core::pane::copyLine(line, copied.data(), room) == std::min(room, line.size()),
          "line copy");
    const auto [wordBegin, wordEnd] = core::pane::wordAt(line, from.column);
    // A column at the line's end counts as its last byte: in a three-byte line, column 3 must give
    // a word that contains byte 2. Only an empty line may give an empty word.
    check(line.empty() ? wordBegin == 0 && wordEnd == 0
                       : wordBegin < wordEnd && wordEnd <= line.size() &&
                             std::min(from.column, line.size() - 1) >= wordBegin &&
                             std::min(from.column, line.size() - 1) < wordEnd,
          "word around the column");

    const long long width = core::pane::lineWidth(metrics, line);
    check(core::pane::columnX(metrics, line, line.size()) == width, "width of the whole line");
    // Ranges from -100 to 3995, so positions left of the line and far beyond its end are tried as
    // well.
    const long long x = static_cast<long long>(pick % 4096) - 100;
    const std::size_t column = core::pane::columnAt(metrics, line, x);
    check(column <= line.size(), "hit past the line");
    const core::pane::Slice s =
        core::pane::visibleSlice(metrics, line, x, x + static_cast<long long>(room));
    // The slice's x has to be the position of its first column, measured from the line's start.
    check(s.begin <= s.end && s.end <= line.size() &&
              s.x == core::pane::columnX(metrics, line, s.begin),
          "visible slice");
}

// A line as Find sees it, worked out here without the pane's helpers: its
// UTF-16 units, and for each unit the bytes of the character it belongs to.
struct ShownLine {
    std::u16string units;
    // Both run parallel to units and hold byte offsets, the end exclusive. A two-byte character at
    // the line's start has begin 0 and end 2; the two halves of a surrogate pair share the same
    // values.
    std::vector<std::size_t> charBegin, charEnd;
};

ShownLine shownLine(std::string_view bytes, const core::find::CodePage& page) {
    ShownLine out;
    const auto push = [&](char16_t unit, std::size_t begin, std::size_t end) {
        out.units.push_back(unit);
        out.charBegin.push_back(begin);
        out.charEnd.push_back(end);
    };
    // Without UTF-8 each byte is one character and one unit, looked up in the code page.
    if (!core::showsAsUtf8(bytes)) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            push(page[static_cast<unsigned char>(bytes[i])], i, i + 1);
        return out;
    }
    for (std::size_t i = 0; i < bytes.size();) { // valid UTF-8, as showsAsUtf8 said
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The shifted mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for two, three or
        // four bytes. E2 82 AC gives 2, then 0x82, then 0x20AC.
        char32_t c = n == 1 ? lead : lead & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k)
            c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        // Characters above U+FFFF become a surrogate pair, with both halves pointing at all four
        // bytes. U+1F600 leaves 0xF600, which gives D83D and DE00.
        if (c >= 0x10000) {
            push(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)), i, i + n);
            push(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)), i, i + n);
        } else {
            push(static_cast<char16_t>(c), i, i + n);
        }
        i += n;
    }
    return out;
}

// Every match on every line, one after another: down the first at or after
// the start, up the last that ends at or before it. A start inside a
// character counts as after it.
std::optional<core::find::Match> naiveFind(const core::LineStore& lines, std::size_t count,
                                           core::pane::Pos from, std::u16string needle,
                                           const core::find::Options& options,
                                           const core::find::CodePage& page,
                                           const core::find::UpperTable& upper) {
    count = std::min(count, lines.count());
    if (needle.empty() || count == 0) return std::nullopt;
    // A start below the searched lines moves to the end of the last one. Upward, every match then
    // qualifies; downward, none does, as the search does not wrap around.
    if (from.line >= count) from = {count - 1, lines.line(count - 1).size()};
    // Needle and line are folded one unit to one unit, so unit positions still match the byte
    // offsets in charBegin and charEnd.
    if (!options.matchCase)
        for (char16_t& c : needle)
            c = upper[c];
    const std::size_t n = needle.size();
    std::optional<core::find::Match> found;
    for (std::size_t i = 0; i < count; ++i) {
        ShownLine line = shownLine(lines.line(i), page);
        if (!options.matchCase)
            for (char16_t& c : line.units)
                c = upper[c];
        std::size_t fromUnit = 0; // units of the characters before the start
        while (fromUnit < line.units.size() && line.charBegin[fromUnit] < from.column)
            ++fromUnit;
        const auto word = [&](std::size_t at) {
            return at < line.units.size() && core::find::isWordUnit(line.units[at]);
        };
        for (std::size_t at = 0; at + n <= line.units.size(); ++at) {
            if (line.units.compare(at, n, needle) != 0) continue;
            if (options.wholeWord && ((at > 0 && word(at - 1)) || word(at + n))) continue;
            // A match that straddles the start is neither ahead nor behind. In "xabx" with the
            // start at unit 2, "ab" occupies units 1 and 2: it begins too early for down and ends
            // too late for up.
            const bool ahead = i > from.line || (i == from.line && at >= fromUnit);
            const bool behind = i < from.line || (i == from.line && at + n <= fromUnit);
            // The match covers whole characters. A needle that is just one half of a surrogate
            // pair still reports all the bytes of its character.
            const core::find::Match m{{i, line.charBegin[at]}, {i, line.charEnd[at + n - 1]}};
            if (options.down && ahead) return m;
            if (!options.down && behind) found = m; // the last one so far
        }
    }
    return found;
}

// Find over lines of any bytes against the naive search above: the same match,
// or none, in both directions, with and without case and whole words, on the
// byte-by-byte path and the UTF-8 one.
void fuzzFind(FuzzedDataProvider& in) {
    // Both tables are built on the first call and kept, as libFuzzer calls the target over and
    // over in one process.
    static const core::find::UpperTable upper = core::find::simpleUpperTable();
    static const core::find::CodePage page = core::find::latin1CodePage();
    core::find::Options options;
    options.matchCase = in.ConsumeBool();
    options.wholeWord = in.ConsumeBool();
    options.down = in.ConsumeBool();
    // The text searched for: mostly a piece of a line as shown, so that matches
    // happen, else any units.
    const bool piece = in.ConsumeIntegralInRange(0, 3) != 0;
    const auto pieceLine = in.ConsumeIntegralInRange<std::size_t>(0, 8);
    const auto pieceAt = in.ConsumeIntegralInRange<std::size_t>(0, 40);
    // For a piece, only the length drawn here matters later, hence at least 1. Otherwise length 0
    // is allowed, to try an empty needle, which must find nothing.
    std::u16string needle(in.ConsumeIntegralInRange<std::size_t>(piece ? 1 : 0, 4), u'\0');
    for (char16_t& c : needle)
        c = in.ConsumeBool() ? static_cast<char16_t>(in.ConsumeIntegralInRange(0x20, 0x7F))
                             : in.ConsumeIntegral<char16_t>();
    // May lie beyond the last line or past a line's end; the search has to cope with both.
    const core::pane::Pos from{in.ConsumeIntegralInRange<std::size_t>(0, 8),
                               in.ConsumeIntegralInRange<std::size_t>(0, 40)};
    core::LineStore lines;
    const std::string input = in.ConsumeRemainingBytesAsString();
    // The condition includes at == input.size(), so empty input still yields one line and the
    // modulo by lines.count() below has a divisor.
    for (std::size_t at = 0; at <= input.size();) {
        const std::size_t end = std::min(input.find('\n', at), input.size());
        lines.append(std::string_view(input).substr(at, end - at));
        at = end + 1;
    }
    if (piece) {
        const std::u16string shown = shownLine(lines.line(pieceLine % lines.count()), page).units;
        // Cuts the needle from the line as shown, possibly shorter than planned: in "whois",
        // pieceAt 8 gives 8 % 5 = 3, so a length of 4 yields "is". An empty line leaves the random
        // needle in place.
        if (!shown.empty()) needle = shown.substr(pieceAt % shown.size(), needle.size());
    }
    // Sometimes leaves the last line out of the count, to check that the search stops there:
    // "ab\ncde" has 6 bytes and two lines, so only the first is searched.
    const std::size_t count = lines.count() - (input.size() % 3 == 0 && lines.count() > 1);
    const auto match = core::find::findText(lines, count, from, needle, options, page, upper);
    const auto naive = naiveFind(lines, count, from, needle, options, page, upper);
    // Comes first, so that naive is known to hold a value whenever match does.
    check(match.has_value() == naive.has_value(),
          match ? "a match where there is none" : "no match where there is one");
    if (match) check(match->begin == naive->begin && match->end == naive->end, "another match");
}

// Referrals in any bytes: an answer is always a server the window can ask, it
// reads back as itself, and lines that hold no ':' (the bulk of a long reply)
// change nothing.
void fuzzReferral(FuzzedDataProvider& in) {
    const auto every = in.ConsumeIntegralInRange<std::size_t>(1, 8);
    const std::string reply = in.ConsumeRemainingBytesAsString();
    const auto found = core::findReferral(reply);
    if (found) {
        check(!found->host.empty() && found->host.find('.') != std::string::npos, "host shape");
        for (char c : found->host)
            check((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.',
                  "host character");
        check(found->port >= 1 && found->port <= 65535, "port range");
        check(reply.find(found->host) != std::string::npos, "host not from the reply");
        // Written out and parsed again, the server must come back equal, both as plain text and as
        // a whois URL, where the path after it must be ignored.
        check(core::parseReferralValue(core::serverText(*found)) == found,
              "server text round trip");
        check(core::parseReferralValue("whois://" + core::serverText(*found) + "/x") == found,
              "whois URL round trip");
    }
    core::ReferralScan padded;
    std::size_t count = 0;
    for (std::size_t at = 0; at <= reply.size();) {
        const std::size_t end = std::min(reply.find('\n', at), reply.size());
        if (count++ % every == 0) padded.addLine("filler line without a colon\r");
        padded.addLine(std::string_view(reply).substr(at, end - at));
        at = end + 1;
    }
    // Also compares the line-by-line scan with findReferral on the whole reply, including the case
    // where neither finds anything.
    check(padded.referral() == found, "colon-free lines changed the answer");
}

} // namespace

// Each entry stands for one line of output, so either half of a CRLF inside it counts as a break.
bool hasLineBreak(const std::vector<std::string>& lines) {
    return std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find_first_of("\r\n") != std::string::npos;
    });
}

// Hostile answers: any bytes, or a short piece repeated thousands of times
// (nesting, long strings) in front of the rest, so depth and size are reached
// from small inputs.
void fuzzRdap(FuzzedDataProvider& in) {
    // Modes 0 and 1 both render an answer, giving that path half of the draws; 2 tries a query
    // against a bootstrap file and 3 the lines for an HTTP error.
    const auto mode = in.ConsumeIntegralInRange(0, 3);
    std::string body;
    if (in.ConsumeBool()) {
        // Up to 20000 copies of four bytes make 80000 bytes. A single "[" repeated this way opens
        // 20000 nested arrays.
        const auto times = in.ConsumeIntegralInRange<std::size_t>(0, 20000);
        const std::string piece = in.ConsumeBytesAsString(in.ConsumeIntegralInRange(1, 4));
        for (std::size_t i = 0; i < times; ++i)
            body += piece;
    }
    if (mode == 2) {
        const std::string query = in.ConsumeRandomLengthString(80);
        body += in.ConsumeRemainingBytesAsString();
        const core::rdap::Query q = core::rdap::classify(query);
        check((q.kind == core::rdap::Kind::invalid) == q.path.empty(), "path without a kind");
        std::string error;
        // An invalid query falls back to domain here, so the bootstrap parser is exercised
        // whatever the query turned out to be.
        const auto kind = q.kind == core::rdap::Kind::invalid ? core::rdap::Kind::domain : q.kind;
        if (const auto b = core::rdap::Bootstrap::parse(kind, body, error)) {
            const std::string url = b->baseUrl(q);
            // An empty URL is accepted and means that no server was given for the query.
            check(url.empty() || (url.rfind("https://", 0) == 0 && url.back() == '/'),
                  "a base URL that is not https or lacks its slash");
        } else {
            check(!error.empty(), "a refused bootstrap file without a reason");
        }
        return;
    }
    body += in.ConsumeRemainingBytesAsString();
    if (mode == 3) {
        const auto lines = core::rdap::errorLines(404, "Not Found", body);
        // The head line is built from the status and reason alone, so it must be there whatever
        // the body holds.
        check(!lines.empty() && lines[0] == "RDAP error: 404 Not Found", "error head line");
        check(!hasLineBreak(lines), "an error line holds a line break");
        return;
    }
    const core::rdap::Answer answer = core::rdap::renderAnswer(body);
    // An answer has an error or lines, not both. Having neither is allowed.
    check(answer.error.empty() || answer.lines.empty(), "lines beside an error");
    // Bodies can be many thousands of bytes long, so a bounded message shows that the body was not
    // copied into it.
    check(answer.error.size() < 300, "an error text that quotes the answer");
    check(!hasLineBreak(answer.lines), "an answer line holds a line break");
    check(answer.relatedUrl.empty() || answer.relatedUrl.rfind("https://", 0) == 0,
          "a related link that is not https");
}

// Called by libFuzzer once per input. FuzzedDataProvider takes integers from the end of the data,
// so pick is the input's last byte, while strings are taken from the front.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const auto pick = in.ConsumeIntegral<std::uint8_t>();
    // The top values go to the pane, find, referrals and RDAP, so the older inputs keep their
    // meaning.
    if (pick >= 0xF0) {
        fuzzPane(in);
        return 0;
    }
    if (pick >= 0xE8) {
        fuzzFind(in);
        return 0;
    }
    if (pick >= 0xE0) {
        fuzzReferral(in);
        return 0;
    }
    if (pick >= 0xD8) {
        fuzzRdap(in);
        return 0;
    }
    // The 216 values below 0xD8 are shared evenly, 54 for each target: 0x0A is 10, and 10 % 4 = 2
    // runs the page layout.
    switch (pick % 4) {
    case 0:
        fuzzSplitter(in);
        break;
    case 1:
        fuzzText(in);
        break;
    case 2:
        fuzzPageLayout(in);
        break;
    default:
        fuzzLayoutData(in);
        break;
    }
    return 0;
}
