/*
 * Steps a position through the lines by character, word, line or document. next and previous each
 * make one step, or return nothing at the text's ends; floor and move are built on them. Positions
 * compare by line, then column, and the line store is only read.
 */
#include "core/pane_units.h"

#include "core/utf8.h"

namespace core::pane {
namespace {

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\0';
}

// A word starts where a non-blank byte follows a blank one or the line's start.
bool wordStart(std::string_view line, std::size_t column) {
    // Column 0 counts even on a blank or empty line, so a word never spans two lines.
    return column == 0 || (column < line.size() && !blank(line[column]) && blank(line[column - 1]));
}

} // namespace

Pos Units::end() const {
    const std::size_t n = lines_.count();
    return n == 0 ? Pos{} : Pos{n - 1, lines_.line(n - 1).size()};
}

bool Units::utf8(std::size_t line) const {
    return showsAsUtf8(lines_.line(line));
}

bool Units::isBoundary(Pos p, Unit u) const {
    if (p == end() || p == Pos{}) return true;
    const std::string_view line = lines_.line(p.line);
    switch (u) {
    case Unit::character:
        return !utf8(p.line) || utf8CharStart(line, p.column) == p.column;
    case Unit::word:
        return wordStart(line, p.column);
    case Unit::line:
        return p.column == 0;
    case Unit::document:
        return false;
    }
    return false;
}

std::optional<Pos> Units::next(Pos p, Unit u) const {
    const Pos last = end();
    if (p >= last) return std::nullopt;
    const std::string_view line = lines_.line(p.line);
    switch (u) {
    case Unit::character:
        if (p.column < line.size())
            return Pos{p.line, utf8(p.line) ? utf8CharEnd(line, p.column) : p.column + 1};
        // p lies before the end yet at its line's end, so a further line exists.
        return Pos{p.line + 1, 0};
    case Unit::word:
        // Blanks after a word belong to it: in "ab  cd", column 0 leads to 4.
        for (std::size_t c = p.column + 1; c < line.size(); ++c)
            if (wordStart(line, c)) return Pos{p.line, c};
        return p.line == last.line ? last : Pos{p.line + 1, 0};
    case Unit::line:
        return p.line == last.line ? last : Pos{p.line + 1, 0};
    case Unit::document:
        return last;
    }
    return std::nullopt;
}

std::optional<Pos> Units::previous(Pos p, Unit u) const {
    if (p == Pos{} || lines_.count() == 0) return std::nullopt;
    if (p > end()) p = end();
    if (p.column == 0) {
        if (u == Unit::character) return Pos{p.line - 1, lines_.line(p.line - 1).size()};
        if (u == Unit::document) return Pos{};
        // The extra 1 keeps at - 1 below from wrapping when that line is empty. Line p.line - 1
        // exists, since Pos{} has already returned.
        p = {p.line - 1, lines_.line(p.line - 1).size() + 1}; // the search starts at its end
    }
    const std::string_view line = lines_.line(p.line);
    const std::size_t at = std::min(p.column, line.size() + 1);
    switch (u) {
    case Unit::character:
        return Pos{p.line, utf8(p.line) ? utf8CharStart(line, at - 1) : at - 1};
    case Unit::word:
        // Starting one byte back makes a position already on a word start go to the word before.
        for (std::size_t c = at - 1; c > 0; --c)
            if (wordStart(line, c)) return Pos{p.line, c};
        return Pos{p.line, 0};
    case Unit::line:
        return Pos{p.line, 0};
    case Unit::document:
        return Pos{};
    }
    return std::nullopt;
}

Pos Units::floor(Pos p, Unit u) const {
    // Clamping comes first because isBoundary reads the line p names.
    if (p > end()) p = end();
    if (isBoundary(p, u)) return p;
    return previous(p, u).value_or(Pos{});
}

// At most one loop runs, chosen by count's sign. The result is the signed number of steps made: -3
// with one step left returns -1, and p stays at the last position reached.
int Units::move(Pos& p, Unit u, int count) const {
    int moved = 0;
    for (; moved < count; ++moved) {
        const auto q = next(p, u);
        if (!q) break;
        p = *q;
    }
    for (; moved > count; --moved) {
        const auto q = previous(p, u);
        if (!q) break;
        p = *q;
    }
    return moved;
}

} // namespace core::pane
