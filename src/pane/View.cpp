// The output pane window: its life cycle, the message switch, and the face it
// shows to the outside, which is that of a read-only multi-line edit control.
// Besides WM_GETTEXT, WM_GETTEXTLENGTH and EM_GETLINECOUNT it answers
// EM_GETLINE, EM_GETSEL, EM_GETFIRSTVISIBLELINE, WM_COPY, WM_SETFONT and
// WM_GETFONT like an edit, and WM_SETTEXT replaces the lines with the text's
// lines. Unlike an edit it keeps showing the selection when it loses the focus,
// so what a menu command will copy or print stays visible.
#include "pane/View.h"

#include <stdexcept>

#include "core/text.h"
#include "pane/ViewImpl.h"

namespace ui {
namespace {

// While a long stream keeps the queue busy, the screen still catches up this often.
constexpr DWORD catchUpMs = 100;
constexpr unsigned catchUpLines = 64;
#ifdef WM_MOUSEHWHEEL
constexpr UINT mouseHWheel = WM_MOUSEHWHEEL;
#else
constexpr UINT mouseHWheel = 0x020E; // Vista and later; absent from XP-level headers
#endif

} // namespace

// Constant time: the model grows, the window is marked for repaint once, and
// the scroll bars and view follow at WM_PAINT. Run once a line of a reply, so
// the checks that need not be made per line are not: the clock is read every
// catchUpLines lines (a few hundred microseconds of appends at most).
void MemoView::Impl::append(std::string_view line) {
    const bool caretAtEnd = caret == anchor && caret == endPos();
    const memo::LineShape shape = memo::shapeLine(metrics(), line);
    lines.append(line, shape.utf8);
    lastLength = line.size();
    widest = std::max(widest, shape.width);
    if (caretAtEnd) caret = anchor = Pos{lines.count() - 1, lastLength};
    if (!handle_) return;
    uia.textChanged();
    if (!invalidated) {
        InvalidateRect(handle_, nullptr, FALSE);
        invalidated = true;
    }
    if (++sinceClock < catchUpLines) return;
    sinceClock = 0;
    const DWORD now = GetTickCount();
    if (now - lastPaint > catchUpMs) {
        lastPaint = now; // also when hidden, so a hidden pane does not retry per line
        UpdateWindow(handle_);
    }
}

void MemoView::Impl::clear() {
    if (dragging && handle_ && GetCapture() == handle_) ReleaseCapture();
    lines.clear();
    lastLength = 0;
    widest = 0;
    top = 0;
    xOffset = 0;
    caret = anchor = Pos{};
    preferredX = -1;
    follow = true;
    changed();
    uia.textChanged();
}

void MemoView::Impl::measureFont() const {
    fallbackFont = memo::fallbackFor(font());
    measuredMetrics = memo::measure(font(), fallbackFont.get());
    measured = true;
}

void MemoView::Impl::setFont(win::SharedFont f, COLORREF colour) {
    // Not measured yet: no line has been laid out, so no width is to be rescaled.
    const int oldAverage = measured ? measuredMetrics.averageWidth : 0;
    userFont = std::move(f);
    textColour = colour;
    measureFont();
    // Never re-measure every line: scale the widest one seen, and take no less than
    // the longest line's bytes at the new average width.
    const int average = measuredMetrics.averageWidth;
    widest = std::max(oldAverage ? widest * average / oldAverage : widest,
                      static_cast<long long>(lines.longestLine()) * average);
    if (hasCaret) makeCaret();
    if (follow) top = maxTop();
    changed();
    syncWhileHidden();
}

void MemoView::Impl::onSize(int width, int height) {
    clientWidth = width;
    clientHeight = height;
    if (follow) top = maxTop();
    clampView();
    changed();
    syncWhileHidden();
}

// Before the window first shows, the bars take their numbers at once, so the
// frame is drawn right the first time and the first paint need not redraw it
// (a scroll-bar redraw is dear under some themes).
void MemoView::Impl::syncWhileHidden() {
    if (handle_ && !IsWindowVisible(handle_)) syncScrollBars();
}

// Marks the whole view for repaint; scroll bars and the rest follow at WM_PAINT.
void MemoView::Impl::changed() {
    if (!handle_) return;
    InvalidateRect(handle_, nullptr, FALSE);
    invalidated = true;
    placeCaret();
    uia.selectionMaybeChanged();
}

LRESULT MemoView::Impl::getText(WPARAM size, char* out) const {
    if (size == 0 || !out) return 0;
    const std::size_t n = memo::copyJoined(lines, out, size - 1);
    out[n] = '\0';
    return static_cast<LRESULT>(n);
}

// EM_GETLINE: the buffer's first WORD gives its size; no terminator is added.
LRESULT MemoView::Impl::getLine(WPARAM index, char* buffer) const {
    if (!buffer || index >= count()) return 0;
    WORD size;
    std::copy_n(buffer, sizeof size, reinterpret_cast<char*>(&size));
    return static_cast<LRESULT>(memo::copyLine(text(index), buffer, size));
}

LRESULT MemoView::Impl::getSel(DWORD* start, DWORD* end) const {
    const auto clip = [](std::size_t v) {
        return static_cast<DWORD>(std::min<std::size_t>(v, ULONG_MAX));
    };
    const DWORD a = clip(memo::joinedOffset(lines, std::min(caret, anchor)));
    const DWORD b = clip(memo::joinedOffset(lines, std::max(caret, anchor)));
    if (start) *start = a;
    if (end) *end = b;
    return a > 0xFFFF || b > 0xFFFF ? -1 : MAKELRESULT(a, b);
}

// WM_SETTEXT replaces the lines: the text split at LF, a CR before it dropped,
// so that WM_GETTEXT gives the same text back.
void MemoView::Impl::setText(const char* s) {
    clear();
    if (!s || !*s) return;
    std::string_view rest(s);
    for (;;) {
        const std::size_t lf = rest.find('\n');
        append(core::paneLine(rest.substr(0, lf)));
        if (lf == std::string_view::npos) break;
        rest.remove_prefix(lf + 1);
    }
}

bool MemoView::Impl::handle(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    const POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    result = 0;
    switch (msg) {
    case WM_PAINT:
        paint();
        return true;
    case WM_ERASEBKGND:
        result = 1; // every pixel is painted at WM_PAINT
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
        result = DLGC_WANTARROWS | DLGC_WANTCHARS; // Tab goes on to the next control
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
        if (GetCapture() == handle_) ReleaseCapture();
        endDrag();
        return true;
    case WM_CAPTURECHANGED:
        endDrag();
        return true;
    case WM_TIMER:
        if (wp == memo::autoScrollTimer) onAutoScroll();
        if (wp == memo::barRedrawTimer) redrawBars();
        if (wp == memo::uiaEventTimer) uia.onTimer();
        return true;
    case WM_LBUTTONDBLCLK:
        onDoubleClick(pt);
        return true;
    case WM_RBUTTONDOWN:
        if (GetFocus() != handle_) SetFocus(handle_);
        return true;
    case WM_RBUTTONUP: {
        // Handled here and not passed on, so DefWindowProc sends no second
        // WM_CONTEXTMENU for the same click.
        POINT screen = pt;
        ClientToScreen(handle_, &screen);
        contextMenu(screen);
        return true;
    }
    case WM_CONTEXTMENU:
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
        // As with an edit control, the sender keeps the font and deletes it.
        setFont(win::SharedFont(reinterpret_cast<HFONT>(wp), [](HFONT) {}), textColour);
        return true;
    case WM_GETFONT:
        result = reinterpret_cast<LRESULT>(userFont.get());
        return true;
    case WM_GETOBJECT:
        return access.getObject(wp, lp, result) || uia.getObject(wp, lp, result);
    case WM_DESTROY:
        uia.detach(); // while the window is still there to be let go of
        return false;
    default:
        if (msg != mouseHWheel) return false;
        onWheel(static_cast<short>(HIWORD(wp)), true);
        return true;
    }
}

LRESULT MemoView::Impl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT result = 0;
    return handle(msg, wp, lp, result) ? result : DefaultProc(msg, wp, lp);
}

