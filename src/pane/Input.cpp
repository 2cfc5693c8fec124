// The output pane's keyboard, mouse and scrolling, as in a read-only edit:
// the caret and selection move, the view scrolls, nothing edits the text.
#include <cstdlib>
#include <stdexcept>

#include "pane/ViewImpl.h"
#include "win/Handles.h"

namespace ui {
namespace {

constexpr UINT autoScrollMs = 50;

bool keyDown(int key) {
    // The high bit of the SHORT means the key is down, which makes the value negative. GetKeyState
    // gives the state as of the message being handled, not of this instant.
    return GetKeyState(key) < 0;
}

// Lines per wheel notch; -1 for a page.
int wheelLines() {
    UINT n = 3;
    if (!SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &n, 0)) n = 3;
    // WHEEL_PAGESCROLL is the largest UINT, so it must be tested before the cap, which would turn
    // it into 1000 lines.
    return n == WHEEL_PAGESCROLL ? -1 : static_cast<int>(std::min<UINT>(n, 1000));
}

} // namespace

// ---- caret and selection from the keyboard ----

void MemoView::Impl::moveCaret(Pos p, bool extend, bool vertical) {
    caret = clampPos(p);
    // With extend the anchor stays put, and the selection is whatever lies between it and the
    // caret; without it the two meet and the selection is empty.
    if (!extend) anchor = caret;
    // A move that is not vertical drops the remembered column, so the next Up or Down starts from
    // the new place.
    if (!vertical) preferredX = -1;
    scrollToCaret();
    viewMoved();
    changed();
}

void MemoView::Impl::scrollToCaret() {
    const auto page = static_cast<std::size_t>(rows());
    if (caret.line < top)
        top = caret.line;
    else if (caret.line >= top + page)
        top = caret.line - page + 1;
    // Sideways the view jumps instead of creeping. Once the caret leaves the window it is put two
    // thirds across, at 400 of 600 pixels, so that typing-sized steps do not scroll each time.
    const long long x = columnX(caret.line, caret.column);
    const long long shownAt = x + memo::leftMargin - xOffset;
    if (shownAt < memo::leftMargin || shownAt + caretPixels > clientWidth)
        xOffset = memo::clampInt(x + memo::leftMargin - clientWidth * 2 / 3);
    clampView();
}

// Columns are bytes. In a UTF-8 line the byte before the caret may be the tail of a character, so
// the step goes to that character's start. From column 0 it goes to the end of the line above, and
// at the very start it stays.
MemoView::Impl::Pos MemoView::Impl::stepLeft(Pos p) const {
    if (p.column > 0)
        return {p.line,
                utf8(p.line) ? core::utf8CharStart(text(p.line), p.column - 1) : p.column - 1};
    if (p.line > 0) return {p.line - 1, text(p.line - 1).size()};
    return p;
}

MemoView::Impl::Pos MemoView::Impl::stepRight(Pos p) const {
    if (p.column < text(p.line).size())
        return {p.line, utf8(p.line) ? core::utf8CharEnd(text(p.line), p.column) : p.column + 1};
    // Written as an addition so that an empty text, where count() is 0, needs no subtraction that
    // would wrap.
    if (p.line + 1 < count()) return {p.line + 1, 0};
    return p;
}

// The first step lets the move cross into the line above from column 0. In "foo bar  " from column
// 9 it steps to 8, passes the spaces to 7 and the word to 4. Only the space separates words; in
// UTF-8 that byte never occurs inside a longer character, so walking by bytes is sound.
MemoView::Impl::Pos MemoView::Impl::wordLeft(Pos p) const {
    p = stepLeft(p);
    const std::string_view line = text(p.line);
    while (p.column > 0 && line[p.column - 1] == ' ')
        --p.column;
    while (p.column > 0 && line[p.column - 1] != ' ')
        --p.column;
    return p;
}

