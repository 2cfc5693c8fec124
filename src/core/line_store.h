#pragma once
// The output pane's lines: append, count, line i, clear. Text lives in large
// blocks that never move, so appending is constant time and memory stays near
// one copy of the text plus a small index entry per line.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace core {

class LineStore {
  public:
    LineStore() = default;
    LineStore(const LineStore&) = delete;
    LineStore& operator=(const LineStore&) = delete;

    void append(std::string_view text);
    std::size_t count() const { return index_.size(); }
    std::string_view line(std::size_t i) const { return {index_[i].data, index_[i].size}; }
    // Whether line i is shown decoded as UTF-8 (core::showsAsUtf8, judged once
    // at append, never at paint).
    bool utf8(std::size_t i) const { return index_[i].utf8 != 0; }
    void clear();
    std::size_t textBytes() const { return textBytes_; }
    std::size_t longestLine() const { return longest_; }

  private:
    struct Entry {
        const char* data;
        std::uint32_t size : 31;
        std::uint32_t utf8 : 1; // a bit of the size, so the entry stays 8 bytes on i686
    };
    static constexpr std::size_t maxLine = (std::size_t{1} << 31) - 1;
    static constexpr std::size_t blockSize = 1 << 20;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t blockUsed_ = blockSize; // forces a new block on first append
    std::vector<Entry> index_;
    std::size_t textBytes_ = 0;
    std::size_t longest_ = 0;
};

} // namespace core
