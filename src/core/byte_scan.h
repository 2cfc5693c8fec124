#pragma once
// The two scans every received byte goes through: finding the line separator
// and skipping ASCII. Sixteen bytes a step where the processor has SSE2 (the
// C runtime's memchr under Wine looks at one byte at a time).
#include <cstddef>

namespace core {

// The first byte equal to c in [p, p + n), or nullptr (as memchr).
const char* findByte(const char* p, std::size_t n, char c);
// How many bytes from p on are ASCII (below 0x80), at most n.
std::size_t asciiRun(const char* p, std::size_t n);

} // namespace core
