#include "core/line_splitter.h"

#include <algorithm>
#include <utility>

#include "core/byte_scan.h"

namespace core {

namespace {

constexpr std::size_t unlimited = static_cast<std::size_t>(-1);

} // namespace

LineSplitter::LineSplitter(std::string separator, std::size_t maxLineLength)
    : maxLineLength_(maxLineLength) {
    setSeparator(std::move(separator));
}

void LineSplitter::setSeparator(std::string separator) {
    separator_ = std::move(separator);
    // failure_[i]: length of the longest proper prefix of separator_[0..i] that is also
    // its suffix, so a partial match can fall back without looking at bytes again.
    failure_.assign(separator_.size(), 0);
    for (std::size_t i = 1, k = 0; i < separator_.size(); ++i) {
        while (k > 0 && separator_[i] != separator_[k])
            k = failure_[k - 1];
        if (separator_[i] == separator_[k]) ++k;
        failure_[i] = k;
    }
    // Bytes already pending may end with the start of the new separator.
    matched_ = 0;
    if (separator_.size() > 1) {
        const std::size_t window = separator_.size() - 1;
        const std::size_t from = pending_.size() > window ? pending_.size() - window : 0;
        for (std::size_t i = from; i < pending_.size(); ++i)
            matched_ = step(matched_, pending_[i]);
    }
}

void LineSplitter::setMaxLineLength(std::size_t maxLineLength) {
    maxLineLength_ = maxLineLength;
}

std::size_t LineSplitter::step(std::size_t matched, char c) const {
    while (matched > 0 && separator_[matched] != c)
        matched = failure_[matched - 1];
    if (separator_[matched] == c) ++matched;
    return matched;
}

void LineSplitter::feedImpl(const char* data, std::size_t size, Sink sink, void* ctx) {
    try {
        if (separator_.size() <= 1)
            feedSingle(data, size, sink, ctx);
        else
            feedMatching(data, size, sink, ctx);
    } catch (...) {
        // A receiver that throws drops the unfinished piece; the splitter stays usable.
        pending_.clear();
        matched_ = 0;
        throw;
    }
}

std::size_t LineSplitter::limit() const {
    return maxLineLength_ ? maxLineLength_ : unlimited;
}

// pending_ may hold too many bytes only after setMaxLineLength made the limit smaller.
void LineSplitter::cutOverlongPending(Sink sink, void* ctx) {
    std::size_t start = 0;
    while (pending_.size() - matched_ >= limit())
        take(nullptr, start, limit(), limit(), false, sink, ctx);
}

// Emits the first `count` bytes of pending_ + data[start..), then consumes `drop` bytes
// (count plus a separator). Bytes still in the chunk are delivered without a copy.
void LineSplitter::take(const char* data, std::size_t& start, std::size_t count, std::size_t drop,
                        bool eol, Sink sink, void* ctx) {
    if (pending_.empty()) {
        sink(ctx, std::string_view(data + start, count), eol);
        start += drop;
        return;
    }
    if (count <= pending_.size()) {
        sink(ctx, std::string_view(pending_.data(), count), eol);
        if (drop >= pending_.size()) {
            start += drop - pending_.size();
            pending_.clear();
        } else {
            pending_.erase(0, drop);
        }
        return;
    }
    const std::size_t fromChunk = count - pending_.size();
    pending_.append(data + start, fromChunk);
    start += fromChunk + (drop - count);
    sink(ctx, pending_, eol);
    pending_.clear();
}

// One-byte or empty separator: a scan to the next separator within the room left.
void LineSplitter::feedSingle(const char* data, std::size_t size, Sink sink, void* ctx) {
    cutOverlongPending(sink, ctx);
    std::size_t start = 0;
    while (start < size) {
        const std::size_t room = limit() - pending_.size();
        const std::size_t n = std::min(size - start, room);
        const char* hit = separator_.empty() ? nullptr : findByte(data + start, n, separator_[0]);
        if (hit) {
            const auto at = static_cast<std::size_t>(hit - data);
            const std::size_t count = pending_.size() + (at - start);
            take(data, start, count, count + 1, true, sink, ctx);
        } else if (n == room) {
            take(data, start, limit(), limit(), false, sink, ctx);
        } else {
            break;
        }
    }
    pending_.append(data + start, size - start);
}

// Longer separator: one pass with a running match, so a separator split across
// chunks is still found. Bytes that may begin a separator do not count towards the
// maximum until they turn out to be text.
void LineSplitter::feedMatching(const char* data, std::size_t size, Sink sink, void* ctx) {
    cutOverlongPending(sink, ctx);
    const std::size_t sepSize = separator_.size();
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < size) {
        if (matched_ == 0) {
            // Skip to the next possible separator start; every byte before it is text.
            const std::size_t room = limit() - (pending_.size() + (i - start));
            const std::size_t n = std::min(size - i, room);
            const char* hit = findByte(data + i, n, separator_[0]);
            if (!hit) {
                i += n;
                if (n == room) take(data, start, limit(), limit(), false, sink, ctx);
                continue;
            }
            i = static_cast<std::size_t>(hit - data);
        }
        matched_ = step(matched_, data[i]);
        ++i;
        std::size_t total = pending_.size() + (i - start);
        if (matched_ == sepSize) {
            matched_ = 0;
            take(data, start, total - sepSize, total, true, sink, ctx);
            continue;
        }
        while (total - matched_ >= limit()) {
            take(data, start, limit(), limit(), false, sink, ctx);
            total -= limit();
        }
    }
    pending_.append(data + start, size - start);
}

} // namespace core
