#pragma once
// Shared by the unit tests and the fuzz target: fake printer metrics, a recording
// page sink, and a byte-at-a-time splitter to compare the real one against.
#include "core/page_layout.h"
#include "core/utf8.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// Every byte has its own width (default 10), one height for all.
class FixedMetrics : public core::TextMetrics {
  public:
    explicit FixedMetrics(int width = 10, int height = 20) : height_(height), average_(width) {
        widths_.fill(width);
    }
    void setWidth(char c, int width) { widths_[static_cast<unsigned char>(c)] = width; }
    void setAverage(int average) { average_ = average; }
    int textWidth(std::string_view text) override {
        measuredBytes += text.size();
        int w = 0;
        for (char c : text)
            w += widths_[static_cast<unsigned char>(c)];
        return w;
    }
    // Every character of a UTF-8 run one average width, whatever its bytes; the
    // bytes of a cut character nothing, so only the layout keeps characters whole.
    int utf8Width(std::string_view text) override {
        int w = 0;
        for (std::size_t at = 0; at < text.size();)
            if (core::utf8Decode(text, at, at) != U'\uFFFD') w += average_;
        return w;
    }
    int charHeight() override { return height_; }
    int averageCharWidth() override { return average_; }
    std::size_t measuredBytes = 0;

  private:
    std::array<int, 256> widths_{};
    int height_;
    int average_;
};

struct TextOut {
    int page;
    int x;
    int y;
    std::string text;
    bool utf8 = false;
};

class RecordingSink : public core::PageSink {
  public:
    void newPage() override { ++pages; }
    void textOut(int x, int y, std::string_view text) override {
        outs.push_back({pages, x, y, std::string(text)});
    }
    void utf8TextOut(int x, int y, std::string_view text) override {
        outs.push_back({pages, x, y, std::string(text), true});
    }
    int pages = 0; // newPage calls so far
    std::vector<TextOut> outs;
};

struct Piece {
    std::string text;
    bool eol;
    bool operator==(const Piece&) const = default;
};

// The splitter's rules one byte at a time: a piece ends at the separator, or when
// maxLength bytes that cannot belong to a separator have gathered.
inline std::vector<Piece> referenceSplit(std::string_view input, std::string_view separator,
                                         std::size_t maxLength) {
    std::vector<Piece> pieces;
    std::string current;
    const auto partialSeparator = [&] {
        for (std::size_t k = std::min(separator.size() - 1, current.size()); k > 0; --k)
            if (std::string_view(current).substr(current.size() - k) == separator.substr(0, k))
                return k;
        return std::size_t{0};
    };
    for (char c : input) {
        current += c;
        if (!separator.empty() && std::string_view(current).ends_with(separator)) {
            pieces.push_back({current.substr(0, current.size() - separator.size()), true});
            current.clear();
            continue;
        }
        const std::size_t partial = separator.empty() ? 0 : partialSeparator();
        while (maxLength != 0 && current.size() - partial >= maxLength) {
            pieces.push_back({current.substr(0, maxLength), false});
            current.erase(0, maxLength);
        }
    }
    // Bytes held back as a possible separator start may add up to more than maxLength.
    for (; maxLength != 0 && current.size() > maxLength; current.erase(0, maxLength))
        pieces.push_back({current.substr(0, maxLength), false});
    if (!current.empty()) pieces.push_back({current, false});
    return pieces;
}

} // namespace testing_support
