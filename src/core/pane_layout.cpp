#include "core/pane_layout.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/byte_scan.h"
#include "core/utf8.h"

namespace core::pane {
namespace {

// One laid-out character: the bytes [at, end) and its advance at x.
struct Cell {
    std::size_t end;
    long long width;
};

// The character at a lead byte of a line LineStore judged valid UTF-8: its
// length from the lead byte alone, so a long reply is not validated twice. A
// caller's slip (a cut or broken sequence) reads no byte past the line.
char32_t decodeValid(std::string_view line, std::size_t at, std::size_t& end) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(line[i]); };
    const unsigned char b0 = byte(at);
    const std::size_t n = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
    if (b0 < 0xC0 || line.size() - at < n) {
        end = at + 1;
        return U'\uFFFD';
    }
    char32_t c = b0 & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i)
        c = (c << 6) | (byte(at + i) & 0x3F);
    end = at + n;
    return c;
}

// The ANSI path stays a byte-table lookup, as cheap as before UTF-8 lines.
Cell cellAt(const Metrics& m, std::string_view line, std::size_t at, long long x, bool utf8) {
    const auto b = static_cast<unsigned char>(line[at]);
    if (!utf8 || b < 0x80) return {at + 1, m.advance(b, x)};
    std::size_t end;
    const char32_t c = decodeValid(line, at, end);
    return {end, m.advance(c, x)};
}

// A run measured in 32 bits: short enough that no advance can overflow them.
constexpr std::size_t runLimit = 4096;

// The byte-table advances of n bytes with no tab, n at most runLimit.
std::uint32_t runWidth(const int* w, const unsigned char* p, std::size_t n) {
    std::uint32_t run = 0;
    std::size_t i = 0;
    // Four bytes a load; the sum does not care in which order they come.
    for (std::uint32_t word; i + 4 <= n; i += 4) {
        std::memcpy(&word, p + i, 4);
        run += static_cast<std::uint32_t>(w[word & 0xFF] + w[(word >> 8) & 0xFF] +
                                          w[(word >> 16) & 0xFF] + w[word >> 24]);
    }
    for (; i < n; ++i)
        run += static_cast<std::uint32_t>(w[p[i]]);
    return run;
}

// The same for n bytes below 0x80: two bytes a table load when the font has
// the pair table (half the loads of the byte table for every line of a reply).
std::uint32_t asciiWidth(const Metrics& m, const unsigned char* p, std::size_t n) {
    const std::uint16_t* pairs = m.pairs.get();
    if (!pairs) return runWidth(m.widths.data(), p, n);
    // Bytes 0 and 1, 2 and 3 of a word: seven bits each.
    const auto two = [pairs](std::uint32_t word) {
        return static_cast<std::uint32_t>(pairs[(word & 0x7F) | ((word >> 1) & 0x3F80)]) +
               pairs[((word >> 16) & 0x7F) | ((word >> 17) & 0x3F80)];
    };
    std::uint32_t run = 0;
    std::size_t i = 0;
    for (std::uint32_t a, b; i + 8 <= n; i += 8) {
        std::memcpy(&a, p + i, 4);
        std::memcpy(&b, p + i + 4, 4);
        run += two(a) + two(b);
    }
    for (; i < n; ++i)
        run += static_cast<std::uint32_t>(m.widths[p[i]]);
    return run;
}

} // namespace

const int* WideWidths::newPage(std::size_t page) const {
    if (page >= pages_.size()) pages_.resize(page + 1);
    auto& p = pages_[page];
    if (!p) {
        p = std::make_unique<std::array<int, 256>>();
        p->fill(0);
    }
    return p->data();
}

int WideWidths::measure(char32_t c) const {
    newPage(c >> 8);
    int& w = (*pages_[c >> 8])[c & 0xFF];
    w = std::max(1, measure_(c));
    if (plane_ && c >= 0x80 && c < 0x10000 && w < core::planeUnmeasured)
        plane_[c] = static_cast<std::uint16_t>(w);
    return w;
}

const std::uint16_t* WideWidths::plane() const {
    if (plane_) return plane_.get();
    plane_.reset(new std::uint16_t[0x10000]);
    std::fill_n(plane_.get(), 0x10000, core::planeUnmeasured);
    for (std::size_t page = 0; page < pages_.size() && page < 0x100; ++page)
        if (pages_[page])
            for (std::size_t i = 0; i < 256; ++i) {
                const int w = (*pages_[page])[i]; // 0: not measured
                if (w > 0 && w < core::planeUnmeasured && (page != 0 || i >= 0x80))
                    plane_[page << 8 | i] = static_cast<std::uint16_t>(w);
            }
    plane_[0] = 0; // the pass's padding (ASCII is never looked up here)
    return plane_.get();
}

