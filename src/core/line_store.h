#pragma once
// The output pane's lines: append, count, line i, clear. Text lives in large
// blocks that never move, so appending is constant time and memory stays near
// one copy of the text plus a little over a byte per line.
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
    // A failure leaves the store as it was.
    void append(std::string_view text) { append(text, showsAsUtf8(text)); }
    // utf8 as core::showsAsUtf8(text) gives it, from a caller that judged the
    // line already (the pane does, measuring it in the same pass).
    void append(std::string_view text, bool utf8);
    std::size_t count() const { return count_; }
    std::string_view line(std::size_t i) const;
    // Whether line i is shown decoded as UTF-8 (core::showsAsUtf8, judged once
    // at append, never at paint).
    bool utf8(std::size_t i) const;
    void clear();
    std::size_t textBytes() const { return textBytes_; }
    std::size_t longestLine() const { return longest_; }

  private:
    // Lines go in groups of 64. A group has one 32-bit head: the block and
    // offset where its first line starts, and whether it is wide. A narrow
    // group keeps one byte a line: its length (below 128) and whether it shows
    // as UTF-8. A line starts where the lines before it in its group end, so
    // line i costs a sum of at most 63 lengths (four SSE2 steps) and no offset
    // is stored: 1.06 bytes a line. A group with a longer line, or one larger
    // than a block (kept on its own), is wide: 32 bits a line in a table
    // apart, its index in the bytes. Lines fill blocks in order and a block
    // ends where its last line does, so counting on past a block's end lands
    // in the next one.
    static constexpr unsigned groupBits = 6;
    static constexpr std::size_t groupSize = std::size_t{1} << groupBits;
    static constexpr std::uint32_t wideBit = 1u << 31; // in a head
    static constexpr unsigned offsetBits = 20;
    static constexpr std::uint32_t offsetMask = (1u << offsetBits) - 1;
    static constexpr std::uint32_t positionMask = (1u << 30) - 1;
    static constexpr std::size_t maxBlocks = std::size_t{1} << (30 - offsetBits);
    // Below 1 MiB, so that even a full block's end fits the offset bits.
    static constexpr std::size_t blockSize = (std::size_t{1} << offsetBits) - 64;
    static constexpr std::size_t maxLine = (std::size_t{1} << 31) - 1;
    static constexpr std::uint32_t pageSize = 4096;
    static constexpr std::uint32_t prefaultRun = 32 * 1024; // made resident ahead at a time
    static constexpr unsigned char narrowUtf8 = 0x80;       // in a narrow byte
    static constexpr std::size_t narrowMax = 0x7f;
    static constexpr std::uint32_t wideUtf8 = 1u << 31;  // in a wide entry
    static constexpr std::uint32_t wideLarge = 1u << 30; // kept on its own
    static constexpr std::uint32_t wideLength = (1u << 30) - 1;
    // Index in chunks that never move: no copy and no spare half as they grow.
    static constexpr unsigned chunkBits = 16; // lines a chunk
    static constexpr std::size_t chunkLines = std::size_t{1} << chunkBits;
    static constexpr std::size_t chunkGroups = chunkLines >> groupBits;
    static constexpr unsigned wideChunkBits = 6; // wide groups a chunk
    static constexpr std::size_t wideChunkGroups = std::size_t{1} << wideChunkBits;

    struct Chunk {
        std::uint32_t head[chunkGroups];
        unsigned char narrow[chunkLines];
    };
    struct WideChunk {
        std::uint32_t entry[wideChunkGroups * groupSize];
    };
    struct LargeLine {
        std::size_t index;
        std::size_t size;
        std::unique_ptr<char[]> data;
    };

    Chunk& chunk(std::size_t i) const { return *chunks_[i >> chunkBits]; }
    std::uint32_t head(std::size_t i) const {
        return chunk(i).head[(i & (chunkLines - 1)) >> groupBits];
    }
    unsigned char* groupBytes(std::size_t i) const {
        return chunk(i).narrow + (i & (chunkLines - 1) & ~(groupSize - 1));
    }
    std::uint32_t* wideGroup(std::size_t i) const; // the group of line i, wide
    std::uint32_t position() const;                // where the next line that shares a block goes
    std::string_view largeLine(std::size_t i) const;

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<std::uint32_t> blockEnd_; // bytes used in each block
    std::vector<std::unique_ptr<Chunk>> chunks_;
    std::vector<std::unique_ptr<WideChunk>> wideChunks_;
    std::size_t wideGroups_ = 0;
    std::vector<LargeLine> large_; // in line order
    std::size_t count_ = 0;
    std::string_view last_; // line count_ - 1
    std::size_t textBytes_ = 0;
    std::size_t longest_ = 0;
};

} // namespace core
