/*
 * Shows a growing list of text lines in a window of its own that answers the messages of a
 * read-only edit control. Messages reach proc, which finds the Impl through the window's user data
 * and runs handle inside guarded. Appending touches only the line store, the widest width and the
 * caret, then marks the window for repaint; paint later settles the first visible line, the scroll
 * bars and the caret before it draws. Between paints top can therefore lag behind the lines, which
 * is why onKey and scrollBy call applyFollow before moving relative to it. Lines may be appended
 * before Create; they are drawn once a window exists.
 */
#include "MemoView.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

#include "Dispatch.h"
#include "MemoViewLayout.h"
#include "MemoViewText.h"
#include "core/text.h"

namespace ui {
namespace {

using memo::Pos;

constexpr UINT_PTR autoScrollTimer = 1;
constexpr UINT autoScrollMs = 50;
// While a long stream keeps the queue busy, the screen still catches up this often.
constexpr DWORD catchUpMs = 100;
constexpr int leftMargin = 2;
#ifdef WM_MOUSEHWHEEL
constexpr UINT mouseHWheel = WM_MOUSEHWHEEL;
#else
constexpr UINT mouseHWheel = 0x020E; // Vista and later; absent from XP-level headers
#endif

class ScreenDC {
  public:
    ScreenDC() : dc_(GetDC(nullptr)) {}
    ~ScreenDC() {
        if (dc_) ReleaseDC(nullptr, dc_);
    }
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;
    HDC get() const { return dc_; }

  private:
    HDC dc_;
};

// Selects an object into a DC for one scope and puts the previous one back. The DC must outlive
// it, so declare it after the object that owns the DC.
class Selected {
  public:
    Selected(HDC dc, HGDIOBJ object) : dc_(dc), old_(dc ? SelectObject(dc, object) : nullptr) {}
    ~Selected() {
        if (old_) SelectObject(dc_, old_);
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

  private:
    HDC dc_;
    HGDIOBJ old_;
};

class Painting {
  public:
    explicit Painting(HWND hwnd) : hwnd_(hwnd), dc_(BeginPaint(hwnd, &ps_)) {}
    ~Painting() { EndPaint(hwnd_, &ps_); }
    Painting(const Painting&) = delete;
    Painting& operator=(const Painting&) = delete;
    HDC dc() const { return dc_; }
    const RECT& area() const { return ps_.rcPaint; }

  private:
    HWND hwnd_;
    // Must stay declared before dc_: members are initialised in this order, and clearing ps_ after
    // BeginPaint had filled it would lose the paint area and the data EndPaint needs.
    PAINTSTRUCT ps_{};
    HDC dc_;
};

// Reads the sizes all layout rests on. Without a usable DC or without character widths, every byte
// falls back to the average width. The lower limit of 1 on measured values matters because row and
// column arithmetic divides by the line height and the average width.
memo::Metrics measure(HFONT font) {
    memo::Metrics m;
    ScreenDC screen;
    const HDC dc = screen.get();
    // Declared after screen, so it is destroyed first and the font leaves the DC before the DC is
    // released.
    Selected keep(dc, font);
    TEXTMETRICA tm{};
    if (dc && GetTextMetricsA(dc, &tm)) {
        m.lineHeight = std::max<int>(1, tm.tmHeight);
        m.averageWidth = std::max<int>(1, tm.tmAveCharWidth);
    }
    m.tabWidth = 8 * m.averageWidth;
    INT widths[256];
    const bool known = dc && GetCharWidth32A(dc, 0, 255, widths);
    for (int c = 0; c < 256; ++c)
        m.widths[c] = known ? std::max(1, widths[c]) : m.averageWidth;
    // paintLine draws a NUL byte as the placeholder character, so byte 0 must take that
    // character's width or the caret and the text after it would drift apart.
    m.widths[0] = m.widths[static_cast<unsigned char>(core::nulPlaceholder)];
    return m;
}

// The system's caret width, held to 1 to 16 pixels; a failed query or a reported zero counts as 1.
int caretWidth() {
    DWORD width = 1;
    if (!SystemParametersInfoA(SPI_GETCARETWIDTH, 0, &width, 0) || width == 0) width = 1;
    return static_cast<int>(std::min<DWORD>(width, 16));
}

// Limits to half the int range, not all of it, so that adding or subtracting two limited values
// still fits in an int.
int clampInt(long long v) {
    return static_cast<int>(std::clamp<long long>(v, INT_MIN / 2, INT_MAX / 2));
}

bool keyDown(int key) {
    // The high bit of the key state, which makes the value negative, means the key is down.
    // GetKeyState matches the message being processed, not the keyboard at this instant.
    return GetKeyState(key) < 0;
}

// Fills a rectangle with one colour: the classic cheap opaque ExtTextOut.
void fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
    // Callers pass computed edges without checking them: text that runs past the right edge of the
    // window gives a left beyond right, and nothing is drawn.
    if (right <= left) return;
    const RECT r{left, top, right, bottom};
    SetBkColor(dc, colour);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr);
}

} // namespace

struct MemoView::Impl {
    // measure(font()) reads userFont while the object is still being built, so userFont must stay
    // declared before metrics.
    explicit Impl(MemoView& o) : owner(o), metrics(measure(font())) {}

