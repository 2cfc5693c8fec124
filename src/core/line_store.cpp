#include "core/line_store.h"

#include <cstring>
#include <stdexcept>

#include "core/utf8.h"

namespace core {

void LineStore::append(std::string_view text) {
    if (text.size() > maxLine) throw std::length_error("line too long");
    const char* data = nullptr;
    if (text.size() > blockSize) {
        // A block of its own; the current block stays open for the following lines.
        std::unique_ptr<char[]> block(new char[text.size()]); // not zeroed: filled at once
        std::memcpy(block.get(), text.data(), text.size());
        data = block.get();
        blocks_.insert(blocks_.end() - (blocks_.empty() ? 0 : 1), std::move(block));
    } else if (!text.empty()) {
        if (text.size() > blockSize - blockUsed_) {
            blocks_.push_back(std::unique_ptr<char[]>(new char[blockSize])); // not zeroed
            blockUsed_ = 0;
        }
        char* at = blocks_.back().get() + blockUsed_;
        std::memcpy(at, text.data(), text.size());
        blockUsed_ += text.size();
        data = at;
    }
    index_.push_back({data, static_cast<std::uint32_t>(text.size()), core::showsAsUtf8(text)});
    textBytes_ += text.size();
    if (text.size() > longest_) longest_ = text.size();
}

void LineStore::clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    index_.clear();
    index_.shrink_to_fit();
    blockUsed_ = blockSize;
    textBytes_ = 0;
    longest_ = 0;
}

} // namespace core
