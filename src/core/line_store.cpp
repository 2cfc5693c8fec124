#include "core/line_store.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/byte_scan.h"

namespace core {

std::uint32_t LineStore::position() const {
    if (blocks_.empty()) return 0;
    const auto block = static_cast<std::uint32_t>(blocks_.size() - 1);
    return (block << offsetBits) | blockEnd_.back();
}

std::uint32_t* LineStore::wideGroup(std::size_t i) const {
    std::uint32_t index;
    std::memcpy(&index, groupBytes(i), sizeof index);
    return wideChunks_[index >> wideChunkBits]->entry + (index & (wideChunkGroups - 1)) * groupSize;
}

void LineStore::append(std::string_view text, bool shownAsUtf8) {
    if (text.size() > maxLine) throw std::length_error("line too long");
    const std::size_t i = count_, r = i & (groupSize - 1);
    const bool large = text.size() > blockSize;
    const bool newBlock =
        !large && !text.empty() && (blocks_.empty() || text.size() > blockSize - blockEnd_.back());
    if (newBlock && blocks_.size() == maxBlocks) throw std::length_error("too much text");

    // Room for everything first, so a failure leaves the store as it was (a
    // chunk made ahead is used by the next append).
    if ((i & (chunkLines - 1)) == 0 && chunks_.size() == i >> chunkBits)
        chunks_.push_back(std::unique_ptr<Chunk>(new Chunk)); // not zeroed: filled as lines come
    const bool wasWide = r != 0 && (head(i) & wideBit) != 0;
    const bool wide = wasWide || large || text.size() > narrowMax;
    if (wide && !wasWide && (wideGroups_ & (wideChunkGroups - 1)) == 0 &&
        wideChunks_.size() == wideGroups_ >> wideChunkBits)
        wideChunks_.push_back(std::unique_ptr<WideChunk>(new WideChunk));
    std::unique_ptr<char[]> data; // not zeroed: filled at once
    if (large) {
        large_.reserve(large_.size() + 1);
        data.reset(new char[text.size()]);
    } else if (newBlock) {
        blockEnd_.reserve(blocks_.size() + 1);
        blocks_.reserve(blocks_.size() + 1);
        data.reset(new char[blockSize]);
    }

    // Nothing throws from here on.
    const std::uint32_t at =
        newBlock ? static_cast<std::uint32_t>(blocks_.size()) << offsetBits : position();
    if (large) {
        std::memcpy(data.get(), text.data(), text.size());
        large_.push_back({i, text.size(), std::move(data)});
    } else if (!text.empty()) {
        if (newBlock) {
            blocks_.push_back(std::move(data));
            blockEnd_.push_back(0);
        }
        char* block = blocks_.back().get();
        const std::uint32_t from = blockEnd_.back();
        std::memcpy(block + from, text.data(), text.size());
        blockEnd_.back() += static_cast<std::uint32_t>(text.size());
        // The next pages made resident together, a run ahead of the text,
        // rather than one fault in the middle of every few dozen appends: a
        // fault's time in the kernel leaves the caches and branch history cold
        // for the appends after it.
        const std::uint32_t to = blockEnd_.back();
        if ((from ^ to) >= prefaultRun || newBlock) {
            const std::uint32_t start = (to + pageSize - 1) & ~(pageSize - 1);
            const std::uint32_t end = std::min<std::uint32_t>(
                static_cast<std::uint32_t>(blockSize), (to & ~(prefaultRun - 1)) + 2 * prefaultRun);
            for (std::uint32_t at = start; at < end; at += pageSize)
                static_cast<volatile char*>(block)[at] = 0;
        }
    }
    unsigned char* bytes = groupBytes(i);
    std::uint32_t& groupHead = chunk(i).head[(i & (chunkLines - 1)) >> groupBits];
    if (r == 0) {
        groupHead = at;
        std::memset(bytes, 0, groupSize); // the sum reads all of them
    }
    if (wide && !wasWide) {
        const auto index = static_cast<std::uint32_t>(wideGroups_++);
        std::uint32_t* entries = wideChunks_[index >> wideChunkBits]->entry +
                                 (index & (wideChunkGroups - 1)) * groupSize;
        for (std::size_t k = 0; k < r; ++k)
            entries[k] = (bytes[k] & narrowMax) | ((bytes[k] & narrowUtf8) ? wideUtf8 : 0);
        std::memcpy(bytes, &index, sizeof index);
        groupHead |= wideBit;
    }
    if (wide) {
        wideGroup(i)[r] = (large ? wideLarge : static_cast<std::uint32_t>(text.size())) |
                          (shownAsUtf8 ? wideUtf8 : 0);
    } else {
        bytes[r] = static_cast<unsigned char>(text.size() | (shownAsUtf8 ? narrowUtf8 : 0));
    }
    ++count_;
    if (large)
        last_ = {large_.back().data.get(), text.size()};
    else if (text.empty())
        last_ = {};
    else
        last_ = {blocks_.back().get() + blockEnd_.back() - text.size(), text.size()};
    textBytes_ += text.size();
    if (text.size() > longest_) longest_ = text.size();
}

std::string_view LineStore::largeLine(std::size_t i) const {
    const auto it =
        std::lower_bound(large_.begin(), large_.end(), i,
                         [](const LargeLine& l, std::size_t at) { return l.index < at; });
    return {it->data.get(), it->size};
}

std::string_view LineStore::line(std::size_t i) const {
    if (i + 1 == count_) return last_; // the pane asks at every append
    const std::uint32_t h = head(i);
    const std::size_t r = i & (groupSize - 1);
    std::size_t size, before = 0;
    if (!(h & wideBit)) {
        const unsigned char* bytes = groupBytes(i);
        size = bytes[r] & narrowMax;
        if (size == 0) return {};
        before = lowSevenSum64(bytes, r);
    } else {
        const std::uint32_t* entries = wideGroup(i);
        if (entries[r] & wideLarge) return largeLine(i);
        size = entries[r] & wideLength;
        if (size == 0) return {};
        for (std::size_t k = 0; k < r; ++k)
            before += entries[k] & wideLength;
    }
    std::size_t block = (h & positionMask) >> offsetBits;
    std::size_t at = (h & offsetMask) + before;
    while (at >= blockEnd_[block]) { // the group went on in the next block
        at -= blockEnd_[block];
        ++block;
    }
    return {blocks_[block].get() + at, size};
}

bool LineStore::utf8(std::size_t i) const {
    const std::size_t r = i & (groupSize - 1);
    if (head(i) & wideBit) return (wideGroup(i)[r] & wideUtf8) != 0;
    return (groupBytes(i)[r] & narrowUtf8) != 0;
}

void LineStore::clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    blockEnd_.clear();
    blockEnd_.shrink_to_fit();
    chunks_.clear();
    chunks_.shrink_to_fit();
    wideChunks_.clear();
    wideChunks_.shrink_to_fit();
    wideGroups_ = 0;
    large_.clear();
    large_.shrink_to_fit();
    count_ = 0;
    last_ = {};
    textBytes_ = 0;
    longest_ = 0;
}

} // namespace core
