/*
 * Copies stored lines out as flat text, in bytes or UTF-16, and works out lengths and offsets in
 * that text. The byte copies all pass through put, which swaps NULs one for one, so lengths
 * counted from the stored bytes still hold. The range copies serve two calls: one with a null out
 * to learn the size, then one with a buffer that large. Nothing here writes a terminator.
 */
#include "core/pane_text.h"

#include <algorithm>

#include "core/text.h"
#include "core/utf8.h"

namespace core::pane {
namespace {

constexpr std::string_view lineBreak = "\r\n";

char shown(char c) {
    return c == '\0' ? core::nulPlaceholder : c;
}

// Copies up to max bytes of text, placeholder for NUL; returns the count.
std::size_t put(std::string_view text, char* out, std::size_t max) {
    const std::size_t n = std::min(text.size(), max);
    std::transform(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), out, shown);
    return n;
}

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\0';
}

} // namespace

// The empty case comes first because n - 1 would wrap around.
std::size_t joinedLength(const core::LineStore& lines) {
    const std::size_t n = lines.count();
    return n == 0 ? 0 : lines.textBytes() + lineBreak.size() * (n - 1);
}

std::size_t copyJoined(const core::LineStore& lines, char* out, std::size_t max) {
    std::size_t done = 0;
    for (std::size_t i = 0; i < lines.count() && done < max; ++i) {
        // A break can be cut in half: lines "ab" and "c" with max 3 give "ab" and a lone CR, and
        // the following put then has no room and copies nothing.
        if (i > 0) done += put(lineBreak, out + done, max - done);
        done += put(lines.line(i), out + done, max - done);
    }
    return done;
}

std::size_t copyRange(const core::LineStore& lines, Pos from, Pos to, char* out) {
    std::size_t done = 0;
    // Nothing bounds the writes, so out must hold the length a call with null returns.
    const auto emit = [&](std::string_view text) {
        if (out) put(text, out + done, text.size());
        done += text.size();
    };
    for (std::size_t i = from.line; i <= to.line && i < lines.count(); ++i) {
        const std::string_view line = lines.line(i);
        const std::size_t begin = i == from.line ? std::min(from.column, line.size()) : 0;
        const std::size_t end = i == to.line ? std::min(to.column, line.size()) : line.size();
        if (i > from.line) emit(lineBreak);
        // With from behind to on one line, end - begin would wrap and substr would run to the
        // line's end; such a range gives nothing.
        emit(line.substr(begin, end > begin ? end - begin : 0));
    }
    return done;
}

std::size_t copyRangeUnicode(const core::LineStore& lines, Pos from, Pos to,
                             const std::array<char16_t, 256>& ansi, char16_t* out) {
    std::size_t done = 0;
    const auto unit = [&](char16_t u) {
        if (out) out[done] = u;
        ++done;
    };
    const char16_t placeholder = ansi[static_cast<unsigned char>(core::nulPlaceholder)];
    for (std::size_t i = from.line; i <= to.line && i < lines.count(); ++i) {
        const std::string_view line = lines.line(i);
        const std::size_t begin = i == from.line ? std::min(from.column, line.size()) : 0;
        const std::size_t end = i == to.line ? std::min(to.column, line.size()) : line.size();
        if (i > from.line) {
            unit(u'\r');
            unit(u'\n');
        }
        const bool utf8 = lines.utf8(i);
        for (std::size_t at = begin; at < end;) {
            const auto b = static_cast<unsigned char>(line[at]);
            if (b == 0) {
                unit(placeholder);
                ++at;
            } else if (!utf8 || b < 0x80) {
                unit(ansi[b]);
                ++at;
            } else {
                // The decode itself moves at past the character; this branch has no other step
                // forward.
                const char32_t c = core::utf8Decode(line, at, at);
                if (c >= 0x10000) {
                    // A surrogate pair counts as two units: U+1F600 leaves 0xF600, giving 0xD83D
                    // and 0xDE00.
                    unit(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
                    unit(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
                } else {
                    unit(static_cast<char16_t>(c));
                }
            }
        }
    }
    return done;
}

std::size_t joinedOffset(const core::LineStore& lines, Pos p) {
    std::size_t offset = 0;
    for (std::size_t i = 0; i < p.line && i < lines.count(); ++i)
        offset += lines.line(i).size() + lineBreak.size();
    return offset + p.column;
}

std::size_t copyLine(std::string_view line, char* out, std::size_t max) {
    return put(line, out, max);
}

std::pair<std::size_t, std::size_t> wordAt(std::string_view line, std::size_t column) {
    if (line.empty()) return {0, 0};
    // A column past the end takes the last byte's run; in "ab  cd", column 3 gives the blanks [2,
    // 4).
    const std::size_t at = std::min(column, line.size() - 1);
    const bool kind = blank(line[at]);
    std::size_t begin = at;
    while (begin > 0 && blank(line[begin - 1]) == kind)
        --begin;
    std::size_t end = at + 1;
    while (end < line.size() && blank(line[end]) == kind)
        ++end;
    return {begin, end};
}

} // namespace core::pane