// Passes the rest of the word and then the spaces, landing on the next word's start: in "foo
// bar", from 0 to 5. At a line's end it moves on to the next line.
MemoView::Impl::Pos MemoView::Impl::wordRight(Pos p) const {
    const std::string_view line = text(p.line);
    if (p.column >= line.size()) return stepRight(p);
    while (p.column < line.size() && line[p.column] != ' ')
        ++p.column;
    while (p.column < line.size() && line[p.column] == ' ')
        ++p.column;
    return p;
}

// Up, down and the page keys keep to the column the caret started from.
MemoView::Impl::Pos MemoView::Impl::verticalMove(long long by) {
    // Measured in pixels, once at the start of a run of vertical moves, and negative when unset. A
    // short line on the way therefore does not pull the caret left for good.
    if (preferredX < 0) preferredX = columnX(caret.line, caret.column);
    const long long last = count() == 0 ? 0 : static_cast<long long>(count()) - 1;
    const auto line =
        static_cast<std::size_t>(std::clamp(static_cast<long long>(caret.line) + by, 0LL, last));
    return {line, columnAt(line, preferredX)};
}

bool MemoView::Impl::onKey(WPARAM key) {
    const bool shift = keyDown(VK_SHIFT), ctrl = keyDown(VK_CONTROL);
    if (ctrl && key == 'A') {
        selectAll();
        return true;
    }
    if (ctrl && (key == 'C' || key == VK_INSERT)) {
        copy();
        return true;
    }
    // The view is brought up to date before top and the caret are used as starting points.
    // Selecting all and copying, handled above, do not need it.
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
        // View and caret move by the same number of lines, so the caret keeps its row on screen.
        // The sum is held at 0 while still signed, since a negative one would become a huge
        // size_t. At either end of the text the view may stop while the caret goes on.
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
        return false;
    }
}

void MemoView::Impl::selectAll() {
    // The anchor is set first; the extending move then keeps it and takes the caret, and the view
    // with it, to the end.
    anchor = Pos{};
    moveCaret(endPos(), true);
}

void MemoView::Impl::copy() const {
    if (!hasSelection()) return;
    const Pos from = std::min(caret, anchor), to = std::max(caret, anchor);
    // Straight into the clipboard's memory: a million-line selection is not
    // worth a second copy in a 32-bit address space.
    const std::size_t size = memo::copyRange(lines, from, to, nullptr);
    // The call above with a null target only measured; the one below writes. The extra byte is the
    // terminating NUL that CF_TEXT needs.
    win::GlobalMemory mem(GlobalAlloc(GMEM_MOVEABLE, size + 1));
    {
        // The inner scope ends the lock before the block goes to the clipboard. A failed
        // allocation also shows up here, as a null pointer.
        win::GlobalLocked<char> p(mem.get());
        if (!p.get()) throw std::runtime_error("Not enough memory to copy the selection");
        memo::copyRange(lines, from, to, p.get());
        p.get()[size] = '\0';
    }
    // The text as shown, so a UTF-8 line pastes as its characters; CF_TEXT keeps
    // the bytes as received.
    const std::size_t units = memo::copyRangeUnicode(lines, from, to, ansi, nullptr);
    win::GlobalMemory wide(GlobalAlloc(GMEM_MOVEABLE, (units + 1) * sizeof(char16_t)));
    {
        win::GlobalLocked<char16_t> p(wide.get());
        if (!p.get()) throw std::runtime_error("Not enough memory to copy the selection");
        memo::copyRangeUnicode(lines, from, to, ansi, p.get());
        p.get()[units] = u'\0';
    }
    // Like an edit control: if another program holds the clipboard, nothing is copied.
    if (!OpenClipboard(handle_)) return;
    // Both blocks are complete before this point, so running out of memory leaves the clipboard's
    // old contents alone. Emptying it also makes this window the owner, which setting data
    // requires.
    EmptyClipboard();
    if (SetClipboardData(CF_TEXT, mem.get())) mem.release(); // the clipboard's now
    if (SetClipboardData(CF_UNICODETEXT, wide.get())) wide.release();
    CloseClipboard();
}

