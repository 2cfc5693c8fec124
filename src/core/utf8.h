#pragma once
// How a line's bytes are shown: a line that is valid UTF-8 and holds at least
// one multi-byte sequence is shown decoded; any other line (ASCII, Latin-1,
// broken or overlong sequences, surrogates) through the ANSI code page, byte
// for byte. The bytes themselves are never changed.
#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// Decided once per line, when it arrives.
bool showsAsUtf8(std::string_view bytes);

// The UTF-16 text of a line showsAsUtf8 accepted (anything else decodes to
// U+FFFD per broken sequence, so a caller's slip shows rather than crashes).
std::u16string utf8ToUtf16(std::string_view bytes);

// The character at `at` and, in `end`, the offset just past it; a byte that
// starts no well-formed sequence is U+FFFD, one byte long.
char32_t utf8Decode(std::string_view bytes, std::size_t at, std::size_t& end);

// The offset of the first byte of the character that holds byte `at` (`at`
// itself when it starts one or lies past the end), in valid UTF-8.
std::size_t utf8CharStart(std::string_view bytes, std::size_t at);
// The offset just past the character that starts at `at`.
std::size_t utf8CharEnd(std::string_view bytes, std::size_t at);

// UTF-16 code units of the first `bytes` bytes (a character cut by the end
// counts whole), and the byte offset of the character holding unit `unit`.
std::size_t utf16Units(std::string_view text, std::size_t bytes);
std::size_t utf8OffsetOfUnit(std::string_view text, std::size_t unit);

} // namespace core
