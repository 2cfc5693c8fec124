#pragma once
// Cuts a byte stream into pieces at a separator, with a maximum piece length.
// Used by the connection component on every received chunk, so it must stay
// linear in the bytes fed: one scan, no per-byte reallocation.
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace core {

class LineSplitter {
  public:
    // An empty separator cuts only at maxLineLength; a maxLineLength of 0 means no limit.
    explicit LineSplitter(std::string separator = "\n", std::size_t maxLineLength = 2048);

    void setSeparator(std::string separator);
    void setMaxLineLength(std::size_t maxLineLength);
    const std::string& separator() const { return separator_; }
    std::size_t maxLineLength() const { return maxLineLength_; }

    // Feeds a chunk. For each complete piece calls onPiece(std::string_view text, bool eol):
    // text without the separator and eol=true; or, when maxLineLength bytes gather with no
    // separator, those bytes with eol=false. The view is valid only during the call.
    template <class F> void feed(const char* data, std::size_t size, F&& onPiece);
    // The bytes left (if any) as a last piece with eol=false; then the splitter is empty.
    template <class F> void close(F&& onPiece);
    void reset() {
        pending_.clear();
        matched_ = 0;
    }
    std::size_t pendingSize() const { return pending_.size(); }

  private:
    std::string separator_;
    std::size_t maxLineLength_;
    std::string pending_; // bytes of an unfinished piece, at most maxLineLength_
    // (plus, for a longer separator, the start of a separator that may still complete)
    std::size_t matched_ = 0;          // separator bytes matched at the end of pending_
    std::vector<std::size_t> failure_; // separator self-overlap, for one-pass matching
    // Scans one chunk; implemented out of line with a small callback trampoline.
    using Sink = void (*)(void* ctx, std::string_view text, bool eol);
    void feedImpl(const char* data, std::size_t size, Sink sink, void* ctx);
    void feedSingle(const char* data, std::size_t size, Sink sink, void* ctx);
    void feedMatching(const char* data, std::size_t size, Sink sink, void* ctx);
    void cutOverlongPending(Sink sink, void* ctx);
    void take(const char* data, std::size_t& start, std::size_t count, std::size_t drop, bool eol,
              Sink sink, void* ctx);
    std::size_t step(std::size_t matched, char c) const;
    std::size_t limit() const;
};

// to = from, for the component's piece string on every line. The copy is moves
// of fixed size the compiler keeps inline (the last one overlapping), where
// std::string::assign calls the C runtime's memcpy, under Wine a call out of
// the program per line. A piece the same length as the last one is not resized.
// from must not lie inside to.
inline void assignPiece(std::string& to, std::string_view from) {
    const std::size_t n = from.size();
    if (to.size() != n) to.resize(n);
    char* d = to.data();
    const char* s = from.data();
    if (n >= 16) {
        std::size_t i = 0;
        for (; i + 16 <= n; i += 16)
            std::memcpy(d + i, s + i, 16);
        if (i < n) std::memcpy(d + n - 16, s + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(d, s, 8);
        std::memcpy(d + n - 8, s + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(d, s, 4);
        std::memcpy(d + n - 4, s + n - 4, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            d[i] = s[i];
    }
}

template <class F> void LineSplitter::feed(const char* data, std::size_t size, F&& onPiece) {
    using Fn = std::remove_reference_t<F>;
    feedImpl(
        data, size,
        [](void* ctx, std::string_view text, bool eol) { (*static_cast<Fn*>(ctx))(text, eol); },
        const_cast<void*>(static_cast<const void*>(std::addressof(onPiece))));
}

template <class F> void LineSplitter::close(F&& onPiece) {
    std::string rest;
    rest.swap(pending_);
    matched_ = 0;
    std::string_view left(rest);
    // The start of a longer separator may have held back more than maxLineLength bytes.
    while (maxLineLength_ != 0 && left.size() > maxLineLength_) {
        onPiece(left.substr(0, maxLineLength_), false);
        left.remove_prefix(maxLineLength_);
    }
    if (!left.empty()) onPiece(left, false);
}

} // namespace core