void Metrics::tabulate() {
    const core::AsciiRows made = core::makeAsciiRows(widths.data());
    rows = made.ok ? std::make_shared<const core::AsciiRows>(made) : nullptr;
    pairs = nullptr;
    for (std::size_t b = 0; b < 0x80; ++b)
        if (widths[b] < 0 || widths[b] > 0x7FFF) return; // a sum would not fit 16 bits
    auto table = std::make_shared<std::uint16_t[]>(0x80 * 0x80);
    for (std::size_t first = 0; first < 0x80; ++first)
        for (std::size_t second = 0; second < 0x80; ++second)
            table[first | second << 7] = static_cast<std::uint16_t>(widths[first] + widths[second]);
    pairs = std::move(table);
}

long long lineWidth(const Metrics& m, std::string_view line, bool utf8) {
    const char* p = line.data();
    const std::size_t n = line.size();
    long long x = 0;
    if (utf8) {
        const WideWidths* wide = m.wide.get();
        for (std::size_t i = 0; i < n;) {
            const auto b = static_cast<unsigned char>(p[i]);
            if (b < 0x80) {
                x += b == '\t' ? m.tabWidth - x % m.tabWidth : m.widths[b];
                ++i;
                continue;
            }
            std::size_t end;
            const char32_t c = decodeValid(line, i, end);
            x += wide ? wide->of(c) : m.averageWidth;
            i = end;
        }
        return x;
    }
    // Runs up to a tab are summed from the tables with nothing else in the loop.
    const int* w = m.widths.data();
    for (std::size_t i = 0; i < n;) {
        std::size_t stop = std::min(n, i + runLimit);
        if (const char* tab = findByte(p + i, stop - i, '\t'))
            stop = static_cast<std::size_t>(tab - p);
        const auto* run = reinterpret_cast<const unsigned char*>(p + i);
        x += asciiRun(p + i, stop - i) == stop - i ? asciiWidth(m, run, stop - i)
                                                   : runWidth(w, run, stop - i);
        i = stop;
        if (i < n && p[i] == '\t') {
            x += m.tabWidth - x % m.tabWidth;
            ++i;
        }
    }
    return x;
}

namespace {

// The length of the well-formed UTF-8 sequence of two to four bytes at p
// (Unicode's table 3-7), or 0; n bytes are left from p on.
std::size_t multiByteLength(const unsigned char* p, std::size_t n) {
    const unsigned char b0 = p[0];
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF; // the allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) lo = 0xA0; // overlong
        if (b0 == 0xED) hi = 0x9F; // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) lo = 0x90; // overlong
        if (b0 == 0xF4) hi = 0x8F; // past U+10FFFF
    } else {
        return 0;
    }
    if (n < len || p[1] < lo || p[1] > hi) return 0;
    for (std::size_t i = 2; i < len; ++i)
        if ((p[i] & 0xC0) != 0x80) return 0;
    return len;
}

enum class Quick { utf8, notUtf8, unsure };

// The longest line the quick pass takes: the longest piece the component
// hands the pane, and its lists fit a frame under a page (past one, mingw
// calls its stack probe on every line).
constexpr std::size_t quickLimit = 2048;

// The judgement and width of a line of at most quickLimit bytes without a
// branch per character: the bytes are checked 16 at a time, the lead bytes
// listed and the ASCII summed from the pair table in the same pass; then one
// loop over the list measures each lead byte's character from the plane's
// table (a loop per block of 16 was dearer). unsure: a character not measured
// yet, one of four bytes, a tab, no SSE2 or no pair table; the caller goes
// character by character.
Quick quickShape(const Metrics& m, std::string_view line, std::uint32_t& width) {
    const std::size_t n = line.size();
    if (!m.pairs) return Quick::unsure;
    std::uint16_t leads[quickLimit / 2 + 17];
    const Utf8Blocks scan = utf8Blocks(line.data(), n, leads, m.pairs.get());
    if (!scan.available || scan.unsure) return Quick::unsure;
    if (!scan.wellFormed) return Quick::notUtf8;

    const std::uint16_t* plane = m.wide->plane();
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    std::uint32_t x = scan.ascii;
    std::uint32_t unknown = 0;
    for (std::size_t k = 0; k < scan.leads; ++k) {
        const unsigned char* p = bytes + leads[k];
        // The bytes' marker bits (110 or 1110, then 10 each) are xored out with
        // one constant for each length, not masked byte by byte; a two-byte
        // character is read no further than its own bytes.
        const std::uint32_t first = p[0], two = first << 6 ^ p[1];
        const std::uint32_t c = first < 0xE0 ? two ^ 0x3080u : (two << 6 ^ p[2]) ^ 0xE2080u;
        const std::uint32_t advance = plane[c];
        unknown |= advance;
        x += advance;
    }
    width = x;
    return unknown & core::planeUnmeasured ? Quick::unsure : Quick::utf8;
}