    MemoView& owner;
    HWND hwnd = nullptr;
    core::LineStore lines;
    // Borrowed, never deleted here: whoever sets the font must keep it alive while the view uses
    // it. Null selects the stock GUI font.
    HFONT userFont = nullptr;
    COLORREF textColour = GetSysColor(COLOR_WINDOWTEXT);
    memo::Metrics metrics;
    long long widest = 0; // widest line seen, in pixels; only ever grows until Clear
    int clientWidth = 0;
    int clientHeight = 0;
    int caretPixels = caretWidth();

    std::size_t top = 0; // first visible line
    int xOffset = 0;     // pixels scrolled to the right
    Pos caret;
    Pos anchor; // the selection is [anchor, caret] in either order
    // The pixel column that vertical moves aim for, or -1 when none is remembered. It lets the
    // caret pass through a short line and return to its old column on a longer one.
    long long preferredX = -1;
    bool follow = true; // keep the last line in view as lines arrive

    // True from the first change after a paint until the next paint, so a burst of appended lines
    // calls InvalidateRect once.
    bool invalidated = false;
    DWORD lastPaint = 0;
    // The values last sent to each scroll bar; cbSize stays 0 until the first send, which syncBar
    // uses as its mark for "nothing sent yet".
    SCROLLINFO shownV{};
    SCROLLINFO shownH{};
    bool hasCaret = false;
    bool dragging = false;
    // Wheel movement not yet used up, in wheel units, kept apart for each direction.
    int wheel = 0;
    int hwheel = 0;

    std::string glyphs; // paint scratch, reused so painting allocates nothing
    std::vector<INT> advances;

    HFONT font() const {
        return userFont ? userFont : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }

    // ---- model and geometry ----
    std::size_t count() const { return lines.count(); }
    std::string_view text(std::size_t i) const {
        return i < lines.count() ? lines.line(i) : std::string_view{};
    }
    Pos endPos() const {
        const std::size_t n = count();
        return n == 0 ? Pos{} : Pos{n - 1, lines.line(n - 1).size()};
    }
    bool hasSelection() const { return caret != anchor; }
    // Counts whole rows only, and at least one even before the window has a size. With 400 pixels
    // and 13 per line this is 30; the part of a row below them is still painted.
    int rows() const { return std::max(1, clientHeight / metrics.lineHeight); }
    std::size_t maxTop() const {
        const auto r = static_cast<std::size_t>(rows());
        // The first line that puts the last one on the bottom row: 100 lines and 30 rows give 70,
        // while 20 lines give 0.
        return count() > r ? count() - r : 0;
    }
    bool atBottom() const { return top >= maxTop(); }
    // Includes room for the caret, so it can stand after the last character of the widest line and
    // still be scrolled into view.
    long long extent() const { return widest + leftMargin + caretPixels; }
    int maxX() const { return clampInt(std::max<long long>(0, extent() - clientWidth)); }
    void clampView() {
        top = std::min(top, maxTop());
        xOffset = std::clamp(xOffset, 0, maxX());
    }
    Pos clampPos(Pos p) const {
        if (count() == 0) return {};
        p.line = std::min(p.line, count() - 1);
        p.column = std::min(p.column, text(p.line).size());
        return p;
    }

    // ---- appending ----
    void append(std::string_view line) {
        // Must be read before the line is added, since adding it moves endPos. A caret resting at
        // the end travels with the output; a selection or a caret elsewhere stays on its text.
        const bool caretAtEnd = !hasSelection() && caret == endPos();
        lines.append(line);
        widest = std::max(widest, memo::lineWidth(metrics, line));
        if (caretAtEnd) caret = anchor = endPos();
        // Before Create, or after the window is gone, only the model changes.
        if (!hwnd) return;
        if (!invalidated) {
            InvalidateRect(hwnd, nullptr, FALSE);
            invalidated = true;
        }
        const DWORD now = GetTickCount();
        // The unsigned difference stays right when the tick counter wraps: 50 minus 4294967290
        // gives 56. UpdateWindow paints at once instead of waiting for the queue to empty.
        if (now - lastPaint > catchUpMs) {
            lastPaint = now; // also when hidden, so a hidden pane does not retry per line
            UpdateWindow(hwnd);
        }
    }

    void clear() {
        // Releasing the capture sends WM_CAPTURECHANGED straight away, so endDrag runs here while
        // the lines still exist. It may change follow, which is set again below.
        if (dragging && hwnd && GetCapture() == hwnd) ReleaseCapture();
        lines.clear();
        widest = 0;
        top = 0;
        xOffset = 0;
        caret = anchor = Pos{};
        preferredX = -1;
        follow = true;
        changed();
    }

    void setFont(HFONT f, COLORREF colour) {
        // Kept before metrics is replaced, as the scaling below needs both averages. A widest line
        // of 600 pixels at average 6 becomes 800 at average 8; a longest line of 90 bytes asks for
        // only 720, so 800 stands.
        const int oldAverage = metrics.averageWidth;
        userFont = f;
        textColour = colour;
        metrics = measure(font());
        // Never re-measure every line: scale the widest one seen, and no less than
        // the longest line's bytes at the new average width.
        widest = std::max(widest * metrics.averageWidth / oldAverage,
                          static_cast<long long>(lines.longestLine()) * metrics.averageWidth);
        // A caret's height is fixed when it is created, so a new line height needs a new caret.
        if (hasCaret) makeCaret();
        if (follow) top = maxTop();
        changed();
    }

