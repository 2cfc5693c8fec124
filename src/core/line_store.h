#pragma once
// The output pane's lines: append, count, line i, clear. Text lives in large
// blocks that never move, so appending is constant time and memory stays near
// one copy of the text plus four bytes per line.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/utf8.h"

namespace core {

class LineStore {
  public:
    LineStore() = default;
    LineStore(const LineStore&) = delete;
    LineStore& operator=(const LineStore&) = delete;

    // Throws std::length_error for a line of 2 GiB or more, or when the lines
    // that share blocks pass 1 GiB (more than a 32-bit process could hold).
    void append(std::string_view text) { append(text, showsAsUtf8(text)); }
    // utf8 as core::showsAsUtf8(text) gives it, from a caller that judged the
    // line already (the pane does, measuring it in the same pass).
    void append(std::string_view text, bool utf8);
    std::size_t count() const { return count_; }
    std::string_view line(std::size_t i) const;
    // Whether line i is shown decoded as UTF-8 (core::showsAsUtf8, judged once
    // at append, never at paint).
    bool utf8(std::size_t i) const { return (entry(i) & utf8Bit) != 0; }
    void clear();
    std::size_t textBytes() const { return textBytes_; }
    std::size_t longestLine() const { return longest_; }

  private:
    // A line is one 32-bit entry: the block and offset where it starts, whether
    // it shows as UTF-8, and whether it is larger than a block and kept on its
    // own. It ends where the next entry starts, or at its block's end when that
    // entry is in another block, so no size is stored. A large line's entry
    // holds the position it was appended at, so the line before it ends there.
    static constexpr std::uint32_t utf8Bit = 1u << 31;
    static constexpr std::uint32_t largeBit = 1u << 30;
    static constexpr unsigned offsetBits = 20;
    static constexpr std::uint32_t offsetMask = (1u << offsetBits) - 1;
    static constexpr std::uint32_t positionMask = largeBit - 1;
    static constexpr std::size_t maxBlocks = std::size_t{1} << (30 - offsetBits);
    // Below 1 MiB, so that even a full block's end fits the offset bits.
    static constexpr std::size_t blockSize = (std::size_t{1} << offsetBits) - 64;
    static constexpr std::size_t maxLine = (std::size_t{1} << 31) - 1;
    // Entries in chunks that never move: no copy and no spare half as they grow.
    static constexpr unsigned chunkBits = 16;
    static constexpr std::size_t chunkSize = std::size_t{1} << chunkBits;

    struct LargeLine {
        std::size_t index;
        std::size_t size;
        std::unique_ptr<char[]> data;
    };

    std::uint32_t entry(std::size_t i) const {
        return chunks_[i >> chunkBits][i & (chunkSize - 1)];
    }
    void push(std::uint32_t entry);
    std::uint32_t position() const; // where the next line that shares a block goes

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<std::uint32_t> blockEnd_; // bytes used in each block
    std::vector<std::unique_ptr<std::uint32_t[]>> chunks_;
    std::vector<LargeLine> large_; // in line order
    std::size_t count_ = 0;
    std::size_t textBytes_ = 0;
    std::size_t longest_ = 0;
};

} // namespace core