HWND MemoView::Impl::create(HWND parent, int id, const RECT& bounds, DWORD style) {
    RegisterOwnClass(
        {MemoView::ClassName, CS_DBLCLKS, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), IDC_IBEAM});
    if (!CreateOwnWindow(0, MemoView::ClassName, "", style, bounds, parent, id))
        throw std::runtime_error("Cannot create the output pane window");
    RECT client{};
    GetClientRect(handle_, &client);
    onSize(client.right, client.bottom);
    return handle_;
}

MemoView::MemoView() : impl_(std::make_unique<Impl>(*this)) {}

// The window goes while the view is whole, so it can handle its last messages.
MemoView::~MemoView() {
    if (HWND hwnd = impl_->Handle()) DestroyWindow(hwnd);
}

HWND MemoView::Create(HWND parent, int id, const RECT& bounds) {
    return impl_->create(parent, id, bounds,
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL |
                             ES_MULTILINE | ES_READONLY);
}

HWND MemoView::Handle() const {
    return impl_->Handle();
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

void MemoView::SetFont(win::SharedFont font, COLORREF textColor) {
    impl_->setFont(std::move(font), textColor);
}

void MemoView::SetFontColor(COLORREF textColor) {
    impl_->textColour = textColor;
    if (HWND hwnd = impl_->window()) InvalidateRect(hwnd, nullptr, FALSE);
}

} // namespace ui
