#pragma once
// The pane's lines as an edit control shows them to the outside: joined by
// CR LF (none after the last line), NUL bytes as the placeholder character.
#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "core/line_store.h"

namespace core::pane {

// A caret or selection end: line index and byte column within the line.
struct Pos {
    std::size_t line = 0;
    std::size_t column = 0;
    friend auto operator<=>(const Pos&, const Pos&) = default;
};

std::size_t joinedLength(const core::LineStore& lines);
// Writes the first min(max, joinedLength) characters; returns how many.
std::size_t copyJoined(const core::LineStore& lines, char* out, std::size_t max);
// Writes the text between two positions (from <= to) to out, unless out is null;
// returns its length either way.
std::size_t copyRange(const core::LineStore& lines, Pos from, Pos to, char* out);
// The same text as shown, in UTF-16, for CF_UNICODETEXT: UTF-8 lines decoded,
// the others through `ansi` (the ANSI code page's character for each byte), NUL
// as the placeholder. Writes to out unless it is null; returns the unit count.
std::size_t copyRangeUnicode(const core::LineStore& lines, Pos from, Pos to,
                             const std::array<char16_t, 256>& ansi, char16_t* out);
// Character offset of a position in the joined text.
std::size_t joinedOffset(const core::LineStore& lines, Pos p);
// Copies a line for EM_GETLINE: at most max bytes, NUL bytes as the placeholder.
std::size_t copyLine(std::string_view line, char* out, std::size_t max);

// The run of word or of blank bytes around `column` (a double-click's selection).
// Words are split only by spaces, tabs and NULs, so a host name or address is one word.
std::pair<std::size_t, std::size_t> wordAt(std::string_view line, std::size_t column);

} // namespace core::pane
