#include "core/line_store.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace core {

std::uint32_t LineStore::position() const {
    if (blocks_.empty()) return 0;
    const auto block = static_cast<std::uint32_t>(blocks_.size() - 1);
    return (block << offsetBits) | blockEnd_.back();
}

void LineStore::push(std::uint32_t e) {
    chunks_.back()[count_ & (chunkSize - 1)] = e;
    ++count_;
}

void LineStore::append(std::string_view text, bool shownAsUtf8) {
    if (text.size() > maxLine) throw std::length_error("line too long");
    const std::uint32_t utf8 = shownAsUtf8 ? utf8Bit : 0;
    // Room for the entry first, so a failure leaves the store as it was.
    if ((count_ & (chunkSize - 1)) == 0 && chunks_.size() == count_ >> chunkBits)
        chunks_.push_back(std::unique_ptr<std::uint32_t[]>(new std::uint32_t[chunkSize]));
    if (text.size() > blockSize) {
        large_.reserve(large_.size() + 1);
        std::unique_ptr<char[]> data(new char[text.size()]); // not zeroed: filled at once
        std::memcpy(data.get(), text.data(), text.size());
        const std::uint32_t at = position();
        push(at | largeBit | utf8);
        large_.push_back({count_ - 1, text.size(), std::move(data)});
    } else {
        if (!text.empty() && (blocks_.empty() || text.size() > blockSize - blockEnd_.back())) {
            if (blocks_.size() == maxBlocks) throw std::length_error("too much text");
            blockEnd_.reserve(blocks_.size() + 1);
            blocks_.push_back(std::unique_ptr<char[]>(new char[blockSize])); // not zeroed
            blockEnd_.push_back(0);
        }
        const std::uint32_t at = position();
        if (!text.empty()) {
            std::memcpy(blocks_.back().get() + blockEnd_.back(), text.data(), text.size());
            blockEnd_.back() += static_cast<std::uint32_t>(text.size());
        }
        push(at | utf8);
    }
    textBytes_ += text.size();
    if (text.size() > longest_) longest_ = text.size();
}

std::string_view LineStore::line(std::size_t i) const {
    const std::uint32_t e = entry(i);
    if (e & largeBit) {
        const auto it =
            std::lower_bound(large_.begin(), large_.end(), i,
                             [](const LargeLine& l, std::size_t at) { return l.index < at; });
        return {it->data.get(), it->size};
    }
    const std::size_t block = (e & positionMask) >> offsetBits;
    const std::size_t begin = e & offsetMask;
    std::size_t end = begin;
    if (i + 1 < count_ && ((entry(i + 1) ^ e) & positionMask & ~offsetMask) == 0)
        end = entry(i + 1) & offsetMask;
    else if (block < blockEnd_.size())
        end = blockEnd_[block];
    if (end == begin) return {};
    return {blocks_[block].get() + begin, end - begin};
}

void LineStore::clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    blockEnd_.clear();
    blockEnd_.shrink_to_fit();
    chunks_.clear();
    chunks_.shrink_to_fit();
    large_.clear();
    large_.shrink_to_fit();
    count_ = 0;
    textBytes_ = 0;
    longest_ = 0;
}

} // namespace core
