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

} // namespace

int WideWidths::measure(char32_t c) const {
    const std::size_t page = c >> 8;
    if (page >= pages_.size()) pages_.resize(page + 1);
    auto& p = pages_[page];
    if (!p) {
        p = std::make_unique<std::array<int, 256>>();
        p->fill(0);
        measure_(static_cast<char32_t>(page << 8), p->data());
    }
    return (*p)[c & 0xFF];
}

long long lineWidth(const Metrics& m, std::string_view line, bool utf8) {
    // Every line is measured as it arrives: runs of bytes drawn from the byte
    // table are summed with nothing else in the loop, in 32 bits for a run
    // short enough that no advance can overflow it.
    constexpr std::size_t runLimit = 4096;
    const char* p = line.data();
    const std::size_t n = line.size();
    const WideWidths* wide = m.wide.get();
    long long x = 0;
    for (std::size_t i = 0; i < n;) {
        std::size_t stop = std::min(n, i + runLimit);
        if (utf8) stop = i + asciiRun(p + i, stop - i);
        if (const char* tab = findByte(p + i, stop - i, '\t'))
            stop = static_cast<std::size_t>(tab - p);
        const int* w = m.widths.data();
        std::uint32_t run = 0;
        // Four bytes a load; the sum does not care in which order they come.
        for (std::uint32_t word; i + 4 <= stop; i += 4) {
            std::memcpy(&word, p + i, 4);
            run += static_cast<std::uint32_t>(w[word & 0xFF] + w[(word >> 8) & 0xFF] +
                                              w[(word >> 16) & 0xFF] + w[word >> 24]);
        }
        for (; i < stop; ++i)
            run += static_cast<std::uint32_t>(w[static_cast<unsigned char>(p[i])]);
        x += run;
        if (i == n) break;
        if (p[i] == '\t') {
            x += m.tabWidth - x % m.tabWidth;
            ++i;
        } else if (utf8 && static_cast<unsigned char>(p[i]) >= 0x80) {
            std::size_t end;
            const char32_t c = decodeValid(line, i, end);
            x += wide ? wide->of(c) : m.averageWidth;
            i = end;
        }
    }
    return x;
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
