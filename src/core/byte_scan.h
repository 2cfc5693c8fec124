#pragma once
// The two scans every received byte goes through: finding the line separator
// and skipping ASCII. Sixteen bytes a step where the processor has SSE2 (the
// C runtime's memchr under Wine looks at one byte at a time).
#include <cstddef>
#include <cstdint>

namespace core {

// The first byte equal to c in [p, p + n), or nullptr (as memchr).
const char* findByte(const char* p, std::size_t n, char c);
// The first byte equal to a or to b in [p, p + n), or nullptr: where a search
// without case can start (both cases of its first letter).
const char* findEitherByte(const char* p, std::size_t n, char a, char b);
// How many bytes from p on are ASCII (below 0x80), at most n.
std::size_t asciiRun(const char* p, std::size_t n);
// The same, stopping at a tab too: a run whose width is a plain sum of advances.
std::size_t asciiRunNoTab(const char* p, std::size_t n);

// The sum of the low seven bits of the first n of the 64 bytes from p (all 64
// are read): the lengths of the lines before one in its group of the line
// store, whose top bits are UTF-8 marks. n at most 64.
std::size_t lowSevenSum64(const unsigned char* p, std::size_t n);

// The UTF-8 of the n bytes from p, 16 bytes a step, for the pane's quick pass
// over a line. Without SSE2, available is false and nothing else is set.
struct Utf8Blocks {
    bool available = false;
    // Unicode's well-formed sequences (table 3-7) as far as two- and
    // three-byte ones go, and ASCII.
    bool wellFormed = false;
    // A byte 0xF0 or above (a four-byte sequence or none) or a tab: the quick
    // pass does not judge or measure such a line.
    bool unsure = false;
    // How many lead bytes (0xC0 and above) were listed.
    std::size_t leads = 0;
    // The advances of the ASCII bytes (the others count none), from pairs.
    std::uint32_t ascii = 0;
};
// leads: room for n / 2 + 17 offsets; given those of the lead bytes, in order
// (when the line is well formed: one with more leads is not). pairs: the
// advances of two ASCII bytes summed, at first | second << 7 (Metrics::pairs).
// n at most 4064 (a count per byte place).
Utf8Blocks utf8Blocks(const char* p, std::size_t n, std::uint16_t* leads,
                      const std::uint16_t* pairs);

} // namespace core
