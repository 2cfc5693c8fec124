#include "core/find.h"

#include <algorithm>

#include "core/byte_scan.h"
#include "core/utf8.h"

namespace core::find {

CodePage latin1CodePage() {
    CodePage page{};
    for (std::size_t b = 0; b < page.size(); ++b)
        page[b] = static_cast<char16_t>(b);
    return page;
}

UpperTable simpleUpperTable() {
    UpperTable upper(0x10000);
    for (std::size_t c = 0; c < upper.size(); ++c)
        upper[c] = static_cast<char16_t>(c);
    auto shift = [&upper](char16_t first, char16_t last, int by) {
        for (char16_t c = first; c <= last; ++c)
            upper[c] = static_cast<char16_t>(c + by);
    };
    shift(u'a', u'z', -32);
    shift(0xE0, 0xFE, -32); // Latin-1, but for the division sign
    upper[0xF7] = 0xF7;
    upper[0xFF] = 0x178; // ÿ -> Ÿ
    // Latin Extended-A: runs of capital, small pairs.
    auto pairs = [&upper](char16_t first, char16_t last) {
        for (char16_t c = first; c < last; c += 2)
            upper[c + 1] = c;
    };
    pairs(0x100, 0x137);
    pairs(0x139, 0x148);
    pairs(0x14A, 0x177);
    pairs(0x179, 0x17E);
    upper[0x131] = 0x131;     // dotless i has no capital of its own here
    shift(0x3B1, 0x3C9, -32); // Greek
    upper[0x3C2] = 0x3C2;     // final sigma stays
    shift(0x430, 0x44F, -32); // Cyrillic
    shift(0x450, 0x45F, -80);
    return upper;
}

bool isWordUnit(char16_t c) {
    if (c < 0x80)
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
               c == u'_';
    if (c < 0xC0) return c == 0xAA || c == 0xB5 || c == 0xBA; // ª µ º
    if (c == 0xD7 || c == 0xF7) return false;                 // × ÷
    // Spaces and punctuation of the general, CJK and full-width blocks.
    if ((c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x303F) ||
        (c >= 0xFF01 && c <= 0xFF0F) || c == 0xFEFF)
        return false;
    return true; // other letters, ideographs, and both halves of a pair
}

namespace {

bool wordEdgesFree(std::u16string_view line, std::size_t at, std::size_t length) {
    return (at == 0 || !isWordUnit(line[at - 1])) &&
           (at + length >= line.size() || !isWordUnit(line[at + length]));
}

// Both already folded when matching without case.
std::size_t search(std::u16string_view line, std::u16string_view needle, std::size_t from,
                   bool down, bool wholeWord) {
    const std::size_t n = needle.size();
    if (n == 0 || n > line.size()) return none;
    if (down) {
        for (std::size_t at = line.find(needle, from); at != std::u16string_view::npos;
             at = line.find(needle, at + 1))
            if (!wholeWord || wordEdgesFree(line, at, n)) return at;
        return none;
    }
    if (from < n) return none;
    for (std::size_t at = line.rfind(needle, std::min(from, line.size()) - n);
         at != std::u16string_view::npos; at = at == 0 ? none : line.rfind(needle, at - 1))
        if (!wholeWord || wordEdgesFree(line, at, n)) return at;
    return none;
}

void fold(std::u16string& text, const UpperTable& upper) {
    for (char16_t& c : text)
        c = upper[c];
}

} // namespace

std::size_t findInLine(std::u16string_view line, std::u16string_view needle, std::size_t from,
                       const Options& options, const UpperTable& upper) {
    if (options.matchCase) return search(line, needle, from, options.down, options.wholeWord);
    std::u16string l(line), n(needle);
    fold(l, upper);
    fold(n, upper);
    return search(l, n, from, options.down, options.wholeWord);
}

namespace {

// A line shown byte by byte is searched in place: each byte's (folded) unit
// from a table, no copy of the line.
struct ByteText {
    std::array<char16_t, 256> unit{};
    std::array<bool, 256> startsNeedle{};
    // The bytes that can start a match when there are at most two (a letter
    // in both cases), so a forward search skips to them sixteen bytes a step.
    int starts = 0;
    char start[2] = {};
};

std::size_t searchBytes(std::string_view line, std::u16string_view needle, const ByteText& t,
                        std::size_t from, bool down, bool wholeWord) {
    const std::size_t n = needle.size();
    if (n == 0 || n > line.size()) return none;
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    const auto matchesAt = [&](std::size_t at) {
        for (std::size_t j = 1; j < n; ++j)
            if (t.unit[p[at + j]] != needle[j]) return false;
        return !wholeWord || ((at == 0 || !isWordUnit(t.unit[p[at - 1]])) &&
                              (at + n >= line.size() || !isWordUnit(t.unit[p[at + n]])));
    };
    if (down && t.starts > 0) {
        const std::size_t last = line.size() - n; // the last place a match can start
        for (std::size_t at = from; at <= last; ++at) {
            const char* hit = findEitherByte(line.data() + at, last + 1 - at, t.start[0],
                                             t.start[t.starts - 1]);
            if (!hit) return none;
            at = static_cast<std::size_t>(hit - line.data());
            if (matchesAt(at)) return at;
        }
        return none;
    }
    if (down) {
        for (std::size_t at = from; at + n <= line.size(); ++at)
            if (t.startsNeedle[p[at]] && matchesAt(at)) return at;
        return none;
    }
    if (from < n) return none;
    for (std::size_t at = std::min(from, line.size()) - n + 1; at-- > 0;)
        if (t.startsNeedle[p[at]] && matchesAt(at)) return at;
    return none;
}

} // namespace

std::optional<Match> findText(const LineStore& lines, std::size_t count, pane::Pos from,
                              std::u16string_view needle, const Options& options,
                              const CodePage& codePage, const UpperTable& upper) {
    count = std::min(count, lines.count());
    if (needle.empty() || count == 0) return std::nullopt;
    const UpperTable* folding = options.matchCase ? nullptr : &upper;
    std::u16string wanted(needle);
    if (folding) fold(wanted, upper);
    if (from.line >= count) from = {count - 1, lines.line(count - 1).size()};
    ByteText byteText;
    for (std::size_t b = 0; b < 256; ++b) {
        const char16_t c = folding ? upper[codePage[b]] : codePage[b];
        byteText.unit[b] = c;
        byteText.startsNeedle[b] = c == wanted[0];
        if (c == wanted[0]) {
            if (byteText.starts < 2) byteText.start[byteText.starts] = static_cast<char>(b);
            ++byteText.starts;
        }
    }
    if (byteText.starts > 2) byteText.starts = 0; // the table, byte by byte

    std::u16string text; // a UTF-8 line as shown
    for (std::size_t i = from.line;; options.down ? ++i : --i) {
        const std::string_view bytes = lines.line(i);
        const bool utf8 = lines.utf8(i); // judged once, when the line came
        const std::size_t column = i == from.line ? std::min(from.column, bytes.size())
                                   : options.down ? 0
                                                  : bytes.size();
        std::size_t at = none;
        if (utf8) {
            text = utf8ToUtf16(bytes);
            if (folding) fold(text, upper);
            at = search(text, wanted, utf16Units(bytes, column), options.down, options.wholeWord);
        } else {
            at = searchBytes(bytes, wanted, byteText, column, options.down, options.wholeWord);
        }
        if (at != none) {
            const std::size_t last = at + wanted.size() - 1; // unit of the match's last character
            const std::size_t begin = utf8 ? utf8OffsetOfUnit(bytes, at) : at;
            const std::size_t end =
                utf8 ? utf8CharEnd(bytes, utf8OffsetOfUnit(bytes, last)) : last + 1;
            return Match{{i, begin}, {i, end}};
        }
        if (options.down ? i + 1 >= count : i == 0) return std::nullopt;
    }
}

} // namespace core::find