// The 32-byte pass (core::scanLine). false: a tab, a character of four bytes
// or one not measured yet; the caller goes on as without it.
bool scanShape(const Metrics& m, std::string_view line, LineShape& out) {
    std::uint32_t width = 0;
    const auto average = static_cast<std::uint32_t>(m.averageWidth);
    const std::uint16_t* plane = m.wide ? m.wide->madePlane() : nullptr;
    core::LineKind kind = core::scanLine(line.data(), line.size(), *m.rows, plane, average, width);
    // The first line beyond ASCII makes the plane's table, and is looked at again with it.
    if (kind == core::LineKind::utf8 && m.wide && !plane)
        kind = core::scanLine(line.data(), line.size(), *m.rows, m.wide->plane(), average, width);
    switch (kind) {
    case core::LineKind::ascii:
        out = {false, width};
        return true;
    case core::LineKind::utf8:
        out = {true, width};
        return true;
    case core::LineKind::notUtf8:
        out = {false, lineWidth(m, line, false)};
        return true;
    case core::LineKind::unsure:
        break;
    }
    return false;
}

} // namespace

LineShape shapeLine(const Metrics& m, std::string_view line) {
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t n = line.size();
    if (m.rows && n >= core::lineScanMin && n <= core::lineScanLimit && core::lineScanAvailable()) {
        LineShape shape;
        if (scanShape(m, line, shape)) return shape;
    }
    // Most lines: ASCII without a tab, one scan and a sum.
    const std::size_t plain = asciiRunNoTab(line.data(), n);
    if (plain == n && n <= runLimit) return {false, asciiWidth(m, p, n)};
    const std::size_t ascii =
        plain < n && p[plain] == '\t' ? plain + asciiRun(line.data() + plain, n - plain) : plain;
    // A line that turns out not to be UTF-8 is measured through the byte table.
    if (ascii == n || n > runLimit) {
        const bool utf8 = ascii != n && showsAsUtf8(line);
        return {utf8, lineWidth(m, line, utf8)};
    }
    if (m.wide && n <= quickLimit) {
        std::uint32_t width = 0;
        switch (quickShape(m, line, width)) {
        case Quick::utf8:
            return {true, width};
        case Quick::notUtf8:
            return {false, lineWidth(m, line, false)};
        case Quick::unsure:
            break;
        }
    }
    // Validated, decoded and measured one character at a time, in 32 bits: a
    // line of at most 4096 bytes cannot overflow them.
    auto x = static_cast<std::uint32_t>(lineWidth(m, line.substr(0, ascii), false));
    const auto tab = static_cast<std::uint32_t>(m.tabWidth);
    const WideWidths* wide = m.wide.get();
    std::size_t lastPage = static_cast<std::size_t>(-1);
    const int* page = nullptr;
    for (std::size_t i = ascii; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            x += b == '\t' ? tab - x % tab : static_cast<std::uint32_t>(m.widths[b]);
            ++i;
            continue;
        }
        char32_t c;
        if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
            c = (char32_t{b} & 0x1F) << 6 | (p[i + 1] & 0x3F); // the common two-byte case
            i += 2;
        } else if ((b & 0xF0) == 0xE0 && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 &&
                   (p[i + 2] & 0xC0) == 0x80 &&
                   (c = (char32_t{b} & 0x0F) << 12 | char32_t{p[i + 1] & 0x3Fu} << 6 |
                        (p[i + 2] & 0x3F)) >= 0x800 &&
                   (c < 0xD800 || c > 0xDFFF)) {
            i += 3; // three bytes, most of East Asian text: not overlong, no surrogate
        } else {
            const std::size_t len = multiByteLength(p + i, n - i);
            if (len == 0) return {false, lineWidth(m, line, false)};
            c = b & (0x7F >> len);
            for (std::size_t k = 1; k < len; ++k)
                c = (c << 6) | (p[i + k] & 0x3F);
            i += len;
        }
        if (!wide) {
            x += static_cast<std::uint32_t>(m.averageWidth);
            continue;
        }
        if ((c >> 8) != lastPage) {
            lastPage = c >> 8;
            page = wide->page(lastPage);
        }
        const int w = page[c & 0xFF];
        x += static_cast<std::uint32_t>(w ? w : wide->of(c));
    }
    return {true, x};
}

long long columnX(const Metrics& m, std::string_view line, std::size_t column, bool utf8) {
    return lineWidth(m, line.substr(0, column), utf8);
}

std::size_t columnAt(const Metrics& m, std::string_view line, long long x, bool utf8) {
    long long left = 0;
    for (std::size_t i = 0; i < line.size();) {
        const Cell cell = cellAt(m, line, i, left, utf8);
        if ((x - left) * 2 < cell.width) return i;
        left += cell.width;
        i = cell.end;
    }
    return line.size();
}

Slice visibleSlice(const Metrics& m, std::string_view line, long long left, long long right,
                   bool utf8) {
    Slice s;
    std::size_t i = 0;
    long long x = 0;
    while (i < line.size()) {
        const Cell cell = cellAt(m, line, i, x, utf8);
        if (x + cell.width > left) break;
        x += cell.width;
        i = cell.end;
    }
    s.begin = i;
    s.x = x;
    while (i < line.size() && x < right) {
        const Cell cell = cellAt(m, line, i, x, utf8);
        x += cell.width;
        i = cell.end;
    }
    s.end = i;
    return s;
}

} // namespace core::pane
