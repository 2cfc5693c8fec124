#pragma once
// Cuts a byte stream into pieces at a separator, with a maximum piece length.
// Used by the connection component on every received chunk, so it must stay
// linear in the bytes fed: one scan, no per-byte reallocation.
#include <cstddef>
#include <string>
#include <string_view>

namespace core {

class LineSplitter {
public:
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
    void reset() { pending_.clear(); }
    std::size_t pendingSize() const { return pending_.size(); }

private:
    std::string separator_;
    std::size_t maxLineLength_;
    std::string pending_; // bytes of an unfinished piece, at most maxLineLength_
    // Scans one chunk; implemented out of line with a small callback trampoline.
    using Sink = void (*)(void* ctx, std::string_view text, bool eol);
    void feedImpl(const char* data, std::size_t size, Sink sink, void* ctx);
};

template <class F> void LineSplitter::feed(const char* data, std::size_t size, F&& onPiece) {
    feedImpl(data, size,
             [](void* ctx, std::string_view text, bool eol) { (*static_cast<F*>(ctx))(text, eol); },
             &onPiece);
}

template <class F> void LineSplitter::close(F&& onPiece) {
    if (!pending_.empty()) {
        std::string rest;
        rest.swap(pending_);
        onPiece(std::string_view(rest), false);
    }
}

} // namespace core
