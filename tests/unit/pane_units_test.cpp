// Walking the pane's text by character, word, line and the whole, as a screen
// reader's range does: each boundary in turn forward, the same ones backward,
// and the ends where walking stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/line_store.h"
#include "core/pane_units.h"

namespace {

using namespace std::string_literals;
using core::pane::Pos;
using core::pane::Unit;

struct Lines : core::LineStore {
    explicit Lines(const std::vector<std::string>& lines) {
        for (const auto& l : lines)
            append(l);
    }
};

// "na\xc3\xafve" is valid UTF-8 with a two-byte character; "caf\xe9" is shown byte by byte.
const Lines store({"ab  cd", "", "na\xc3\xafve x", "caf\xe9\0z"s});

const struct {
    Unit unit;
    std::vector<Pos> boundaries; // from the start to the end, each one
} walks[] = {
    {Unit::character, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {1, 0},
                       {2, 0}, {2, 1}, {2, 2}, {2, 4}, {2, 5}, {2, 6}, {2, 7}, {2, 8},
                       {3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}}},
    {Unit::word, {{0, 0}, {0, 4}, {1, 0}, {2, 0}, {2, 7}, {3, 0}, {3, 5}, {3, 6}}},
    {Unit::line, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 6}}},
    {Unit::document, {{0, 0}, {3, 6}}},
};

TEST(PaneUnits, WalksEveryBoundaryForwardAndBackAndStopsAtTheEnds) {
    const core::pane::Units units(store);
    for (const auto& w : walks) {
        const auto& b = w.boundaries;
        for (std::size_t i = 0; i + 1 < b.size(); ++i) {
            EXPECT_EQ(units.next(b[i], w.unit), b[i + 1]) << int(w.unit) << " from " << i;
            EXPECT_EQ(units.previous(b[i + 1], w.unit), b[i]) << int(w.unit) << " from " << i + 1;
            EXPECT_EQ(units.floor(b[i], w.unit), b[i]) << int(w.unit) << " at " << i;
        }
        EXPECT_FALSE(units.next(b.back(), w.unit)) << int(w.unit);
        EXPECT_FALSE(units.previous(b.front(), w.unit)) << int(w.unit);
        Pos p{};
        EXPECT_EQ(units.move(p, w.unit, 1000), static_cast<int>(b.size()) - 1);
        EXPECT_EQ(p, b.back());
        const int back = std::min<int>(2, static_cast<int>(b.size()) - 1);
        EXPECT_EQ(units.move(p, w.unit, -back), -back);
        EXPECT_EQ(p, b[b.size() - 1 - back]);
        p = b[1]; // past the start it stops there
        EXPECT_EQ(units.move(p, w.unit, -5), -1);
        EXPECT_EQ(p, b[0]);
    }
}

TEST(PaneUnits, BetweenBoundariesStepsToTheNeighbours) {
    const core::pane::Units units(store);
    const struct {
        Pos p;
        Unit unit;
        Pos floor, next;
    } cases[] = {
        {{0, 1}, Unit::word, {0, 0}, {0, 4}},
        {{0, 3}, Unit::word, {0, 0}, {0, 4}}, // in the blanks: the word before's
        {{0, 5}, Unit::word, {0, 4}, {1, 0}},
        {{2, 3}, Unit::character, {2, 2}, {2, 4}}, // inside the two-byte character
        {{2, 3}, Unit::line, {2, 0}, {3, 0}},
        {{3, 2}, Unit::document, {0, 0}, {3, 6}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(units.floor(c.p, c.unit), c.floor) << c.p.line << ":" << c.p.column;
        EXPECT_EQ(units.next(c.p, c.unit), c.next) << c.p.line << ":" << c.p.column;
    }
    const Lines none({});
    EXPECT_FALSE(core::pane::Units(none).next({}, Unit::character));
    EXPECT_FALSE(core::pane::Units(none).previous({}, Unit::line));
}

} // namespace