    // Marks the view for repaint; scroll bars and the rest follow at WM_PAINT.
    void changed() {
        if (!hwnd) return;
        InvalidateRect(hwnd, nullptr, FALSE);
        invalidated = true;
        placeCaret();
    }

    // ---- scroll bars, at paint time only ----
    void syncBar(int bar, SCROLLINFO& shown, int max, int page, int pos) {
        // Skips the call when the bar already shows these values, so paints that change nothing do
        // not redraw it.
        if (shown.cbSize != 0 && shown.nMax == max && shown.nPage == static_cast<UINT>(page) &&
            shown.nPos == pos)
            return;
        shown.cbSize = sizeof shown;
        // SIF_DISABLENOSCROLL greys the bar out instead of hiding it when everything fits, so the
        // client area does not change size during a paint.
        shown.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        shown.nMin = 0;
        shown.nMax = max;
        shown.nPage = static_cast<UINT>(page);
        shown.nPos = pos;
        SetScrollInfo(hwnd, bar, &shown, TRUE);
    }

    void syncScrollBars() {
        const std::size_t n = std::max<std::size_t>(count(), 1);
        // A bar's range includes its maximum, hence the minus one: 100 lines give 0 to 99, and
        // with a page of 30 the thumb stops at 70, the same as maxTop. The horizontal bar agrees
        // with maxX in the same way.
        syncBar(SB_VERT, shownV, clampInt(static_cast<long long>(n) - 1), rows(),
                clampInt(static_cast<long long>(top)));
        syncBar(SB_HORZ, shownH, clampInt(extent() - 1), std::max(1, clientWidth), xOffset);
    }

    // ---- painting ----
    void paint() {
        invalidated = false;
        // The view must be settled before BeginPaint. When top moves, every row shows another
        // line, so the whole window is invalidated while that can still widen the area this paint
        // is given.
        const std::size_t before = top;
        if (follow && !dragging) top = maxTop();
        clampView();
        if (top != before) InvalidateRect(hwnd, nullptr, FALSE);
        syncScrollBars();
        placeCaret();
        {
            // A scope of its own, so that EndPaint has run before the time of this paint is noted.
            Painting p(hwnd);
            paintRows(p.dc(), p.area());
        }
        lastPaint = GetTickCount();
    }

    void paintRows(HDC dc, const RECT& area) {
        Selected keep(dc, font());
        const int h = metrics.lineHeight;
        const COLORREF window = GetSysColor(COLOR_WINDOW);
        // Turns the paint area into rows. With 13 pixels per line, an area from 20 to 40 covers
        // rows 1 to 3, and drawing starts at y 13, the top of row 1.
        const int first = std::max(0, static_cast<int>(area.top)) / h;
        const int last = std::max(0, static_cast<int>(area.bottom) - 1) / h;
        int y = first * h;
        for (int row = first; row <= last; ++row, y += h) {
            const std::size_t i = top + static_cast<std::size_t>(row);
            if (i >= count()) break;
            paintLine(dc, i, y);
        }
        // y has stopped below the last row drawn, so this clears what is left of the area. Nothing
        // else does, as WM_ERASEBKGND erases nothing.
        fill(dc, 0, y, std::max<int>(clientWidth, area.right), std::max<int>(y, area.bottom),
             window);
    }

    // The selected columns of line i, and whether its line break is selected too.
    struct LineSelection {
        std::size_t begin = 0;
        std::size_t end = 0;
        bool lineBreak = false;
    };
    LineSelection selectionOn(std::size_t i) const {
        const Pos a = std::min(caret, anchor), b = std::max(caret, anchor);
        // A line strictly inside the selection gets its full length, the first and last lines only
        // their part. The last line's break is not included, since the selection ends before it.
        if (a == b || i < a.line || i > b.line) return {};
        return {i == a.line ? a.column : 0, i == b.line ? b.column : text(i).size(), i < b.line};
    }

