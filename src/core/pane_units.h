#pragma once
// Text units over the pane's lines, as assistive technology walks them:
// characters (a whole UTF-8 sequence on a line shown as UTF-8, else a byte;
// the break between lines is one), words (runs of non-blank bytes, a line's
// start is a word's start too), lines and the whole text. Every step looks at
// one or two lines only, so walking a million-line pane costs what the walk
// covers.
#include <cstddef>
#include <optional>

#include "core/line_store.h"
#include "core/pane_text.h"

namespace core::pane {

enum class Unit { character, word, line, document };

class Units {
  public:
    explicit Units(const LineStore& lines) : lines_(lines) {}

    Pos end() const;
    // The first unit boundary after p, or none at the end of the text.
    std::optional<Pos> next(Pos p, Unit u) const;
    // The last unit boundary before p, or none at its start.
    std::optional<Pos> previous(Pos p, Unit u) const;
    // p itself when it is a boundary, else the boundary before it.
    Pos floor(Pos p, Unit u) const;
    // Moves p by `count` boundaries (back when negative) as far as the text
    // allows; returns how many it moved.
    int move(Pos& p, Unit u, int count) const;

  private:
    bool utf8(std::size_t line) const;
    bool isBoundary(Pos p, Unit u) const;
    const LineStore& lines_;
};

} // namespace core::pane
