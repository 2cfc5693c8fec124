#pragma once
// Find in the output pane: over the text as shown (a line that showsAsUtf8
// decoded, any other line through the ANSI code page, one unit a byte), compared
// in UTF-16, a match never spanning lines. Positions come back as the pane's byte
// columns, so a match is selected exactly as the user sees it.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/line_store.h"
#include "core/pane_text.h"

namespace core::find {

// UTF-16 of each byte value in the ANSI code page (the pane's code page is
// single-byte).
using CodePage = std::array<char16_t, 256>;
CodePage latin1CodePage(); // byte value = code point

// Upper case of every UTF-16 unit (65,536 entries), for matching without case.
// The program takes the system's (CharUpperBuffW); this portable one folds
// ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic, for tests and fuzzing.
using UpperTable = std::vector<char16_t>;
UpperTable simpleUpperTable();

struct Options {
    bool matchCase = false;
    bool wholeWord = false;
    bool down = true;
};

// Letters, digits and the underscore: what "whole word" may not touch.
bool isWordUnit(char16_t c);

constexpr std::size_t none = static_cast<std::size_t>(-1);

// Down: the first match that starts at or after `from`. Up: the last one that
// ends at or before `from`. Unit offsets; `none` when there is none.
// `upper` is used only without matchCase.
std::size_t findInLine(std::u16string_view line, std::u16string_view needle, std::size_t from,
                       const Options& options, const UpperTable& upper);

struct Match {
    pane::Pos begin;
    pane::Pos end;
};

// Searches lines [0, count) from `from` (a byte position: down from there to the
// end, up from there to the top); never wraps around.
std::optional<Match> findText(const LineStore& lines, std::size_t count, pane::Pos from,
                              std::u16string_view needle, const Options& options,
                              const CodePage& codePage, const UpperTable& upper);

} // namespace core::find
