#pragma once
// The pane's pass over a line on processors with AVX2: 32 bytes a step, the
// ASCII advances looked up in registers, UTF-8 checked against the bytes one
// and two places on, and each character's code point decoded in the same
// step; then one loop adds the characters' advances. Elsewhere (no AVX2, a
// font with an ASCII advance over 255, a line shorter than a step or longer
// than a piece) the 16-byte pass of byte_scan does the work.
#include <array>
#include <cstddef>
#include <cstdint>

namespace core {

// The ASCII advances as the pass looks them up: eight rows of sixteen, each
// row the advances of its sixteen bytes xor those of the row before (a byte
// value past its own row finds no entry, so the rows up to its own xor to its
// advance). Empty (ok false) when an advance does not fit a byte.
struct AsciiRows {
    bool ok = false;
    alignas(32) std::array<std::uint8_t, 256> rows{}; // each row twice, for both halves of a step
    // The byte values the pass compares with, 32 of each, made at run time
    // with the rows: a 32-bit build has eight vector registers, and a
    // constant the compiler knows it rebuilds at every use (three
    // instructions) or copies to the stack, where one in memory it cannot see
    // into is an operand of the instruction that uses it.
    alignas(32) std::array<std::array<std::uint8_t, 32>, 16> splat{};
};
AsciiRows makeAsciiRows(const int* widths);

enum class LineKind {
    ascii,   // every byte below 0x80
    utf8,    // Unicode's sequences of two and three bytes, and ASCII
    notUtf8, // shown through the code page (the width is the caller's)
    unsure,  // a tab, a byte from 0xF0 on, or a character not measured yet
};

// The shortest and longest line the pass takes (a shorter one is read in
// fewer than 32 bytes a step).
constexpr std::size_t lineScanMin = 32;
constexpr std::size_t lineScanLimit = 2048;
// In a plane's entry: the character is not measured yet (every advance it
// holds is below this).
constexpr std::uint16_t planeUnmeasured = 0x8000;

namespace detail {
extern bool lineScanOn; // AVX2 there, and not turned off by a test
}
// Whether the processor and the system keep AVX2's registers (asked at start).
inline bool lineScanAvailable() {
    return detail::lineScanOn;
}
// The kind of a line of lineScanMin to lineScanLimit bytes and, for ASCII and
// UTF-8, its width: the ASCII advances from rows, those of the other
// characters from plane (the Basic Multilingual Plane's advances, with
// planeUnmeasured's bit set for one not measured yet, entry 0 zero), or
// averageWidth each without one.
LineKind scanLine(const char* p, std::size_t n, const AsciiRows& rows, const std::uint16_t* plane,
                  std::uint32_t averageWidth, std::uint32_t& width);

// Tests: run the 16-byte pass as on a processor without AVX2 (false), or as
// the processor allows (true).
void useLineScan(bool use);

} // namespace core