    void paintLine(HDC dc, std::size_t i, int y) {
        const std::string_view line = text(i);
        // The text's x coordinate that falls on the window's left edge. Unscrolled it is -2, so
        // text at x 0 is drawn at pixel 2, after the margin.
        const long long left = static_cast<long long>(xOffset) - leftMargin;
        const memo::Slice s = memo::visibleSlice(metrics, line, left, left + clientWidth);
        glyphs.assign(line.data() + s.begin, s.end - s.begin);
        advances.resize(glyphs.size());
        // Each advance is worked out from the running x, because a tab's width depends on where it
        // starts. Handing these advances to ExtTextOut puts the glyphs where the metrics expect
        // them.
        long long x = s.x;
        for (std::size_t k = 0; k < glyphs.size(); ++k) {
            const auto c = static_cast<unsigned char>(glyphs[k]);
            advances[k] = static_cast<INT>(metrics.advance(c, x));
            x += advances[k];
            if (c == '\0')
                glyphs[k] = core::nulPlaceholder;
            else if (c == '\t')
                glyphs[k] = ' ';
        }
        const int h = metrics.lineHeight;
        const COLORREF window = GetSysColor(COLOR_WINDOW);
        const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
        int cx = static_cast<int>(s.x - left);
        fill(dc, 0, y, cx, y + h, window);

        const LineSelection sel = selectionOn(i);
        // Splits the slice into text before, inside and after the selection. A slice of 10 to 50
        // with 20 to 30 selected is cut at 10, 20, 30 and 50. With nothing selected the first
        // three cuts are all 10, so the last run draws everything.
        const std::size_t cuts[4] = {s.begin, std::clamp(sel.begin, s.begin, s.end),
                                     std::clamp(sel.end, s.begin, s.end), s.end};
        for (int run = 0; run < 3; ++run) {
            const std::size_t from = cuts[run] - s.begin, to = cuts[run + 1] - s.begin;
            if (to <= from) continue;
            int width = 0;
            for (std::size_t k = from; k < to; ++k)
                width += advances[k];
            const bool selected = run == 1;
            SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : textColour);
            SetBkColor(dc, selected ? highlight : window);
            const RECT r{cx, y, cx + width, y + h};
            ExtTextOutA(dc, cx, y, ETO_OPAQUE, &r, glyphs.data() + from,
                        static_cast<UINT>(to - from), advances.data() + from);
            cx += width;
        }
        // Drawn only when the slice reaches the end of the line; otherwise the break lies beyond
        // the right edge.
        if (sel.lineBreak && s.end == line.size()) {
            // A selected line break shows as one blank character, so selected empty
            // lines are visible.
            fill(dc, cx, y, cx + metrics.averageWidth, y + h, highlight);
            cx += metrics.averageWidth;
        }
        fill(dc, std::max(cx, 0), y, clientWidth, y + h, window);
    }

    // ---- caret ----
    void makeCaret() {
        // Also called while a caret exists, after a font change, so the old one goes first.
        // hasCaret must already be true, or placeCaret leaves the new caret where it is.
        DestroyCaret();
        CreateCaret(hwnd, nullptr, caretPixels, metrics.lineHeight);
        placeCaret();
        ShowCaret(hwnd);
    }

    POINT caretPoint() const {
        const long long x =
            memo::columnX(metrics, text(caret.line), caret.column) + leftMargin - xOffset;
        const long long y =
            (static_cast<long long>(caret.line) - static_cast<long long>(top)) * metrics.lineHeight;
        return {clampInt(x), clampInt(y)};
    }

    void placeCaret() {
        if (!hasCaret) return;
        const POINT p = caretPoint();
        SetCaretPos(p.x, p.y);
    }

    void scrollToCaret() {
        if (caret.line < top)
            top = caret.line;
        else if (caret.line >= top + static_cast<std::size_t>(rows()))
            top = caret.line - static_cast<std::size_t>(rows()) + 1;
        const long long x = memo::columnX(metrics, text(caret.line), caret.column);
        const long long shownLeft = x + leftMargin - xOffset;
        if (shownLeft < leftMargin || shownLeft + caretPixels > clientWidth)
            xOffset = clampInt(x + leftMargin - clientWidth * 2 / 3);
        clampView();
    }

    // ---- following the output ----
    void applyFollow() {
        if (follow && !dragging) top = maxTop();
    }
    void viewMoved() { follow = atBottom() && !hasSelection(); }
    // Without a selection this can turn following on but not off. top may be behind only because
    // lines came in since the last paint, and that must not count as having scrolled away.
    void caretMoved() {
        if (hasSelection())
            follow = false;
        else if (!follow)
            follow = atBottom();
    }

    // ---- caret movement and selection ----
    void moveCaret(Pos p, bool extend, bool vertical = false) {
        caret = clampPos(p);
        if (!extend) anchor = caret;
        // Any sideways move forgets the remembered column; the next vertical move takes a new one
        // from where the caret then is.
        if (!vertical) preferredX = -1;
        // Comes before caretMoved, which compares top with the bottom.
        scrollToCaret();
        caretMoved();
        changed();
    }

    // A line break counts as one step, so moving left from column 0 lands after the last byte of
    // the line above. At the very start the position is returned unchanged.
    Pos stepLeft(Pos p) const {
        if (p.column > 0) return {p.line, p.column - 1};
        if (p.line > 0) return {p.line - 1, text(p.line - 1).size()};
        return p;
    }
    Pos stepRight(Pos p) const {
        if (p.column < text(p.line).size()) return {p.line, p.column + 1};
        if (p.line + 1 < count()) return {p.line + 1, 0};
        return p;
    }
    // Steps back once, skips spaces, then skips the word. In "foo  bar" column 5 goes to 4, then
    // 3, then 0. Only a space separates words here; a tab belongs to the word around it.
    Pos wordLeft(Pos p) const {
        p = stepLeft(p);
        const std::string_view line = text(p.line);
        while (p.column > 0 && line[p.column - 1] == ' ')
            --p.column;
        while (p.column > 0 && line[p.column - 1] != ' ')
            --p.column;
        return p;
    }
    // Skips the rest of the word and then the spaces after it: in "foo  bar" column 1 goes to 3
    // and then 5. At the end of a line it crosses to the next one.
    Pos wordRight(Pos p) const {
        const std::string_view line = text(p.line);
        if (p.column >= line.size()) return stepRight(p);
        while (p.column < line.size() && line[p.column] != ' ')
            ++p.column;
        while (p.column < line.size() && line[p.column] == ' ')
            ++p.column;
        return p;
    }
    Pos verticalMove(long long lines) {
        // The parameter hides the member named lines, so the text is reached through text() and
        // count() here.
        if (preferredX < 0) preferredX = memo::columnX(metrics, text(caret.line), caret.column);
        const long long last = count() == 0 ? 0 : static_cast<long long>(count()) - 1;
        const auto line = static_cast<std::size_t>(
            std::clamp(static_cast<long long>(caret.line) + lines, 0LL, last));
        return {line, memo::columnAt(metrics, text(line), preferredX)};
    }

    bool onKey(WPARAM key) {
        const bool shift = keyDown(VK_SHIFT), ctrl = keyDown(VK_CONTROL);
        if (ctrl && key == 'A') {
            selectAll();
            return true;
        }
        if (ctrl && (key == 'C' || key == VK_INSERT)) {
            copy();
            return true;
        }
        // top is brought up to date first, or a key pressed while output streams in would move
        // from where the last paint left it.
        applyFollow();
        const long long page = rows();
        switch (key) {
        case VK_LEFT:
            moveCaret(ctrl ? wordLeft(caret) : stepLeft(caret), shift);
            return true;
        case VK_RIGHT:
            moveCaret(ctrl ? wordRight(caret) : stepRight(caret), shift);
            return true;
        case VK_UP:
            moveCaret(verticalMove(-1), shift, true);
            return true;
        case VK_DOWN:
            moveCaret(verticalMove(1), shift, true);
            return true;
        case VK_PRIOR:
        case VK_NEXT: {
            const long long by = key == VK_PRIOR ? -page : page;
            // Added as signed numbers and held at 0, since top is unsigned and would wrap on a
            // page up near the start. The view and the caret both move by a page, so the caret
            // tends to keep its row on screen.
            top = static_cast<std::size_t>(std::max(0LL, static_cast<long long>(top) + by));
            clampView();
            moveCaret(verticalMove(by), shift, true);
            return true;
        }
        case VK_HOME:
            moveCaret(ctrl ? Pos{} : Pos{caret.line, 0}, shift);
            return true;
        case VK_END:
            moveCaret(ctrl ? endPos() : Pos{caret.line, text(caret.line).size()}, shift);
            return true;
        default:
            // Unhandled keys go on to the default window procedure.
            return false;
        }
    }

    void selectAll() {
        anchor = Pos{};
        moveCaret(endPos(), true);
    }

    void copy() const {
        if (!hasSelection()) return;
        const std::string t =
            memo::joinedRange(lines, std::min(caret, anchor), std::max(caret, anchor));
        // The clipboard takes only movable memory, and CF_TEXT ends at a NUL, hence the extra
        // byte.
        HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, t.size() + 1);
        if (!mem) throw std::runtime_error("Not enough memory to copy the selection");
        char* p = static_cast<char*>(GlobalLock(mem));
        if (!p) {
            GlobalFree(mem);
            throw std::runtime_error("Not enough memory to copy the selection");
        }
        std::copy(t.begin(), t.end(), p);
        p[t.size()] = '\0';
        GlobalUnlock(mem);
        // Like an edit control: if another program holds the clipboard, nothing is copied.
        if (!OpenClipboard(hwnd)) {
            GlobalFree(mem);
            return;
        }
        EmptyClipboard();
        // Once this succeeds the system owns the block, so it is freed here only on failure.
        if (!SetClipboardData(CF_TEXT, mem)) GlobalFree(mem);
        CloseClipboard();
    }

    // ---- scrolling ----
    void scrollTo(long long line) {
        const auto last = static_cast<long long>(maxTop());
        top = static_cast<std::size_t>(std::clamp(line, 0LL, last));
        viewMoved();
        changed();
    }
    void scrollBy(long long lines) {
        // Line and page steps count from the bottom when the view is following. With top last
        // painted at 900 and maxTop now 970, one line up gives 969.
        applyFollow();
        scrollTo(static_cast<long long>(top) + lines);
    }
    void scrollXTo(long long x) {
        xOffset = clampInt(std::clamp<long long>(x, 0, maxX()));
        changed();
    }

    // Asks the bar itself for the thumb position, because the scroll message carries only 16 bits
    // of it and a long output has more lines than that.
    int trackPos(int bar) const {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_TRACKPOS;
        return GetScrollInfo(hwnd, bar, &si) ? si.nTrackPos : 0;
    }

    void onVScroll(int code) {
        const long long page = rows();
        switch (code) {
        case SB_LINEUP:
            scrollBy(-1);
            break;
        case SB_LINEDOWN:
            scrollBy(1);
            break;
        case SB_PAGEUP:
            scrollBy(-page);
            break;
        case SB_PAGEDOWN:
            scrollBy(page);
            break;
        case SB_TOP:
            scrollTo(0);
            break;
        case SB_BOTTOM:
            scrollTo(static_cast<long long>(maxTop()));
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            scrollTo(trackPos(SB_VERT));
            break;
        default:
            break;
        }
    }

    void onHScroll(int code) {
        const int step = metrics.averageWidth;
        // A page leaves one average character of overlap: 300 pixels with a step of 6 move 294. In
        // a very narrow window it is still one step.
        const int page = std::max(step, clientWidth - step);
        switch (code) {
        case SB_LINELEFT:
            scrollXTo(xOffset - step);
            break;
        case SB_LINERIGHT:
            scrollXTo(xOffset + step);
            break;
        case SB_PAGELEFT:
            scrollXTo(xOffset - page);
            break;
        case SB_PAGERIGHT:
            scrollXTo(xOffset + page);
            break;
        case SB_LEFT:
            scrollXTo(0);
            break;
        case SB_RIGHT:
            scrollXTo(maxX());
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            scrollXTo(trackPos(SB_HORZ));
            break;
        default:
            break;
        }
    }

    static int wheelLines() {
        UINT n = 3;
        if (!SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &n, 0)) n = 3;
        // -1 stands for the setting "one screen at a time"; onWheel turns it into rows or a
        // window's width.
        return n == WHEEL_PAGESCROLL ? -1 : static_cast<int>(std::min<UINT>(n, 1000));
    }

    // delta > 0 means up (vertical) or right (horizontal), as the wheel messages say.
    void onWheel(int delta, bool horizontal) {
        int& total = horizontal ? hwheel : wheel;
        // Fine-grained wheels send less than a full notch of 120 at a time. Three deltas of 40 add
        // up to one notch, and 200 gives one with 80 kept for later. Division rounds toward zero,
        // so the same holds for negative deltas.
        total += delta;
        const int notches = total / WHEEL_DELTA;
        total -= notches * WHEEL_DELTA;
        if (notches == 0) return;
        const int per = wheelLines();
        if (horizontal) {
            const int chars = per < 0 ? std::max(1, clientWidth / metrics.averageWidth) : per;
            scrollXTo(xOffset + static_cast<long long>(notches) * chars * metrics.averageWidth);
        } else {
            const long long lines = per < 0 ? rows() : per;
            scrollBy(-notches * lines);
        }
    }

    // ---- mouse ----
    Pos hit(POINT pt) const {
        if (count() == 0) return {};
        // Points above the window need their own case: -5 / 13 is 0 and would mean the first
        // visible row. As row -1 they give the line just above the view.
        const long long row = pt.y < 0 ? -1 : pt.y / metrics.lineHeight;
        const long long last = static_cast<long long>(count()) - 1;
        const auto line =
            static_cast<std::size_t>(std::clamp(static_cast<long long>(top) + row, 0LL, last));
        const long long x = static_cast<long long>(pt.x) - leftMargin + xOffset;
        return {line, memo::columnAt(metrics, text(line), x)};
    }

    void onButtonDown(POINT pt) {
        if (GetFocus() != hwnd) SetFocus(hwnd);
        // Tested against top as it was last painted, so the click lands on the line the user sees
        // even when more lines have come in since.
        moveCaret(hit(pt), keyDown(VK_SHIFT));
        // While this is set, paint and applyFollow leave the view where it is, so new output does
        // not pull the text from under the pointer.
        dragging = true;
        SetCapture(hwnd);
        SetTimer(hwnd, autoScrollTimer, autoScrollMs, nullptr);
    }

    void onDrag(POINT pt) {
        if (!dragging) return;
        const Pos p = clampPos(hit(pt));
        // Mouse moves inside the same character change nothing and cost no repaint.
        if (p == caret) return;
        caret = p;
        preferredX = -1;
        caretMoved();
        changed();
    }

    // While the button is held outside the window, scroll toward the pointer.
    void onAutoScroll() {
        // The timer message carries no pointer position, so it is asked for here.
        POINT pt;
        if (!dragging || !GetCursorPos(&pt) || !ScreenToClient(hwnd, &pt)) return;
        // The speed grows with the distance: at 13 pixels per line, a pointer 30 pixels above the
        // window scrolls 3 lines per tick. Going up is limited by hand because top is unsigned;
        // clampView limits the other directions.
        const int h = metrics.lineHeight;
        if (pt.y < 0)
            top -= std::min<std::size_t>(top, static_cast<std::size_t>(1 - pt.y / h));
        else if (pt.y >= clientHeight)
            top += static_cast<std::size_t>(1 + (pt.y - clientHeight) / h);
        if (pt.x < 0)
            xOffset -= metrics.averageWidth * (1 - pt.x / metrics.averageWidth);
        else if (pt.x >= clientWidth)
            xOffset += metrics.averageWidth * (1 + (pt.x - clientWidth) / metrics.averageWidth);
        clampView();
        // Follows the scroll: the pointer may be still, but other text now lies under it.
        caret = clampPos(hit(pt));
        caretMoved();
        changed();
    }

    void endDrag() {
        // Runs twice on a normal button release, first from the WM_CAPTURECHANGED that
        // ReleaseCapture sends, then from WM_LBUTTONUP itself; the second call ends here.
        if (!dragging) return;
        dragging = false;
        KillTimer(hwnd, autoScrollTimer);
        viewMoved();
    }

    void onDoubleClick(POINT pt) {
        const Pos p = hit(pt);
        const auto [begin, end] = memo::wordAt(text(p.line), p.column);
        // The caret goes to the word's end, so a Shift+arrow key afterwards extends from there.
        anchor = clampPos({p.line, begin});
        caret = clampPos({p.line, end});
        preferredX = -1;
        caretMoved();
        changed();
    }

    void contextMenu(POINT screen) const {
        if (owner.OnContextMenu) owner.OnContextMenu(screen);
    }

    // The keyboard's menu key: a point just under the caret, kept inside the window.
    void contextMenuAtCaret() const {
        POINT p = caretPoint();
        // The caret may be scrolled out of view, and the menu should still open over the pane.
        p.x = std::clamp<LONG>(p.x, 0, std::max(0, clientWidth - 1));
        p.y = std::clamp<LONG>(p.y + metrics.lineHeight, 0, std::max(0, clientHeight - 1));
        ClientToScreen(hwnd, &p);
        contextMenu(p);
    }

    // ---- the edit-control face ----
    LRESULT getText(WPARAM size, char* out) const {
        // size counts the terminating NUL, while the returned length does not.
        if (size == 0 || !out) return 0;
        const std::size_t n = memo::copyJoined(lines, out, size - 1);
        out[n] = '\0';
        return static_cast<LRESULT>(n);
    }

    LRESULT getLine(WPARAM index, char* buffer) const {
        if (!buffer || index >= count()) return 0;
        // By the EM_GETLINE convention the caller puts the buffer's capacity in its first two
        // bytes. They are read before the line overwrites them, and copied bytewise because the
        // buffer need not be aligned.
        WORD size;
        std::copy_n(buffer, sizeof size, reinterpret_cast<char*>(&size));
        return static_cast<LRESULT>(memo::copyLine(text(index), buffer, size));
    }

    LRESULT getSel(DWORD* start, DWORD* end) const {
        const auto clip = [](std::size_t v) {
            return static_cast<DWORD>(std::min<std::size_t>(v, ULONG_MAX));
        };
        const DWORD a = clip(memo::joinedOffset(lines, std::min(caret, anchor)));
        const DWORD b = clip(memo::joinedOffset(lines, std::max(caret, anchor)));
        if (start) *start = a;
        if (end) *end = b;
        // The return value has 16 bits for each end. If either is above 65535 it is -1, and
        // callers must use the pointers, either of which may be null.
        return a > 0xFFFF || b > 0xFFFF ? -1 : MAKELRESULT(a, b);
    }

    // WM_SETTEXT replaces the lines: the text split at LF, a CR before it dropped.
    void setText(const char* s) {
        clear();
        if (!s) return;
        std::string_view rest(s);
        // A final LF adds no empty line, while an empty line in the middle is kept: "a\n\nb"
        // becomes three lines and "a\n" one.
        while (!rest.empty()) {
            const std::size_t lf = rest.find('\n');
            std::string_view piece = rest.substr(0, lf);
            rest = lf == std::string_view::npos ? std::string_view{} : rest.substr(lf + 1);
            append(core::paneLine(piece));
        }
    }

    void onSize(int width, int height) {
        clientWidth = width;
        clientHeight = height;
        // A new height changes the number of rows. When following, the last line stays on the
        // bottom row; otherwise clampView pulls top back if the taller window would show empty
        // space.
        if (follow) top = maxTop();
        clampView();
        changed();
    }

    bool handle(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    static void registerClass();
};

