/*
 * Checks, decodes and measures UTF-8 that may be damaged. sequenceLength decides what counts as a
 * character, and the decoding, conversion and counting build on it: a byte it rejects is taken
 * alone and stands for one U+FFFD. Since they agree on this, the offsets from utf16Units and
 * utf8OffsetOfUnit fit the string that utf8ToUtf16 makes.
 */
#include "core/utf8.h"

#include "core/byte_scan.h"

namespace core {
namespace {

// The length of the well-formed sequence at `at` (Unicode's table 3-7), or 0.
std::size_t sequenceLength(std::string_view s, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(at);
    if (b0 < 0x80) return 1;
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF; // the allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        if (b0 == 0xE0) lo = 0xA0; // overlong
        if (b0 == 0xED) hi = 0x9F; // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        if (b0 == 0xF0) lo = 0x90; // overlong
        if (b0 == 0xF4) hi = 0x8F; // past U+10FFFF
    } else {
        return 0;
    }
    // Checked before any later byte is read, so a sequence cut off by the end is rejected, not
    // overrun.
    if (s.size() - at < n) return 0;
    if (byte(at + 1) < lo || byte(at + 1) > hi) return 0;
    for (std::size_t i = 2; i < n; ++i)
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    return n;
}

char32_t decodeAt(std::string_view s, std::size_t at, std::size_t n) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[at + i]); };
    if (n == 1) return byte(0);
    // The shift leaves the lead byte's payload bits: 5, 4 or 3 for n of 2, 3 or 4. E2 82 AC goes
    // 0x2, 0x82, 0x20AC.
    char32_t c = byte(0) & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i)
        c = (c << 6) | (byte(i) & 0x3F);
    return c;
}

bool continuation(std::string_view s, std::size_t i) {
    return (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
}

} // namespace

// True needs both no malformed sequence and at least one multi-byte one, so plain ASCII and empty
// input give false.
bool showsAsUtf8(std::string_view bytes) {
    // Most bytes are ASCII, in most lines all of them: skipped in runs.
    bool multiByte = false;
    std::size_t at = 0;
    const std::size_t size = bytes.size();
    while (at < size) {
        at += asciiRun(bytes.data() + at, size - at);
        if (at == size) break;
        const std::size_t n = sequenceLength(bytes, at);
        if (n == 0) return false;
        multiByte = true;
        at += n;
    }
    return multiByte;
}

std::u16string utf8ToUtf16(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = sequenceLength(bytes, at);
        if (n == 0) {
            out.push_back(u'\uFFFD');
            ++at;
            continue;
        }
        const char32_t c = decodeAt(bytes, at, n);
        if (c >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600: its top bits 0x3D give D83D, its low ten 0x200 give
            // DE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        at += n;
    }
    return out;
}

// `at` must be inside `bytes`, as it is read without a check. `end` is at least one past `at`, so
// a loop over damaged text still moves on.
char32_t utf8Decode(std::string_view bytes, std::size_t at, std::size_t& end) {
    const std::size_t n = sequenceLength(bytes, at);
    end = at + (n ? n : 1);
    return n ? decodeAt(bytes, at, n) : U'\uFFFD';
}

std::size_t utf8CharStart(std::string_view bytes, std::size_t at) {
    if (at >= bytes.size()) return at;
    // At most three continuation bytes follow a lead byte.
    std::size_t start = at;
    while (start > 0 && at - start < 3 && continuation(bytes, start))
        --start;
    // Still a continuation byte after three steps or at the front: no lead was found, so the byte
    // counts as its own start.
    return continuation(bytes, start) ? at : start;
}

std::size_t utf8CharEnd(std::string_view bytes, std::size_t at) {
    if (at >= bytes.size()) return bytes.size();
    const std::size_t n = sequenceLength(bytes, at);
    return at + (n ? n : 1);
}

std::size_t utf16Units(std::string_view text, std::size_t bytes) {
    std::size_t units = 0;
    for (std::size_t at = 0; at < bytes && at < text.size();) {
        const std::size_t end = utf8CharEnd(text, at);
        units += end - at == 4 ? 2 : 1;
        at = end;
    }
    return units;
}

std::size_t utf8OffsetOfUnit(std::string_view text, std::size_t unit) {
    std::size_t units = 0, at = 0;
    while (at < text.size()) {
        const std::size_t end = utf8CharEnd(text, at);
        const std::size_t width = end - at == 4 ? 2 : 1;
        // A unit that is the second half of a surrogate pair gives the character's start: for a
        // leading four-byte character, unit 1 gives 0.
        if (units + width > unit) return at;
        units += width;
        at = end;
    }
    return at;
}

} // namespace core
