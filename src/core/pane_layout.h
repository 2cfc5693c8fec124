#pragma once
// Where the bytes of a pane line land across the screen. Text is single-byte
// ANSI, so one advance per byte value lays a line out exactly; the same advances
// are handed to ExtTextOut, so what is drawn and what a click hits agree.
// Coordinates are line-relative pixels (0 = left edge of the first byte), 64-bit
// so a freak line of many megabytes cannot overflow them.
#include <array>
#include <cstddef>
#include <string_view>

namespace core::pane {

struct Metrics {
    std::array<int, 256> widths{}; // advance of each byte value (NUL: the placeholder's)
    int tabWidth = 56;             // tab stops every eight average characters
    int lineHeight = 16;
    int averageWidth = 7;

    long long advance(unsigned char c, long long x) const {
        return c == '\t' ? tabWidth - x % tabWidth : widths[c];
    }
};

long long lineWidth(const Metrics& m, std::string_view line);
// Left edge of byte `column` (the line's width for columns past its end).
long long columnX(const Metrics& m, std::string_view line, std::size_t column);
// The column boundary nearest to x.
std::size_t columnAt(const Metrics& m, std::string_view line, long long x);

// The bytes [begin, end) that reach into [left, right); x is begin's left edge.
struct Slice {
    std::size_t begin = 0;
    std::size_t end = 0;
    long long x = 0;
};
Slice visibleSlice(const Metrics& m, std::string_view line, long long left, long long right);

} // namespace core::pane
