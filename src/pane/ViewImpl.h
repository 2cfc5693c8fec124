#pragma once
// The output pane window's state, shared by its parts: messages and the edit
// control face (View.cpp), painting and scroll bars (Paint.cpp),
// keyboard, mouse and scrolling (Input.cpp).
#include <windows.h>

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <vector>

#include "core/pane_layout.h"
#include "core/pane_text.h"
#include "core/utf8.h"
#include "pane/Accessible.h"
#include "pane/Uia.h"
#include "pane/View.h"
#include "win/AnsiText.h"
#include "win/Window.h"

namespace ui {

namespace memo {
using namespace core::pane; // the portable layout and text rules (src/core)
constexpr int leftMargin = 2;
constexpr UINT_PTR autoScrollTimer = 1; // while a drag is held outside the window
constexpr UINT_PTR barRedrawTimer = 2;  // redraws scroll bars whose redraw was put off
inline int clampInt(long long v) {
    return static_cast<int>(std::clamp<long long>(v, INT_MIN / 2, INT_MAX / 2));
}
Metrics measure(HFONT font, HFONT fallback);
win::SharedFont fallbackFor(HFONT font);
int systemCaretWidth();
} // namespace memo

struct MemoView::Impl : win::Window, memo::UiaSource {
    using Pos = memo::Pos;

    explicit Impl(MemoView& o) : owner(o) {}

    MemoView& owner;
    core::LineStore lines;
    win::SharedFont userFont;
    COLORREF textColour = GetSysColor(COLOR_WINDOWTEXT);
    // The font is measured when first needed, not when the view is made: its
    // owner sets a font of its own before the window is created, and measuring
    // the stock GUI font's bytes makes Wine load the CJK font linked to it
    // (about 0.5 MB, kept for the process's life) for the ones it lacks.
    const memo::Metrics& metrics() const {
        if (!measured) measureFont();
        return measuredMetrics;
    }
    // Draws the characters the pane's font lacks (null: none is linked to it).
    HFONT fallback() const {
        if (!measured) measureFont();
        return fallbackFont.get();
    }
    void measureFont() const;
    mutable bool measured = false;
    mutable win::SharedFont fallbackFont;
    mutable memo::Metrics measuredMetrics;
    // Widest line seen, in pixels: grows with the lines, is rescaled (not
    // re-measured) when the font changes, and is reset by Clear.
    long long widest = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    int caretPixels = memo::systemCaretWidth();

    std::size_t top = 0; // first visible line
    int xOffset = 0;     // pixels scrolled to the right
    Pos caret;
    Pos anchor; // the selection is [anchor, caret] in either order
    long long preferredX = -1;
    bool follow = true; // keep the last line in view as lines arrive

    bool invalidated = false;
    DWORD lastPaint = 0;
    unsigned sinceClock = 0; // lines appended since the clock was last read
    SCROLLINFO shownV{};
    SCROLLINFO shownH{};
    bool hasCaret = false;
    bool dragging = false;
    int wheel = 0;
    int hwheel = 0;

    std::string glyphs;      // paint scratch, reused so painting allocates nothing
    std::wstring wideGlyphs; // the same for a line shown as UTF-8
    std::vector<std::size_t> unitOf;
    const std::array<char16_t, 256> ansi = win::ansiTable(); // each byte's character
    std::vector<INT> advances;

    // ---- model and geometry ----
    HFONT font() const {
        return userFont ? userFont.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }
    std::size_t count() const { return lines.count(); }
    std::string_view text(std::size_t i) const {
        return i < lines.count() ? lines.line(i) : std::string_view{};
    }
    bool utf8(std::size_t i) const { return i < lines.count() && lines.utf8(i); }
    long long columnX(std::size_t line, std::size_t column) const {
        return memo::columnX(metrics(), text(line), column, utf8(line));
    }
    std::size_t columnAt(std::size_t line, long long x) const {
        return memo::columnAt(metrics(), text(line), x, utf8(line));
    }
    std::size_t lastLength = 0; // of the last line, kept by append and clear
    Pos endPos() const {
        const std::size_t n = count();
        return n == 0 ? Pos{} : Pos{n - 1, lastLength};
    }
    bool hasSelection() const { return caret != anchor; }
    int rows() const { return std::max(1, clientHeight / metrics().lineHeight); }
    std::size_t maxTop() const {
        const auto r = static_cast<std::size_t>(rows());
        return count() > r ? count() - r : 0;
    }
    bool atBottom() const { return top >= maxTop(); }
    long long extent() const { return widest + memo::leftMargin + caretPixels; }
    int maxX() const { return memo::clampInt(std::max<long long>(0, extent() - clientWidth)); }
    void clampView() {
        top = std::min(top, maxTop());
        xOffset = std::clamp(xOffset, 0, maxX());
    }
    Pos clampPos(Pos p) const {
        if (count() == 0) return {};
        p.line = std::min(p.line, count() - 1);
        p.column = std::min(p.column, text(p.line).size());
        if (utf8(p.line)) p.column = core::utf8CharStart(text(p.line), p.column);
        return p;
    }

