#pragma once
// Where the bytes of a pane line land across the screen. A line shown through
// the ANSI code page is laid out with one advance per byte value; a line shown
// as UTF-8 (LineStore::utf8) with one advance per character, from a table of
// wide-character widths filled on demand. The same advances are handed to
// ExtTextOut, so what is drawn and what a click hits agree. Columns are byte
// offsets either way; in a UTF-8 line they only ever fall between characters.
// Coordinates are line-relative pixels (0 = left edge of the first byte), 64-bit
// so a freak line of many megabytes cannot overflow them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "core/line_scan.h"

namespace core::pane {

// Advances of characters from U+0080 on, each measured the first time it is
// needed (a font's glyphs are dear to load under some systems, and a reply uses
// few of the characters around the ones it has), kept in pages of 256.
class WideWidths {
  public:
    // The advance of code point c, at least 1.
    using Measure = std::function<int(char32_t c)>;
    explicit WideWidths(Measure measure) : measure_(std::move(measure)) {}
    int of(char32_t c) const {
        const int w = page(c >> 8)[c & 0xFF];
        return w ? w : measure(c);
    }
    // The advances of code points page * 256 .. page * 256 + 255; 0 for one not
    // measured yet (of() measures it).
    const int* page(std::size_t page) const {
        if (page < pages_.size() && pages_[page]) return pages_[page]->data();
        return newPage(page);
    }
    // The advances of the whole Basic Multilingual Plane in one table,
    // core::planeUnmeasured for a character not measured yet or as wide as
    // that: one load a character for the quick passes over a line. Entry 0
    // holds 0, for the 32-byte pass's padding (an ASCII byte is never looked
    // up in it). Made the first time it is asked for.
    const std::uint16_t* plane() const;
    // The table if made already, else null: a reply of ASCII lines never needs
    // its 128 KiB.
    const std::uint16_t* madePlane() const { return plane_.get(); }

  private:
    const int* newPage(std::size_t page) const;
    int measure(char32_t c) const;
    Measure measure_;
    mutable std::vector<std::unique_ptr<std::array<int, 256>>> pages_;
    mutable std::unique_ptr<std::uint16_t[]> plane_;
};

struct Metrics {
    std::array<int, 256> widths{}; // advance of each byte value (NUL: the placeholder's)
    int tabWidth = 56;             // tab stops every eight average characters
    int lineHeight = 16;
    int averageWidth = 7;
    std::shared_ptr<const WideWidths> wide; // null: every wide character averageWidth
    // The advances of two ASCII bytes summed, at first | second << 7, so that a
    // run is measured two bytes a load. Made from widths by tabulate(), which
    // is called again after they change; null (or an advance over 32767): one
    // byte at a time, to the same width.
    std::shared_ptr<const std::uint16_t[]> pairs;
    // The ASCII advances in rows for the 32-byte pass (core::scanLine); null
    // when one does not fit a byte. Made by tabulate() too.
    std::shared_ptr<const core::AsciiRows> rows;
    void tabulate();

    long long advance(unsigned char c, long long x) const {
        return c == '\t' ? tabWidth - x % tabWidth : widths[c];
    }
    // A character of a UTF-8 line; ASCII takes the byte table's advance.
    long long advance(char32_t c, long long x) const {
        if (c < 0x80) return advance(static_cast<unsigned char>(c), x);
        return wide ? wide->of(c) : averageWidth;
    }
};

long long lineWidth(const Metrics& m, std::string_view line, bool utf8 = false);
// A line as it arrives, in one pass over its bytes: whether it shows as UTF-8
// (as core::showsAsUtf8 judges it) and its width shown so.
struct LineShape {
    bool utf8 = false;
    long long width = 0;
};
LineShape shapeLine(const Metrics& m, std::string_view line);
// Left edge of byte `column` (the line's width for columns past its end).
long long columnX(const Metrics& m, std::string_view line, std::size_t column, bool utf8 = false);
// The column boundary nearest to x (between characters in a UTF-8 line).
std::size_t columnAt(const Metrics& m, std::string_view line, long long x, bool utf8 = false);

// The bytes [begin, end) that reach into [left, right); x is begin's left edge.
// In a UTF-8 line both ends are character boundaries.
struct Slice {
    std::size_t begin = 0;
    std::size_t end = 0;
    long long x = 0;
};
Slice visibleSlice(const Metrics& m, std::string_view line, long long left, long long right,
                   bool utf8 = false);

} // namespace core::pane