// ---- scrolling ----

void MemoView::Impl::scrollTo(long long line) {
    // The old position is kept because shift() works out from it how far the picture moves. The
    // caret stays at its place in the text.
    const std::size_t oldTop = top;
    top = static_cast<std::size_t>(std::clamp(line, 0LL, static_cast<long long>(maxTop())));
    viewMoved();
    shift(oldTop, xOffset);
}

void MemoView::Impl::scrollBy(long long by) {
    // This must come first, as it may change the top that the new position is counted from.
    applyFollow();
    scrollTo(static_cast<long long>(top) + by);
}

void MemoView::Impl::scrollXTo(long long x) {
    const int oldX = xOffset;
    xOffset = memo::clampInt(std::clamp<long long>(x, 0, maxX()));
    shift(top, oldX);
}

// A small scroll moves the picture and paints only the uncovered strip: a line
// never changes once appended, so the pixels already shown stay right.
void MemoView::Impl::shift(std::size_t oldTop, int oldX) {
    if (!handle_) return;
    // The picture moves against the view: from top 10 to 12 at 16 pixels a line, dy is -32 and the
    // picture goes up.
    const long long dy =
        (static_cast<long long>(oldTop) - static_cast<long long>(top)) * metrics().lineHeight;
    const long long dx = static_cast<long long>(oldX) - xOffset;
    if (dx == 0 && dy == 0) return;
    // Everything is repainted when a repaint is already due, when both directions moved, or when
    // the shift leaves none of the old picture in the window.
    if (invalidated || (dx != 0 && dy != 0) || std::llabs(dy) >= clientHeight ||
        std::llabs(dx) >= clientWidth) {
        changed();
        return;
    }
    ScrollWindowEx(handle_, static_cast<int>(dx), static_cast<int>(dy), nullptr, nullptr, nullptr,
                   nullptr, SW_INVALIDATE);
    // This path does not go through changed(), so the caret is put in place here.
    placeCaret();
}

// The thumb's 32-bit position; HIWORD(wParam) stops at 65,535.
int MemoView::Impl::trackPos(int bar) const {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_TRACKPOS;
    return GetScrollInfo(handle_, bar, &si) ? si.nTrackPos : 0;
}