    // ---- following the output ----
    // After the user moved the view: follow again only from the bottom.
    void viewMoved() { follow = atBottom() && !hasSelection(); }
    // After a click or drag, judged against the picture on screen.
    void caretMoved() {
        if (hasSelection())
            follow = false;
        else if (!follow)
            follow = atBottom();
    }
    void applyFollow() {
        if (follow && !dragging) top = maxTop();
    }

    // View.cpp
    void append(std::string_view line);
    void clear();
    void setFont(win::SharedFont f, COLORREF colour);
    void onSize(int width, int height);
    void changed();
    bool handle(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
    LRESULT getText(WPARAM size, char* out) const;
    LRESULT getLine(WPARAM index, char* buffer) const;
    LRESULT getSel(DWORD* start, DWORD* end) const;
    void setText(const char* s);
    HWND create(HWND parent, int id, const RECT& bounds, DWORD style);
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void Destroyed() override {
        hasCaret = false;
        uia.detach();
        access.detach();
    }

    // Accessible.cpp, Uia.cpp: what assistive technology reads
    memo::AccessibleHost access{*this};
    memo::UiaHost uia{*this};
    HWND window() const override { return handle_; }
    std::wstring caretLineShown() const override { return memo::shownText(text(caret.line)); }
    const core::LineStore& shownLines() const override { return lines; }
    Pos selectionAnchor() const override { return anchor; }
    Pos selectionCaret() const override { return caret; }
    std::size_t firstVisibleLine() const override { return top; }
    std::size_t visibleRows() const override { return static_cast<std::size_t>(rows()); }
    POINT clientPointOf(Pos p) const override;
    int rowHeight() const override { return metrics().lineHeight; }
    Pos positionAt(POINT client) const override { return hit(client); }
    void selectRange(Pos from, Pos to) override;
    void scrollLineIntoView(std::size_t line, bool toTop) override;

    // Paint.cpp
    void paint();
    void paintRows(HDC dc, const RECT& area);
    void paintLine(HDC dc, std::size_t i, int y);
    void layoutSlice(std::string_view line, const memo::Slice& s);
    void layoutWideSlice(std::string_view line, const memo::Slice& s);
    void drawWide(HDC dc, int x, int y, const RECT& r, std::size_t from, std::size_t to);
    std::vector<WORD> glyphIndices;
    void syncBar(int bar, SCROLLINFO& shown, int max, int page, int pos);
    void redrawBars();
    bool barRedrawPending = false;
    void syncScrollBars();
    void syncWhileHidden();
    void makeCaret();
    POINT caretPoint() const;
    void placeCaret();

    // Input.cpp
    void moveCaret(Pos p, bool extend, bool vertical = false);
    void scrollToCaret();
    Pos stepLeft(Pos p) const;
    Pos stepRight(Pos p) const;
    Pos wordLeft(Pos p) const;
    Pos wordRight(Pos p) const;
    Pos verticalMove(long long lines);
    bool onKey(WPARAM key);
    void selectAll();
    void copy() const;
    void scrollTo(long long line);
    void scrollBy(long long lines);
    void scrollXTo(long long x);
    void shift(std::size_t oldTop, int oldX);
    int trackPos(int bar) const;
    void onVScroll(int code);
    void onHScroll(int code);
    void onWheel(int delta, bool horizontal);
    Pos hit(POINT pt) const;
    void onButtonDown(POINT pt);
    void onDrag(POINT pt);
    void onAutoScroll();
    void endDrag();
    void onDoubleClick(POINT pt);
    void contextMenu(POINT screen) const;
    void contextMenuAtCaret() const;
};

} // namespace ui