bool MemoView::Impl::handle(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    // Means something only for messages that carry a point. The casts keep the sign, since a
    // captured mouse can be left of or above the window: 0xFFFB is -5.
    const POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    result = 0;
    switch (msg) {
    case WM_PAINT:
        paint();
        return true;
    case WM_ERASEBKGND:
        // Claims the erase without doing it. Painting fills every pixel of its area, and erasing
        // first would flicker.
        result = 1;
        return true;
    case WM_SIZE:
        onSize(LOWORD(lp), HIWORD(lp));
        return true;
    case WM_VSCROLL:
        onVScroll(LOWORD(wp));
        return true;
    case WM_HSCROLL:
        onHScroll(LOWORD(wp));
        return true;
    case WM_MOUSEWHEEL: {
        const int delta = static_cast<short>(HIWORD(wp));
        const bool sideways = (LOWORD(wp) & MK_SHIFT) != 0;
        // With Shift held, the wheel scrolls sideways. Turning it down gives a negative delta,
        // which is negated so that down means right.
        onWheel(sideways ? -delta : delta, sideways);
        return true;
    }
    case WM_SETFOCUS:
        hasCaret = true;
        makeCaret();
        return true;
    case WM_KILLFOCUS:
        hasCaret = false;
        DestroyCaret();
        return true;
    case WM_GETDLGCODE:
        // Asks a dialog-style parent for arrow keys and characters. Tab is not asked for, so it
        // still moves to the next control.
        result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return true;
    case WM_KEYDOWN:
        return onKey(wp);
    case WM_CHAR:
        return true; // read-only: typed characters change nothing
    case WM_LBUTTONDOWN:
        onButtonDown(pt);
        return true;
    case WM_MOUSEMOVE:
        onDrag(pt);
        return true;
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd) ReleaseCapture();
        endDrag();
        return true;
    case WM_CAPTURECHANGED:
        endDrag();
        return true;
    case WM_TIMER:
        if (wp == autoScrollTimer) onAutoScroll();
        return true;
    case WM_LBUTTONDBLCLK:
        onDoubleClick(pt);
        return true;
    case WM_RBUTTONDOWN:
        if (GetFocus() != hwnd) SetFocus(hwnd);
        return true;
    // Returning true keeps this message from the default procedure, which would answer it with a
    // WM_CONTEXTMENU and open the menu a second time.
    case WM_RBUTTONUP: {
        POINT screen = pt;
        ClientToScreen(hwnd, &screen);
        contextMenu(screen);
        return true;
    }
    case WM_CONTEXTMENU:
        // Both coordinates are -1 when the keyboard asked for the menu. Otherwise the point is
        // already in screen coordinates.
        if (pt.x == -1 && pt.y == -1)
            contextMenuAtCaret();
        else
            contextMenu(pt);
        return true;
    case WM_COPY:
        copy();
        return true;
    case WM_GETTEXTLENGTH:
        result = static_cast<LRESULT>(std::min<std::size_t>(memo::joinedLength(lines), LONG_MAX));
        return true;
    case WM_GETTEXT:
        result = getText(wp, reinterpret_cast<char*>(lp));
        return true;
    case WM_SETTEXT:
        setText(reinterpret_cast<const char*>(lp));
        result = TRUE;
        return true;
    case EM_GETLINECOUNT:
        // An empty edit control reports one line, and so does this one.
        result = static_cast<LRESULT>(std::max<std::size_t>(count(), 1));
        return true;
    case EM_GETFIRSTVISIBLELINE:
        result = static_cast<LRESULT>(top);
        return true;
    case EM_GETLINE:
        result = getLine(wp, reinterpret_cast<char*>(lp));
        return true;
    case EM_GETSEL:
        result = getSel(reinterpret_cast<DWORD*>(wp), reinterpret_cast<DWORD*>(lp));
        return true;
    case WM_SETFONT:
        setFont(reinterpret_cast<HFONT>(wp), textColour);
        return true;
    case WM_GETFONT:
        result = reinterpret_cast<LRESULT>(userFont);
        return true;
    default:
        return false;
    }
}