void MemoView::Impl::onVScroll(int code) {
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

void MemoView::Impl::onHScroll(int code) {
    const int step = metrics().averageWidth;
    // A page leaves one average character of the old view in sight: 392 pixels for a width of 400
    // and a step of 8. In a very narrow window it still moves by one step.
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

// delta > 0 means up (vertical) or right (horizontal), as the wheel messages say;
// part notches add up.
void MemoView::Impl::onWheel(int delta, bool horizontal) {
    int& total = horizontal ? hwheel : wheel;
    total += delta;
    // Whole notches are taken and the remainder kept: a delta of 60 gives none, and a second 60
    // makes one notch of 120. Division rounds toward zero, so it works alike in both directions.
    const int notches = total / WHEEL_DELTA;
    total -= notches * WHEEL_DELTA;
    if (notches == 0) return;
    const int per = wheelLines();
    if (horizontal) {
        const int chars = per < 0 ? std::max(1, clientWidth / metrics().averageWidth) : per;
        scrollXTo(xOffset + static_cast<long long>(notches) * chars * metrics().averageWidth);
    } else {
        const long long by = per < 0 ? rows() : per;
        // Wheel up is positive but line numbers grow downward, hence the sign: one notch up at 3
        // lines scrolls by -3.
        scrollBy(-notches * by);
    }
}

// ---- mouse ----

MemoView::Impl::Pos MemoView::Impl::hit(POINT pt) const {
    if (count() == 0) return {};
    // Division rounds toward zero, so a point just above the window, such as -5 at 16 pixels a
    // line, would count as row 0; it is made row -1 instead.
    const long long row = pt.y < 0 ? -1 : pt.y / metrics().lineHeight;
    const long long last = static_cast<long long>(count()) - 1;
    const auto line =
        static_cast<std::size_t>(std::clamp(static_cast<long long>(top) + row, 0LL, last));
    const long long x = static_cast<long long>(pt.x) - memo::leftMargin + xOffset;
    return {line, columnAt(line, x)};
}

// Mouse positions are judged against the picture on screen, so the view is not
// brought up to date first, and a click alone does not stop the following.
void MemoView::Impl::onButtonDown(POINT pt) {
    if (GetFocus() != handle_) SetFocus(handle_);
    caret = clampPos(hit(pt));
    // A click with Shift held keeps the old anchor, so it extends the selection to the clicked
    // place.
    if (!keyDown(VK_SHIFT)) anchor = caret;
    preferredX = -1;
    caretMoved();
    changed();
    dragging = true;
    // The capture keeps mouse messages coming when the pointer leaves the window; the timer keeps
    // the scrolling going there while the pointer rests.
    SetCapture(handle_);
    SetTimer(handle_, memo::autoScrollTimer, autoScrollMs, nullptr);
}

void MemoView::Impl::onDrag(POINT pt) {
    if (!dragging) return;
    const Pos p = clampPos(hit(pt));
    if (p == caret) return;
    caret = p;
    caretMoved();
    changed();
}

// While the button is held outside the window, scroll toward the pointer.
void MemoView::Impl::onAutoScroll() {
    POINT pt;
    if (!dragging || !GetCursorPos(&pt) || !ScreenToClient(handle_, &pt)) return;
    const int h = metrics().lineHeight, w = metrics().averageWidth;
    // The farther out the pointer, the faster the scroll: 40 pixels above, at 16 a line, gives 3
    // lines per tick. The minimum keeps the unsigned top from wrapping below zero.
    if (pt.y < 0)
        top -= std::min<std::size_t>(top, static_cast<std::size_t>(1 - pt.y / h));
    else if (pt.y >= clientHeight)
        top += static_cast<std::size_t>(1 + (pt.y - clientHeight) / h);
    if (pt.x < 0)
        xOffset -= w * (1 - pt.x / w);
    else if (pt.x >= clientWidth)
        xOffset += w * (1 + (pt.x - clientWidth) / w);
    // The view is settled before hit(), which turns the pointer into a text position by way of top
    // and xOffset.
    clampView();
    caret = clampPos(hit(pt));
    caretMoved();
    changed();
}

void MemoView::Impl::endDrag() {
    // Does nothing when no drag is on, so it can be called more than once for the same drag.
    if (!dragging) return;
    dragging = false;
    KillTimer(handle_, memo::autoScrollTimer);
    // Only a drag that left a selection counts as moving the view; a plain click does not.
    if (hasSelection()) viewMoved();
}

void MemoView::Impl::onDoubleClick(POINT pt) {
    const Pos p = hit(pt);
    const auto [begin, end] = memo::wordAt(text(p.line), p.column);
    // The caret goes to the word's end and the anchor to its start, so a later move with Shift
    // extends from the start of the word.
    anchor = clampPos({p.line, begin});
    caret = clampPos({p.line, end});
    preferredX = -1;
    caretMoved();
    changed();
}

void MemoView::Impl::contextMenu(POINT screen) const {
    if (owner.OnContextMenu) owner.OnContextMenu(screen);
}

// The keyboard's menu key: a point just under the caret, kept inside the window.
void MemoView::Impl::contextMenuAtCaret() const {
    POINT p = caretPoint();
    // The inner maximum keeps the upper bound from falling below 0 when the window has no area,
    // since std::clamp needs its bounds in order.
    p.x = std::clamp<LONG>(p.x, 0, std::max(0, clientWidth - 1));
    p.y = std::clamp<LONG>(p.y + metrics().lineHeight, 0, std::max(0, clientHeight - 1));
    ClientToScreen(handle_, &p);
    contextMenu(p);
}

} // namespace ui
