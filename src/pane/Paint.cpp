// Painting the output pane: only the rows in the update area, each line laid
// out from the pane's own width table and drawn with those advances, so the
// cost does not depend on how many lines the pane holds. Scroll bars are brought
// up to date here, once per paint, because every scroll-bar redraw is slow.
#include "core/text.h"
#include "pane/ViewImpl.h"
#include "win/Handles.h"

namespace ui {
namespace memo {

namespace {

// Whether the font selected into dc has a glyph for each unit (a surrogate never has).
void glyphsPresent(HDC dc, const wchar_t* units, int n, std::vector<WORD>& out) {
    out.resize(static_cast<std::size_t>(n));
    if (GetGlyphIndicesW(dc, units, n, out.data(), GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR)
        std::fill(out.begin(), out.end(), WORD{0});
}

bool missing(WORD glyph) {
    return glyph == 0xFFFF;
}

} // namespace

// The font Windows links to this one (FontLink\SystemLink, its first entry), at
// the same size: the characters the pane's font lacks are drawn from it, as
// GDI's own linking does for the fonts it links.
win::SharedFont fallbackFor(HFONT font) {
    win::WindowDC screen;
    const HDC dc = screen.get();
    if (!dc) return nullptr;
    win::Selected keep(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    if (!GetTextFaceW(dc, LF_FACESIZE, face)) return nullptr;
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                      L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return nullptr;
    wchar_t links[1024] = {};
    DWORD type = 0, size = sizeof links - sizeof(wchar_t);
    const bool found = RegQueryValueExW(key, face, nullptr, &type, reinterpret_cast<BYTE*>(links),
                                        &size) == ERROR_SUCCESS &&
                       type == REG_MULTI_SZ;
    RegCloseKey(key);
    if (!found) return nullptr;
    // "FILE.TTC,Face Name[,scale]": the face is the second field.
    const std::wstring first(links);
    const std::size_t comma = first.find(L',');
    if (comma == std::wstring::npos) return nullptr;
    const std::wstring linked = first.substr(comma + 1, first.find(L',', comma + 1) - comma - 1);
    LOGFONTW lf{};
    if (!GetObjectW(font, sizeof lf, &lf)) return nullptr;
    TEXTMETRICW tm{};
    if (GetTextMetricsW(dc, &tm)) lf.lfHeight = -(tm.tmHeight - tm.tmInternalLeading);
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfWidth = 0;
    linked.copy(lf.lfFaceName, LF_FACESIZE - 1);
    lf.lfFaceName[std::min<std::size_t>(linked.size(), LF_FACESIZE - 1)] = L'\0';
    const HFONT made = CreateFontIndirectW(&lf);
    return made ? win::share(win::Font(made)) : nullptr;
}

Metrics measure(HFONT font, HFONT fallback) {
    Metrics m;
    win::WindowDC screen;
    const HDC dc = screen.get();
    win::Selected keep(dc, font);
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
    m.widths[0] = m.widths[static_cast<unsigned char>(core::nulPlaceholder)];
    m.tabulate();
    // Measured as drawn: GetTextExtentPoint32W takes a linked fallback font's
    // glyph where the pane's font has none, as ExtTextOutW draws it.
    // One memory DC like the screen's for all of them: a screen DC got and
    // released for each new character cost about four times the measuring
    // under Wine. The fonts are selected only while measuring, so the DC never
    // holds one the pane has let go.
    auto measuring = std::make_shared<win::DC>(CreateCompatibleDC(nullptr));
    m.wide = std::make_shared<memo::WideWidths>(
        [font, fallback, average = m.averageWidth, measuring](char32_t c) {
            if (c >= 0xD800 && c < 0xE000)
                return average; // never decoded from a line shown as UTF-8
            const HDC dc = measuring->get();
            if (!dc) return average;
            win::Selected keep(dc, font);
            wchar_t units[2];
            int n = 1;
            if (c >= 0x10000) {
                units[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
                units[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
                n = 2;
            } else {
                units[0] = static_cast<wchar_t>(c);
            }
            std::vector<WORD> present;
            glyphsPresent(dc, units, n, present);
            const bool fromFallback = fallback && missing(present[0]);
            if (fromFallback) SelectObject(dc, fallback);
            SIZE size{};
            const int width = GetTextExtentPoint32W(dc, units, n, &size) ? size.cx : average;
            if (fromFallback) SelectObject(dc, font);
            return width;
        });
    return m;
}

int systemCaretWidth() {
    DWORD width = 1;
    if (!SystemParametersInfoA(SPI_GETCARETWIDTH, 0, &width, 0) || width == 0) width = 1;
    return static_cast<int>(std::min<DWORD>(width, 16));
}

namespace {

// Fills a rectangle with one colour: the classic cheap opaque ExtTextOut.
void fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
    if (right <= left) return;
    const RECT r{left, top, right, bottom};
    SetBkColor(dc, colour);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr);
}

// The selected columns of one line, and whether its line break is selected too.
struct LineSelection {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool lineBreak = false;
};

LineSelection selectionOn(std::size_t i, Pos a, Pos b, std::size_t length) {
    if (a > b) std::swap(a, b);
    if (a == b || i < a.line || i > b.line) return {};
    return {i == a.line ? a.column : 0, i == b.line ? b.column : length, i < b.line};
}

} // namespace
} // namespace memo

void MemoView::Impl::paint() {
    invalidated = false;
    const std::size_t before = top;
    applyFollow();
    clampView();
    if (top != before) InvalidateRect(handle_, nullptr, FALSE);
    placeCaret();
    win::Paint(handle_, [this](HDC dc, const RECT& area) { paintRows(dc, area); });
    // The bars after the text: when a reply's end first makes the pane
    // scrollable, enabling the bar costs more than drawing the rows (about 4 ms
    // under Wine), and the text need not wait for it. The bars are always
    // there (disabled, not hidden), so the client area is the same either way.
    syncScrollBars();
    lastPaint = GetTickCount();
}

void MemoView::Impl::paintRows(HDC dc, const RECT& area) {
    win::Selected keep(dc, font());
    const int h = metrics().lineHeight;
    const int first = std::max(0, static_cast<int>(area.top)) / h;
    const int last = std::max(0, static_cast<int>(area.bottom) - 1) / h;
    int y = first * h;
    for (int row = first; row <= last; ++row, y += h) {
        const std::size_t i = top + static_cast<std::size_t>(row);
        if (i >= count()) break;
        paintLine(dc, i, y);
    }
    memo::fill(dc, 0, y, std::max<int>(clientWidth, area.right), std::max<int>(y, area.bottom),
               GetSysColor(COLOR_WINDOW));
}

// Glyphs and advances of the visible bytes: NUL drawn as the placeholder, a tab
// as a space as wide as the way to the next stop.
void MemoView::Impl::layoutSlice(std::string_view line, const memo::Slice& s) {
    glyphs.assign(line.data() + s.begin, s.end - s.begin);
    advances.resize(glyphs.size());
    const memo::Metrics& m = metrics();
    long long x = s.x;
    for (std::size_t k = 0; k < glyphs.size(); ++k) {
        const auto c = static_cast<unsigned char>(glyphs[k]);
        advances[k] = static_cast<INT>(m.advance(c, x));
        x += advances[k];
        if (c == '\0')
            glyphs[k] = core::nulPlaceholder;
        else if (c == '\t')
            glyphs[k] = ' ';
    }
}

// A UTF-8 line's visible characters as UTF-16 units, each character's advance
// on its first unit (the second of a pair advances nothing), and where each
// byte of the slice begins among the units.
void MemoView::Impl::layoutWideSlice(std::string_view line, const memo::Slice& s) {
    wideGlyphs.clear();
    advances.clear();
    unitOf.assign(s.end - s.begin + 1, 0);
    const memo::Metrics& m = metrics();
    long long x = s.x;
    for (std::size_t at = s.begin; at < s.end;) {
        unitOf[at - s.begin] = wideGlyphs.size();
        std::size_t end;
        const char32_t c = core::utf8Decode(line, at, end);
        const auto advance = static_cast<INT>(m.advance(c, x));
        x += advance;
        if (c >= 0x10000) {
            wideGlyphs.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
            wideGlyphs.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            advances.push_back(advance);
            advances.push_back(0);
        } else {
            wideGlyphs.push_back(
                c == 0
                    ? static_cast<wchar_t>(ansi[static_cast<unsigned char>(core::nulPlaceholder)])
                : c == '\t' ? L' '
                            : static_cast<wchar_t>(c));
            advances.push_back(advance);
        }
        for (std::size_t k = at + 1; k < end; ++k)
            unitOf[k - s.begin] = wideGlyphs.size();
        at = end;
    }
    unitOf[s.end - s.begin] = wideGlyphs.size();
}

// Units [from, to) of wideGlyphs at x: runs the pane's font has drawn with it,
// the others from the fallback font, each run at the advances measured for it.
void MemoView::Impl::drawWide(HDC dc, int x, int y, const RECT& r, std::size_t from,
                              std::size_t to) {
    const auto n = static_cast<int>(to - from);
    const HFONT fallback = this->fallback();
    if (!fallback) {
        ExtTextOutW(dc, x, y, ETO_OPAQUE, &r, wideGlyphs.data() + from, static_cast<UINT>(n),
                    advances.data() + from);
        return;
    }
    memo::glyphsPresent(dc, wideGlyphs.data() + from, n, glyphIndices);
    // The background once, then each run over it.
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, L"", 0, nullptr);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    for (std::size_t k = 0; k < glyphIndices.size();) {
        const bool lacking = memo::missing(glyphIndices[k]);
        std::size_t end = k + 1;
        while (end < glyphIndices.size() && memo::missing(glyphIndices[end]) == lacking)
            ++end;
        int width = 0;
        for (std::size_t j = k; j < end; ++j)
            width += advances[from + j];
        const HGDIOBJ old = lacking ? SelectObject(dc, fallback) : nullptr;
        ExtTextOutW(dc, x, y, ETO_CLIPPED, &r, wideGlyphs.data() + from + k,
                    static_cast<UINT>(end - k), advances.data() + from + k);
        if (old) SelectObject(dc, old);
        x += width;
        k = end;
    }
    SetBkMode(dc, oldMode);
}

void MemoView::Impl::paintLine(HDC dc, std::size_t i, int y) {
    const std::string_view line = text(i);
    const bool wide = utf8(i);
    const long long left = static_cast<long long>(xOffset) - memo::leftMargin;
    const memo::Slice s = memo::visibleSlice(metrics(), line, left, left + clientWidth, wide);
    if (wide)
        layoutWideSlice(line, s);
    else
        layoutSlice(line, s);

    const int h = metrics().lineHeight;
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const memo::LineSelection sel = memo::selectionOn(i, anchor, caret, line.size());
    const bool breakShown = sel.lineBreak && s.end == line.size();
    const std::size_t cuts[4] = {s.begin, std::clamp(sel.begin, s.begin, s.end),
                                 std::clamp(sel.end, s.begin, s.end), s.end};
    // Each run paints its own background; an unselected run also takes in the
    // blank row beside it, so a plain line is one ExtTextOut.
    int cx = static_cast<int>(s.x - left);
    int painted = 0; // the row is painted up to here
    for (int run = 0; run < 3; ++run) {
        std::size_t from = cuts[run] - s.begin, to = cuts[run + 1] - s.begin;
        if (wide) {
            from = unitOf[from];
            to = unitOf[to];
        }
        if (to <= from) continue;
        int width = 0;
        for (std::size_t k = from; k < to; ++k)
            width += advances[k];
        const bool selected = run == 1;
        const bool last = cuts[run + 1] == s.end;
        if (selected) memo::fill(dc, painted, y, cx, y + h, window);
        RECT r{selected ? cx : std::min(cx, painted), y, cx + width, y + h};
        if (!selected && last && !breakShown) r.right = std::max<LONG>(r.right, clientWidth);
        SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : textColour);
        SetBkColor(dc, selected ? highlight : window);
        if (wide)
            drawWide(dc, cx, y, r, from, to);
        else
            ExtTextOutA(dc, cx, y, ETO_OPAQUE, &r, glyphs.data() + from,
                        static_cast<UINT>(to - from), advances.data() + from);
        cx += width;
        painted = r.right;
    }
    if (breakShown) {
        // A selected line break shows as one blank character, so selected empty
        // lines are visible.
        memo::fill(dc, painted, y, cx, y + h, window);
        memo::fill(dc, std::max(cx, 0), y, cx + metrics().averageWidth, y + h, highlight);
        painted = cx + metrics().averageWidth;
    }
    memo::fill(dc, painted, y, clientWidth, y + h, window);
}

namespace {
// Where the system draws a bar's thumb, in pixels along the track; the same
// place means the bar looks the same, whatever its numbers.
struct Thumb {
    int offset = 0, size = 0;
    bool operator==(const Thumb&) const = default;
};

Thumb thumbOf(int bar, int clientLength, const SCROLLINFO& si) {
    const int arrow = GetSystemMetrics(bar == SB_VERT ? SM_CYVSCROLL : SM_CXHSCROLL);
    const int minThumb = GetSystemMetrics(bar == SB_VERT ? SM_CYVTHUMB : SM_CXHTHUMB);
    const long long track = clientLength - 2LL * arrow;
    const long long range = static_cast<long long>(si.nMax) - si.nMin + 1;
    if (track <= 0 || static_cast<long long>(si.nPage) >= range) return {};
    const long long size = std::max<long long>(minThumb, track * si.nPage / range);
    const long long span = range - si.nPage;
    // Rounded, as MulDiv rounds.
    const long long offset = ((track - size) * (si.nPos - si.nMin) * 2 + span) / (2 * span);
    return {static_cast<int>(offset), static_cast<int>(size)};
}
} // namespace

void MemoView::Impl::syncBar(int bar, SCROLLINFO& shown, int max, int page, int pos) {
    if (shown.cbSize != 0 && shown.nMax == max && shown.nPage == static_cast<UINT>(page) &&
        shown.nPos == pos)
        return;
    const bool first = shown.cbSize == 0;
    const int length = bar == SB_VERT ? clientHeight : clientWidth;
    const Thumb before = first ? Thumb{} : thumbOf(bar, length, shown);
    shown.cbSize = sizeof shown;
    // Disabled rather than hidden when not needed: showing or hiding a bar would
    // resize the client area in the middle of a stream.
    shown.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    shown.nMin = 0;
    shown.nMax = max;
    shown.nPage = static_cast<UINT>(page);
    shown.nPos = pos;
    // Redrawing a bar is the dearest part of a scroll under some themes; on a
    // long pane the thumb mostly stays on the same pixel, so only a moved thumb
    // is drawn at once and the rest is caught up shortly after. A hidden pane
    // draws nothing: its frame is drawn with these numbers when it shows.
    const bool showing = IsWindowVisible(handle_) != FALSE;
    const bool moved = first || thumbOf(bar, length, shown) != before;
    SetScrollInfo(handle_, bar, &shown, moved && showing ? TRUE : FALSE);
    if (!moved && showing && !barRedrawPending) {
        barRedrawPending = true;
        SetTimer(handle_, memo::barRedrawTimer, 250, nullptr);
    }
}

void MemoView::Impl::redrawBars() {
    KillTimer(handle_, memo::barRedrawTimer);
    if (!barRedrawPending) return;
    barRedrawPending = false;
    if (shownV.cbSize) SetScrollInfo(handle_, SB_VERT, &shownV, TRUE);
    if (shownH.cbSize) SetScrollInfo(handle_, SB_HORZ, &shownH, TRUE);
}

void MemoView::Impl::syncScrollBars() {
    const std::size_t n = std::max<std::size_t>(count(), 1);
    syncBar(SB_VERT, shownV, memo::clampInt(static_cast<long long>(n) - 1), rows(),
            memo::clampInt(static_cast<long long>(top)));
    syncBar(SB_HORZ, shownH, memo::clampInt(extent() - 1), std::max(1, clientWidth), xOffset);
}

void MemoView::Impl::makeCaret() {
    DestroyCaret();
    CreateCaret(handle_, nullptr, caretPixels, metrics().lineHeight);
    placeCaret();
    ShowCaret(handle_);
}

POINT MemoView::Impl::caretPoint() const {
    const long long x = columnX(caret.line, caret.column) + memo::leftMargin - xOffset;
    const long long y =
        (static_cast<long long>(caret.line) - static_cast<long long>(top)) * metrics().lineHeight;
    return {memo::clampInt(x), memo::clampInt(y)};
}

void MemoView::Impl::placeCaret() {
    if (!hasCaret) return;
    const POINT p = caretPoint();
    SetCaretPos(p.x, p.y);
}

} // namespace ui