LRESULT CALLBACK MemoView::Impl::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The first message that carries the pointer given to CreateWindowExA. Storing it here lets
    // all later messages, even those sent during creation, find their Impl.
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
        auto* impl = static_cast<Impl*>(cs->lpCreateParams);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl));
        impl->hwnd = hwnd;
    }
    auto* impl = reinterpret_cast<Impl*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // The last message a window gets, also when its parent destroys it. Clearing hwnd leaves the
    // Impl usable as a plain model and stops the destructor from destroying the window again.
    if (msg == WM_NCDESTROY && impl) {
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        impl->hwnd = nullptr;
        impl->hasCaret = false;
        impl = nullptr;
    }
    if (!impl) return DefWindowProcA(hwnd, msg, wp, lp);
    LRESULT result = 0;
    bool handled = false;
    // If the handler throws, handled stays false and the message gets the default treatment after
    // the error is reported.
    guarded([&] {
        if (msg == mouseHWheel) {
            impl->onWheel(static_cast<short>(HIWORD(wp)), true);
            handled = true;
        } else {
            handled = impl->handle(msg, wp, lp, result);
        }
    });
    return handled ? result : DefWindowProcA(hwnd, msg, wp, lp);
}

void MemoView::Impl::registerClass() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // Without this style Windows sends no WM_LBUTTONDBLCLK, and double clicks would not select
    // words.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_IBEAM));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = MemoView::ClassName;
    if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw std::runtime_error("Cannot register the TMemo window class");
    registered = true;
}

