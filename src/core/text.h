#pragma once
// Small text rules of the lookups: trimming, the finger query split, the line
// put on the wire, and how a received piece becomes a pane line.
#include <string>
#include <string_view>

namespace core {

// Removes every leading and trailing byte whose code is below 33 (bytes >= 128 are kept).
std::string trimControl(std::string_view text);

struct FingerParts {
    std::string query; // the trimmed query text
    std::string user;  // trimmed text before the first '@'
    std::string host;  // trimmed text after the first '@' (later '@' signs stay)
};
// Precondition-free: with no '@' the user is the whole trimmed text and the host is empty.
FingerParts splitFingerQuery(std::string_view text);

// The one line sent to a server: the text up to its first CR, LF or NUL, then CR LF,
// so pasted text can never put a second line on the wire.
std::string wireLine(std::string_view text);

// A received piece as the pane keeps it: one trailing CR dropped, nothing else changed.
std::string_view paneLine(std::string_view piece);

// The character drawn in place of a NUL byte (the line model keeps the byte itself).
inline constexpr char nulPlaceholder = '\xB7';

} // namespace core
