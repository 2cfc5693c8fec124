#pragma once
// The saved output's bytes: every line followed by CR LF, the last one too,
// handed to a writer in large buffered chunks.
#include <cstddef>
#include <functional>
#include <string_view>

namespace core {

class LineStore;

// Calls write(data, size) with chunks of about chunkSize bytes; write may throw,
// which ends the encoding. Returns the total number of bytes written.
std::size_t writeSavedLines(const LineStore& lines,
                            const std::function<void(const char*, std::size_t)>& write,
                            std::size_t chunkSize = 1 << 16);

} // namespace core