MemoView::MemoView() : impl_(std::make_unique<Impl>(*this)) {}

MemoView::~MemoView() {
    // Done while impl_ is still alive, because destroying the window sends messages that proc
    // hands to it.
    if (impl_->hwnd) DestroyWindow(impl_->hwnd);
}

HWND MemoView::Create(HWND parent, int id, const RECT& bounds, DWORD extraStyle) {
    Impl::registerClass();
    // The two ES_ bits have no effect on this class; they are there for programs that read the
    // window's style.
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL |
                        ES_MULTILINE | ES_READONLY | extraStyle;
    HWND hwnd = CreateWindowExA(0, ClassName, "", style, bounds.left, bounds.top,
                                bounds.right - bounds.left, bounds.bottom - bounds.top, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                GetModuleHandleA(nullptr), impl_.get());
    if (!hwnd) throw std::runtime_error("Cannot create the output pane window");
    // Sets the size explicitly, so the rows and limits are right on return whatever messages
    // creation sent.
    RECT client{};
    GetClientRect(hwnd, &client);
    impl_->onSize(client.right, client.bottom);
    return hwnd;
}

HWND MemoView::Handle() const {
    return impl_->hwnd;
}

const core::LineStore& MemoView::Lines() const {
    return impl_->lines;
}

void MemoView::Append(std::string_view line) {
    impl_->append(line);
}

void MemoView::Clear() {
    impl_->clear();
}

void MemoView::SetFont(HFONT font, COLORREF textColor) {
    impl_->setFont(font, textColor);
}

} // namespace ui
