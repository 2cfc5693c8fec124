// The output pane view in a real window under Wine: what it tells the outside,
// how it scrolls and follows the output, selection, clipboard and context menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "test_window.h"
#include "win/TFont.h"

namespace {

using namespace std::string_literals;
using namespace memo_test;

// Joined on as a char of its own, because a hex escape inside a literal takes the hex digits that
// follow it: "\xB7cond" would be read as \xB7c and then "ond".
constexpr char dot = '\xB7'; // core::nulPlaceholder

// GoogleTest builds a new fixture object for each TEST_F, so a test starts with its own window and
// pane, and no text, font or scroll position carries over from the one before.
class MemoViewTest : public ::testing::Test {
  protected:
    TestWindow win;
    HWND memo() const { return win.memo(); }
    void append(const std::vector<std::string>& lines) {
        for (const auto& l : lines)
            win.view().Append(l);
    }
    // Numbering restarts at 0 on each call, so after two calls the same text stands on two lines.
    // Tests that append in several steps therefore check row indexes, not the text of a row.
    void appendNumbered(int n) {
        for (int i = 0; i < n; ++i)
            win.view().Append("line " + std::to_string(i));
    }
    // Full rows per page, as the vertical scroll bar reports them. The pump comes first because
    // appended lines and a new font reach the scroll bar with the next paint, so calling this also
    // brings the view up to date as a side effect.
    int rows() {
        pump();
        return static_cast<int>(scrollInfo(memo(), SB_VERT).nPage);
    }
    // Measures the stock GUI font, not the font the pane holds at the moment. It equals the pane's
    // row height only in tests that have not given the pane another font.
    int lineHeight() {
        HDC dc = GetDC(memo());
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(memo(), dc);
        return tm.tmHeight;
    }
    std::pair<DWORD, DWORD> selection() {
        // 99 is a marker: if the message left the variables alone, the result would be 99 and not
        // a believable 0.
        DWORD a = 99, b = 99;
        send(memo(), EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        return {a, b};
    }
    // Empties the clipboard first, so a copy that does nothing shows as "".
    std::string copied(int copyKey = 'C') {
        OpenClipboard(nullptr);
        EmptyClipboard();
        // Closed before the key is sent, since the pane has to open the clipboard itself to copy,
        // and that fails while another window has it open.
        CloseClipboard();
        press(memo(), copyKey, {VK_CONTROL});
        return clipboardText();
    }
};

TEST_F(MemoViewTest, LooksLikeAReadOnlyEditToTheOutside) {
    char name[32] = {};
    GetClassNameA(memo(), name, sizeof name);
    EXPECT_STREQ(name, "TMemo");
    const auto style = static_cast<DWORD>(GetWindowLongA(memo(), GWL_STYLE));
    for (DWORD bit : {DWORD{WS_CHILD}, DWORD{WS_VISIBLE}, DWORD{WS_TABSTOP}, DWORD{WS_VSCROLL},
                      DWORD{WS_HSCROLL}, DWORD{ES_MULTILINE}, DWORD{ES_READONLY}})
        EXPECT_EQ(style & bit, bit) << std::hex << bit;
    // Arrows and characters, but Tab must reach the next control of the form.
    EXPECT_EQ(send(memo(), WM_GETDLGCODE), DLGC_WANTARROWS | DLGC_WANTCHARS);
}

TEST_F(MemoViewTest, TextMessagesMatchTheLines) {
    // The joined text has a CR LF between lines and none after the last, so {"", "x", ""} gives 2
    // + 1 + 2 = 5 bytes.
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::string joined;
    } cases[] = {
        {"empty pane", {}, ""},
        {"one line", {"abc"}, "abc"},
        {"empty lines kept, no break after the last", {"", "x", ""}, "\r\nx\r\n"},
        {"NUL bytes shown, rest of line kept", {"a\0b"s, "\0"s}, "a\xB7"s + "b\r\n\xB7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        win.view().Clear();
        append(c.lines);
        const auto len = static_cast<std::size_t>(send(memo(), WM_GETTEXTLENGTH));
        EXPECT_EQ(len, c.joined.size());
        // A pane without lines still reports one, as an edit control does, hence the lower bound
        // of 1 for the empty case.
        EXPECT_EQ(send(memo(), EM_GETLINECOUNT), std::max<LRESULT>(1, c.lines.size()));
        // Every buffer size from none to more than enough: truncated, NUL-terminated.
        for (std::size_t size = 0; size <= len + 2; ++size) {
            // Four spare bytes keep a write past the stated size inside the string, where the '#'
            // check below can see it.
            std::string buf(size + 4, '#');
            const auto n = static_cast<std::size_t>(
                send(memo(), WM_GETTEXT, size, reinterpret_cast<LPARAM>(buf.data())));
            // One byte of the buffer goes to the terminator. For "abc", size 3 gives 2 characters,
            // size 4 gives 3, and size 5 still gives 3. Size 0 is split off because size - 1 would
            // wrap round in an unsigned type.
            const std::size_t want = size == 0 ? 0 : std::min(size - 1, len);
            // Stops the test on a mismatch, because n is used as an index into buf just below.
            ASSERT_EQ(n, want) << "size " << size;
            EXPECT_EQ(buf.substr(0, n), c.joined.substr(0, n)) << "size " << size;
            // With size 0 there is no room even for the terminator, so the first byte must still
            // be the filler.
            EXPECT_EQ(buf[n], size == 0 ? '#' : '\0') << "size " << size;
            EXPECT_EQ(buf[size], '#') << "wrote past the buffer, size " << size;
        }
    }
}

TEST_F(MemoViewTest, SetTextSplitsIntoLines) {
    // A bare LF also ends a line and comes back as CR LF. A break at the very end opens one more,
    // empty line, so "a\r\n" counts as 2, and empty text counts as 1.
    const struct {
        const char* text;
        LRESULT lines;
        const char* back;
    } cases[] = {
        {"a\r\nb\nc", 3, "a\r\nb\r\nc"},
        {"a\r\n", 2, "a\r\n"},
        {"", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Leaves a line behind for WM_SETTEXT to replace, so a version that appended instead would
        // show "old" in the result.
        append({"old"});
        EXPECT_TRUE(send(memo(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.text)));
        EXPECT_EQ(send(memo(), EM_GETLINECOUNT), c.lines);
        char buf[32] = {};
        send(memo(), WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
        EXPECT_STREQ(buf, c.back);
    }
}

TEST_F(MemoViewTest, GetLineCopiesOneLineWithoutTerminator) {
    append({"first", "se\0cond"s});
    char buf[16];
    const auto getLine = [&](WPARAM line, WORD size) {
        std::fill(std::begin(buf), std::end(buf), '#');
        // EM_GETLINE takes the buffer's size from its first WORD, which the text then overwrites.
        // The message adds no terminator, so the string below is built from the returned count.
        std::memcpy(buf, &size, sizeof size);
        const auto n = send(memo(), EM_GETLINE, line, reinterpret_cast<LPARAM>(buf));
        return std::string(buf, static_cast<std::size_t>(n));
    };
    EXPECT_EQ(getLine(1, 10), "se"s + dot + "cond");
    // The line has 7 characters and the stated size is 3, so three are copied, and buf[3] must
    // still hold the filler. A terminator written after them would show there.
    EXPECT_EQ(getLine(1, 3), "se"s + dot);
    EXPECT_EQ(buf[3], '#');
    // Two lines were appended, so index 2 is one past the last and must copy nothing.
    EXPECT_EQ(getLine(2, 10), "");
}

TEST_F(MemoViewTest, ScrollPositionsPast16Bits) {
    appendNumbered(100'000);
    const int page = rows();
    const int bottom = 100'000 - page;
    SCROLLINFO si = scrollInfo(memo(), SB_VERT);
    EXPECT_EQ(si.nMax, 99'999);
    EXPECT_EQ(si.nPos, bottom);
    EXPECT_EQ(firstVisible(memo()), bottom);

    const struct {
        const char* name;
        int code;
        int from;
        int to;
    } cases[] = {
        {"top", SB_TOP, bottom, 0},
        {"page down", SB_PAGEDOWN, 70'000, 70'000 + page},
        {"line down", SB_LINEDOWN, 70'000, 70'001},
        {"line up", SB_LINEUP, 70'000, 69'999},
        {"page up", SB_PAGEUP, 70'000, 70'000 - page},
        {"thumb position", SB_THUMBPOSITION, 70'000, 70'000},
        {"bottom", SB_BOTTOM, 0, bottom},
        {"line down at the bottom stays", SB_LINEDOWN, bottom, bottom},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The thumb messages read the 32-bit track position, which outside a
        // drag is the bar's position; HIWORD(wParam) would give 4464.
        SCROLLINFO pos{};
        pos.cbSize = sizeof pos;
        pos.fMask = SIF_POS;
        pos.nPos = c.from;
        // Sets only the bar's own position; the view has not moved yet. The first thumb message
        // below makes the view take it over, so each case starts from its own line and not from
        // where the previous one ended.
        SetScrollInfo(memo(), SB_VERT, &pos, FALSE);
        send(memo(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, c.from & 0xFFFF));
        send(memo(), WM_VSCROLL, MAKEWPARAM(c.code, c.from & 0xFFFF));
        pump();
        EXPECT_EQ(firstVisible(memo()), c.to);
        EXPECT_EQ(scrollInfo(memo(), SB_VERT).nPos, c.to);
    }
}

// Mouse input through the system's queue, in screen pixels.
void mouseInput(DWORD flags, POINT at) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    // Absolute input counts 65,536 steps across the screen. The extra 1 keeps the way back to
    // pixels from falling one short: on a screen 1280 wide, x = 101 becomes 5171, which truncates
    // back to pixel 100, while 5172 gives 101.
    in.mi.dx = MulDiv(at.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
    in.mi.dy = MulDiv(at.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
    // Each event carries a move to its own position, so a button press or release lands at the
    // given point without a separate move before it.
    in.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof in);
}

// Dispatches messages for a while, sleeping between rounds so that queued input has time to
// arrive. The signed difference of tick counts keeps the loop right when GetTickCount wraps round
// to 0.
void pumpFor(int ms) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(ms);
    while (static_cast<int>(end - GetTickCount()) > 0) {
        pump();
        Sleep(5);
    }
}

TEST_F(MemoViewTest, DraggingTheThumbReachesLinesPast16Bits) {
    appendNumbered(100'000);
    // Appending leaves the view at the bottom. Going to the top and pumping puts the thumb at the
    // start of the track, where the grab point expects it.
    send(memo(), WM_VSCROLL, SB_TOP);
    pump();
    RECT r;
    GetWindowRect(memo(), &r);
    const int x = r.right - GetSystemMetrics(SM_CXVSCROLL) / 2;
    // The track lies between the two arrow buttons, each SM_CYVSCROLL high. At the lower end the
    // horizontal bar takes its height off the window as well.
    const int trackTop = r.top + GetSystemMetrics(SM_CYVSCROLL);
    const int trackBottom =
        r.bottom - GetSystemMetrics(SM_CYHSCROLL) - GetSystemMetrics(SM_CYVSCROLL);
    // All queued before pumping: the scroll bar's tracking loop runs inside the
    // dispatch of the button press and only returns on the release.
    const POINT grab{x, trackTop + 3}; // on the thumb, which sits at the top
    const POINT drop{x, trackTop + (trackBottom - trackTop) * 4 / 5};
    // Where the thumb lands, from the system's own bar geometry: moved by
    // drop - grab pixels of the track's free length, it stands for that share
    // of the scroll range.
    SCROLLBARINFO bar{};
    bar.cbSize = sizeof bar;
    ASSERT_TRUE(GetScrollBarInfo(memo(), OBJID_VSCROLL, &bar));
    const int free = (trackBottom - trackTop) - (bar.xyThumbBottom - bar.xyThumbTop);
    const SCROLLINFO before = scrollInfo(memo(), SB_VERT);
    // The number of lines the top can move by: with a page of 20 it is 99,999 - 0 + 1 - 20 =
    // 99,980, reached when the thumb has used up its free length.
    const int range = before.nMax - before.nMin + 1 - static_cast<int>(before.nPage);
    const int expected = MulDiv(drop.y - grab.y, range, free);
    // Lines that one pixel of thumb travel stands for, rounded up. With 200 free pixels and a
    // range of 99,980 this is 500, so the check below accepts 1000 lines, or two pixels, either
    // way.
    const int perPixel = range / free + 1;
    mouseInput(0, grab);
    mouseInput(MOUSEEVENTF_LEFTDOWN, grab);
    mouseInput(0, {x, (grab.y + drop.y) / 2});
    mouseInput(0, drop);
    mouseInput(MOUSEEVENTF_LEFTUP, drop);
    pumpFor(200);
    const int tracked = firstVisible(memo());
    // 65,535 is the largest value 16 bits can hold.
    EXPECT_GT(tracked, 65'535);
    EXPECT_NEAR(tracked, expected, 2 * perPixel)
        << "thumb moved by " << drop.y - grab.y << " of " << free << " free pixels";
    EXPECT_EQ(scrollInfo(memo(), SB_VERT).nPos, tracked);
}

// The client area's pixels as the screen has them.
std::vector<DWORD> snapshot(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    HDC dc = GetDC(hwnd);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, r.right, r.bottom);
    HGDIOBJ old = SelectObject(mem, bmp);
    // Copies what has already been painted and does not cause a paint itself, so callers pump or
    // call UpdateWindow first.
    BitBlt(mem, 0, 0, r.right, r.bottom, dc, 0, 0, SRCCOPY);
    // GetDIBits requires that the bitmap is not selected into a device context, so it is taken out
    // before the read.
    SelectObject(mem, old);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = r.right;
    // A negative height asks for rows from the top down, so the pixel at (x, y) is at y * width +
    // x. At 32 bits a pixel, rows need no padding and fit a plain vector of DWORDs.
    bi.bmiHeader.biHeight = -r.bottom;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    std::vector<DWORD> pixels(static_cast<std::size_t>(r.right) * r.bottom);
    GetDIBits(mem, bmp, 0, r.bottom, pixels.data(), &bi, DIB_RGB_COLORS);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(hwnd, dc);
    return pixels;
}

TEST_F(MemoViewTest, ScrolledPictureMatchesAFullRepaint) {
    // Tails of 0 to 49 '#' characters make neighbouring rows differ in length as well as in
    // number, so a row left in the wrong place changes the picture.
    for (int i = 0; i < 300; ++i)
        win.view().Append("line " + std::to_string(i) + "\tafter a tab, and a NUL \0 here"s +
                          std::string(static_cast<std::size_t>(i % 50), '#'));
    press(memo(), VK_HOME, {VK_CONTROL});
    press(memo(), VK_DOWN, {VK_SHIFT});
    press(memo(), VK_DOWN, {VK_SHIFT});
    press(memo(), VK_RIGHT, {VK_SHIFT}); // a selection over two line breaks
    SetFocus(win.frame());               // no caret in the pictures
    pump();
    // Steps without a paint let scrolls pile up, so an area still waiting to be painted has to
    // move along with the next scroll. Steps with a paint start from a finished picture. Both
    // directions are mixed for the same reason.
    const struct {
        UINT msg;
        WPARAM wp;
        bool paintAfter;
    } steps[] = {
        {WM_VSCROLL, SB_LINEDOWN, false},
        {WM_VSCROLL, SB_LINEDOWN, true},
        {WM_VSCROLL, SB_LINEDOWN, false},
        {WM_VSCROLL, SB_LINEUP, false},
        {WM_HSCROLL, SB_LINERIGHT, false},
        {WM_HSCROLL, SB_LINERIGHT, true},
        {WM_VSCROLL, SB_PAGEDOWN, false},
        {WM_HSCROLL, SB_LINELEFT, true},
        {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), false},
        {WM_VSCROLL, SB_LINEUP, true},
    };
    for (const auto& step : steps) {
        send(memo(), step.msg, step.wp);
        if (step.paintAfter) UpdateWindow(memo());
    }
    pump();
    const std::vector<DWORD> scrolled = snapshot(memo());
    // Redraws the whole client area at the same scroll position, which gives the reference
    // picture. Anything that scrolling shifted wrongly or failed to redraw differs from it.
    InvalidateRect(memo(), nullptr, FALSE);
    UpdateWindow(memo());
    const std::vector<DWORD> repainted = snapshot(memo());
    ASSERT_EQ(scrolled.size(), repainted.size());
    EXPECT_TRUE(scrolled == repainted) << "stale pixels after scrolling";
    // Two blank pictures would be equal too. These bounds make sure that the comparison saw text:
    // more than half of the pixels match the top left one, but not all of them.
    EXPECT_GT(std::count(repainted.begin(), repainted.end(), repainted[0]),
              static_cast<long>(repainted.size() / 2)); // mostly background, some text
    EXPECT_LT(std::count(repainted.begin(), repainted.end(), repainted[0]),
              static_cast<long>(repainted.size()));
}

TEST_F(MemoViewTest, NulIsDrawnAsThePlaceholderAndTheLineGoesOn) {
    win.view().Append("abc\0def\tghi and more"s);
    win.view().Append("abc"s + dot + "def\tghi and more");
    // The control for the comparison: if drawing stopped at the NUL, row 0 would look just like
    // this shorter line.
    win.view().Append("abc");
    SetFocus(win.frame());
    pump();
    RECT r;
    GetClientRect(memo(), &r);
    const std::vector<DWORD> pixels = snapshot(memo());
    // Cuts one text row out of the snapshot. Row i begins i * h * width pixels in, which relies on
    // the first row starting at the top edge of the client area.
    const auto row = [&](int i) {
        const auto width = static_cast<std::size_t>(r.right);
        const auto h = static_cast<std::size_t>(lineHeight());
        const auto begin = pixels.begin() + static_cast<std::ptrdiff_t>(i * h * width);
        return std::vector<DWORD>(begin, begin + static_cast<std::ptrdiff_t>(h * width));
    };
    EXPECT_TRUE(row(0) == row(1)) << "a NUL is not drawn like the placeholder";
    EXPECT_FALSE(row(0) == row(2)) << "the text after the NUL is missing";
}

// Where the caret stands after Home and each Right, then after End: the
// character boundaries the layout gives, in client pixels.
struct CaretStops {
    std::vector<int> boundaries;
    int end = 0;
};

// Steps the caret through a row with real key presses and notes its x after each. One position is
// taken before the first Right, so n characters give n + 1 boundaries, and 0 gives just the Home
// position. The pane must have the focus for its caret to exist, so the focus stays there
// afterwards.
CaretStops caretStops(HWND memo, int row, std::size_t characters) {
    SetFocus(memo);
    press(memo, VK_HOME, {VK_CONTROL});
    for (int i = 0; i < row; ++i)
        press(memo, VK_DOWN);
    press(memo, VK_HOME);
    CaretStops stops;
    POINT p{};
    for (std::size_t k = 0; k <= characters; ++k) {
        if (k) press(memo, VK_RIGHT);
        GetCaretPos(&p);
        stops.boundaries.push_back(p.x);
    }
    press(memo, VK_END);
    GetCaretPos(&p);
    stops.end = p.x;
    return stops;
}

// Drawn text is checked in pixels: the caret, the hit tests and the UI
// Automation rectangles all come from the layout, so only the picture shows
// characters drawn as boxes, or drawn from their bytes.
TEST_F(MemoViewTest, AUtf8LineIsDrawnAsItsCharactersWhereTheCaretStands) {
    const std::string cjk = "\xE6\x9D\xB1\xE4\xBA\xAC\xE9\x83\xBD\xE5\x8D\x83\xE4\xBB\xA3"
                            "\xE7\x94\xB0\xE5\x8C\xBA"; // seven ideographs, none alike
    // The last case is not valid UTF-8, as \xE9 is followed by a space, so its bytes must be shown
    // one by one. The third takes the first 6 bytes of cjk, which are two characters of three
    // bytes each. Literals are split where a letter after a hex escape would be read as part of
    // it.
    const struct {
        const char* name;
        std::string line;
    } lines[] = {
        {"CJK", cjk},
        {"Latin and Cyrillic UTF-8", "Stra\xC3\x9F"
                                     "e \xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"},
        {"CJK after ASCII", "na\xC3\xAFve " + cjk.substr(0, 6)},
        {"Latin-1, byte for byte", "caf\xE9 M\xFCnchen"},
    };
    for (const auto& l : lines)
        win.view().Append(l.line);
    std::vector<CaretStops> stops;
    // Only the first row is compared character by character and needs its seven inner steps; for
    // the others the End position is enough. This runs before the snapshot because it needs the
    // focus that the picture must not have.
    for (int row = 0; row < static_cast<int>(std::size(lines)); ++row)
        stops.push_back(caretStops(memo(), row, row == 0 ? 7 : 0));
    SetFocus(win.frame()); // no caret in the picture
    pump();
    RECT client;
    GetClientRect(memo(), &client);
    const std::vector<DWORD> pixels = snapshot(memo());
    const int width = client.right, h = lineHeight();
    // The last pixel of the top line of pixels, which the short first row does not reach, serves
    // as the background colour.
    const DWORD background = pixels[static_cast<std::size_t>(width) - 1];
    const auto at = [&](int x, int y) {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    };
    // Columns [from, to) of a row as one picture, and whether any of it is ink.
    const auto cell = [&](int row, int from, int to) {
        std::vector<DWORD> out;
        for (int y = row * h; y < (row + 1) * h; ++y)
            for (int x = from; x < to; ++x)
                out.push_back(at(x, y));
        return out;
    };
    const auto inked = [&](const std::vector<DWORD>& c) {
        return std::any_of(c.begin(), c.end(), [&](DWORD p) { return p != background; });
    };

    const std::vector<int>& edges = stops[0].boundaries;
    ASSERT_EQ(edges.size(), 8u);
    std::vector<std::vector<DWORD>> cells;
    for (std::size_t k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        // The boundaries must grow strictly, or the cell cut out between them would be empty.
        ASSERT_LT(edges[k], edges[k + 1]);
        cells.push_back(cell(0, edges[k], edges[k + 1]));
        EXPECT_TRUE(inked(cells.back())) << "character " << k << " drew nothing";
        // Characters missing from a font are drawn as the same box, so any two equal cells among
        // the seven give that away. Ink alone would not, since a box is ink too.
        for (std::size_t j = 0; j < k; ++j)
            EXPECT_FALSE(cells[j] == cells[k])
                << "characters " << j << " and " << k << " look alike: boxes?";
    }
    for (int row = 0; row < static_cast<int>(std::size(lines)); ++row) {
        SCOPED_TRACE(lines[row].name);
        int inkEnd = 0; // one past the rightmost inked column
        // Looks at columns one pixel wide from left to right, so the last hit leaves the right
        // edge of the drawn text. Text drawn with other widths than the layout used would end
        // beyond the caret's End position or well short of it.
        for (int x = 0; x < width; ++x)
            if (inked(cell(row, x, x + 1))) inkEnd = x + 1;
        // A glyph's ink stops at its advance or a pixel or two before it.
        EXPECT_LE(inkEnd, stops[row].end);
        EXPECT_GE(inkEnd, stops[row].end - 3);
    }
}

// Characters beyond ASCII that the pane's font has are measured in that font
// (the caret stands where each one's advance ends), at a size that shows a
// mix-up with another font, and the first time each is seen.
TEST_F(MemoViewTest, CharactersBeyondAsciiAreMeasuredInThePanesFont) {
    win::TFont font;
    font.Name = "Tahoma";
    font.Height = -29;
    win.view().SetFont(font.SharedHandle(), font.RealColor());
    const std::wstring text = L"Stra\u00DFe \u041C\u043E\u0441\u043A\u0432\u0430 \u00E9\u00FC";
    std::string line;
    // Two bytes hold such a character: for U+00DF, 0xC0 | 3 gives C3 and 0x80 | 0x1F gives 9F. As
    // each is also a single wchar_t, index k in the text matches the k-th caret stop.
    for (const wchar_t c : text) { // UTF-8 of characters below U+0800
        if (c < 0x80) {
            line += static_cast<char>(c);
        } else {
            line += static_cast<char>(0xC0 | (c >> 6));
            line += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    win.view().Append(line);
    const CaretStops stops = caretStops(memo(), 0, text.size());
    HDC dc = GetDC(memo());
    // The expected widths are measured with the very font the pane reports, so the test does not
    // depend on which font the system picked for the name.
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(send(memo(), WM_GETFONT, 0)));
    // Compares the width of the first k characters, not of one at a time, so an error in any
    // advance shows from that character on. Subtracting the Home position leaves out any left
    // margin.
    for (std::size_t k = 1; k <= text.size(); ++k) {
        SCOPED_TRACE(k);
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(k), &size));
        EXPECT_EQ(stops.boundaries[k] - stops.boundaries[0], size.cx);
    }
    SelectObject(dc, old);
    ReleaseDC(memo(), dc);
}

TEST_F(MemoViewTest, FollowsTheEndUntilTheUserScrollsAway) {
    appendNumbered(1000);
    const int page = rows();
    EXPECT_EQ(firstVisible(memo()), 1000 - page);
    appendNumbered(10);
    pump();
    EXPECT_EQ(firstVisible(memo()), 1010 - page);

    for (int i = 0; i < 5; ++i)
        send(memo(), WM_VSCROLL, SB_LINEUP);
    pump();
    // Five lines up from the followed position, 1010 - page. The next ten lines must widen the
    // range to 1020 lines, last index 1019, without moving the top.
    const int away = 1005 - page;
    EXPECT_EQ(firstVisible(memo()), away);
    appendNumbered(10);
    pump();
    EXPECT_EQ(firstVisible(memo()), away);
    EXPECT_EQ(scrollInfo(memo(), SB_VERT).nMax, 1019);

    // Reaching the bottom turns following on again, so the ten lines after it, 1030 in all, pull
    // the view along.
    send(memo(), WM_VSCROLL, SB_BOTTOM);
    appendNumbered(10);
    pump();
    EXPECT_EQ(firstVisible(memo()), 1030 - page);

    // Keys that take the caret and view up stop it too.
    press(memo(), VK_PRIOR);
    appendNumbered(10);
    pump();
    // Page Up went from 1030 - page to one page less, and the ten new lines left it there.
    EXPECT_EQ(firstVisible(memo()), 1030 - 2 * page);
    press(memo(), VK_END, {VK_CONTROL});
    pump();
    EXPECT_EQ(firstVisible(memo()), 1040 - page);

    // A wheel turn down at the bottom while lines stream in keeps following.
    appendNumbered(10);
    // Sent before any pump, while the ten lines above may not yet be in the scroll range. The
    // wheel must not count as leaving the end: the top has to arrive at 1060 - page, with both
    // batches included.
    send(memo(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)));
    appendNumbered(10);
    pump();
    EXPECT_EQ(firstVisible(memo()), 1060 - page);
}

TEST_F(MemoViewTest, ASelectionStopsFollowing) {
    appendNumbered(1000);
    const int page = rows();
    press(memo(), VK_END, {VK_CONTROL});
    // Selects from the end of the last line back to its start. The view still stands at the bottom
    // here, so the selection alone has to stop the following.
    press(memo(), VK_HOME, {VK_SHIFT});
    appendNumbered(10);
    pump();
    EXPECT_EQ(firstVisible(memo()), 1000 - page);
    // The selection is where it was, not dragged along with the end.
    EXPECT_EQ(copied(), "line 999");
}

TEST_F(MemoViewTest, CaretAtTheEndMovesWithTheEnd) {
    append({"one"});
    appendNumbered(3);
    press(memo(), VK_HOME, {VK_SHIFT});
    EXPECT_EQ(copied(), "line 2");
}

TEST_F(MemoViewTest, KeyboardSelectionIsCopiedAsText) {
    append({"alpha", "beta\0gamma"s, "delta"});
    using Keys = std::vector<std::pair<int, std::vector<int>>>; // key, keys held
    const struct {
        const char* name;
        Keys keys;
        std::string text;
        int copyKey;
    } cases[] = {
        {"Shift+End",
         {{VK_HOME, {VK_CONTROL}}, {VK_DOWN, {}}, {VK_END, {VK_SHIFT}}},
         "beta"s + dot + "gamma",
         'C'},
        {"Ctrl+A", {{'A', {VK_CONTROL}}}, "alpha\r\nbeta"s + dot + "gamma\r\ndelta", 'C'},
        {"Ctrl+Insert copies too",
         {{'A', {VK_CONTROL}}},
         "alpha\r\nbeta"s + dot + "gamma\r\ndelta",
         VK_INSERT},
        {"Shift+Down takes the line break",
         {{VK_HOME, {VK_CONTROL}}, {VK_DOWN, {VK_SHIFT}}},
         "alpha\r\n",
         'C'},
        {"Shift+Home at the end", {{VK_END, {VK_CONTROL}}, {VK_HOME, {VK_SHIFT}}}, "delta", 'C'},
        {"Shift+Right twice",
         {{VK_HOME, {VK_CONTROL}}, {VK_RIGHT, {VK_SHIFT}}, {VK_RIGHT, {VK_SHIFT}}},
         "al",
         'C'},
        {"Shift+Left across a line break",
         {{VK_HOME, {VK_CONTROL}}, {VK_DOWN, {}}, {VK_LEFT, {VK_SHIFT}}, {VK_LEFT, {VK_SHIFT}}},
         "a\r\n",
         'C'},
        {"Ctrl+Shift+End",
         {{VK_HOME, {VK_CONTROL}}, {VK_RIGHT, {}}, {VK_END, {VK_SHIFT, VK_CONTROL}}},
         "lpha\r\nbeta"s + dot + "gamma\r\ndelta",
         'C'},
        {"a plain move drops the selection", {{'A', {VK_CONTROL}}, {VK_LEFT, {}}}, "", 'C'},
    };
    // The cases share one pane and are not reset in between. That works because each begins with
    // Ctrl+Home, Ctrl+End or Ctrl+A, which do not depend on where the caret was.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [key, held] : c.keys) {
            // Held for one key only: the object goes out of scope with each step, so a Shift from
            // one step does not turn the next plain move into a selection.
            HeldKeys hold(held);
            send(memo(), WM_KEYDOWN, static_cast<WPARAM>(key), 1);
        }
        EXPECT_EQ(copied(c.copyKey), c.text);
    }
    press(memo(), 'A', {VK_CONTROL});
    // Offsets count a line break as two: 5 + 2 + 10 + 2 + 5 = 24, with the NUL in the middle line
    // counted as one character.
    EXPECT_EQ(selection(), std::make_pair(DWORD{0}, DWORD{24}));
}

TEST_F(MemoViewTest, MouseSelects) {
    append({"alpha", "beta\0gamma"s, "Domain Name: EXAMPLE.COM"});
    const int h = lineHeight();
    // Aims at the middle of a row, so a pixel of rounding in the height cannot hit the
    // neighbouring row.
    const auto at = [&](int x, int row) { return MAKELPARAM(x, row * h + h / 2); };

    send(memo(), WM_LBUTTONDOWN, MK_LBUTTON, at(0, 0));
    EXPECT_EQ(GetFocus(), memo());
    send(memo(), WM_MOUSEMOVE, MK_LBUTTON, at(395, 1));
    send(memo(), WM_LBUTTONUP, 0, at(395, 1));
    EXPECT_EQ(copied(), "alpha\r\nbeta"s + dot + "gamma");

    // A plain click drops the old selection and sets the anchor at the end of "alpha". The
    // Shift+click extends from there, which is why the copied text begins with the line break.
    send(memo(), WM_LBUTTONDOWN, MK_LBUTTON, at(395, 0));
    send(memo(), WM_LBUTTONUP, 0, at(395, 0));
    {
        // Shift is given both as key state and as MK_SHIFT in the message, as with a real click.
        HeldKeys shift({VK_SHIFT});
        send(memo(), WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, at(395, 2));
        send(memo(), WM_LBUTTONUP, MK_SHIFT, at(395, 2));
    }
    EXPECT_EQ(copied(), "\r\nbeta"s + dot + "gamma\r\nDomain Name: EXAMPLE.COM");

    send(memo(), WM_LBUTTONDBLCLK, MK_LBUTTON, at(390, 2));
    send(memo(), WM_LBUTTONUP, 0, at(390, 2));
    // The word under a double click to the right of the text is the last one, and the dot does not
    // split it.
    EXPECT_EQ(copied(), "EXAMPLE.COM");
}

TEST_F(MemoViewTest, DragBelowTheWindowScrollsAndSelects) {
    appendNumbered(1000);
    send(memo(), WM_VSCROLL, SB_TOP);
    pump();
    send(memo(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
    RECT r;
    GetWindowRect(memo(), &r);
    SetCursorPos(r.left + 50, r.bottom + 40); // held below the window: the view keeps scrolling
    const DWORD end = GetTickCount() + 400;
    while (static_cast<int>(end - GetTickCount()) > 0) {
        pump();
        Sleep(10);
    }
    // Read before the button is released, while the drag is still on.
    const int scrolled = firstVisible(memo());
    send(memo(), WM_LBUTTONUP, 0, MAKELPARAM(50, r.bottom - r.top + 40));
    EXPECT_GT(scrolled, 2);
    const std::string text = copied();
    EXPECT_EQ(text.rfind("line 0\r\nline 1\r\n", 0), 0u) << text.substr(0, 40);
    EXPECT_GT(std::count(text.begin(), text.end(), '\n'), scrolled);
}

TEST_F(MemoViewTest, SetFontChangesRowsAndWidths) {
    appendNumbered(1000);
    win.view().Append(std::string(100, 'm'));
    pump();
    const SCROLLINFO before = scrollInfo(memo(), SB_HORZ);
    const int rowsBefore = rows();
    HFONT big = CreateFontA(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma");
    win.view().SetFont(win::share(win::Font(big)), RGB(0, 0, 128));
    pump();
    EXPECT_LT(rows(), rowsBefore / 2);
    EXPECT_GT(scrollInfo(memo(), SB_HORZ).nMax, before.nMax * 2);
    // 1000 numbered lines and the wide one make 1001. The larger font shows fewer rows, so the top
    // line has to move down for the last line to stay in view.
    EXPECT_EQ(firstVisible(memo()), 1001 - rows()); // still at the bottom
    // A null font puts the pane back on its default one, so the row count must return to the first
    // value.
    win.view().SetFont(nullptr, GetSysColor(COLOR_WINDOWTEXT));
    pump();
    EXPECT_EQ(rows(), rowsBefore);
}

// The form gives the pane its font before making its window, so that only that
// font is measured: the view lays out with it just as with a font set later.
TEST_F(MemoViewTest, AFontSetBeforeTheWindowIsMadeIsTheOneItLaysOutWith) {
    HFONT big = CreateFontA(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma");
    const win::SharedFont font = win::share(win::Font(big));
    win.view().SetFont(font, RGB(0, 0, 0));
    ui::MemoView early;
    early.SetFont(font, RGB(0, 0, 0));
    RECT bounds{};
    GetWindowRect(memo(), &bounds);
    // From screen to the frame's client coordinates, which a child window's position is given in.
    // Both panes then have the same size, so their pages and ranges can be compared directly.
    MapWindowPoints(nullptr, win.frame(), reinterpret_cast<POINT*>(&bounds), 2);
    ASSERT_TRUE(early.Create(win.frame(), 101, bounds));
    // The same lines go to a pane that got the font after its window was made and to one that had
    // it before.
    for (ui::MemoView* view : {&win.view(), &early}) {
        for (int i = 0; i < 100; ++i)
            view->Append("line " + std::to_string(i));
        view->Append(std::string(100, 'm'));
    }
    pump();
    const SCROLLINFO later = scrollInfo(memo(), SB_VERT);
    // lineHeight() still measures the stock font here, so the bound is half of the rows that font
    // would give: with 13 pixels a row, 300 / 13 / 2 = 11.
    EXPECT_LT(static_cast<int>(later.nPage), 300 / lineHeight() / 2); // the big font's rows
    EXPECT_EQ(scrollInfo(early.Handle(), SB_VERT).nPage, later.nPage);
    EXPECT_EQ(scrollInfo(early.Handle(), SB_HORZ).nMax, scrollInfo(memo(), SB_HORZ).nMax);
    EXPECT_EQ(firstVisible(early.Handle()), firstVisible(memo()));
}

// The pane holds a share of its font: the font value it came from may go first.
TEST_F(MemoViewTest, KeepsItsFontAfterTheFontValueIsGone) {
    {
        win::TFont font;
        font.Name = "Tahoma";
        font.Height = -40;
        win.view().SetFont(font.SharedHandle(), font.RealColor());
    }
    const auto font = reinterpret_cast<HFONT>(send(memo(), WM_GETFONT, 0));
    LOGFONTA lf{};
    // GetObject returns 0 for a handle that has been deleted, so the full size shows that the font
    // outlived the TFont above.
    ASSERT_EQ(GetObjectA(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
    EXPECT_STREQ(lf.lfFaceName, "Tahoma");
}

TEST_F(MemoViewTest, ClearResetsCaretSelectionAndView) {
    appendNumbered(1000);
    // Leaves the pane scrolled away and with everything selected, so the checks after Clear have
    // old state to find if any of it survives.
    send(memo(), WM_VSCROLL, SB_TOP);
    press(memo(), 'A', {VK_CONTROL});
    win.view().Clear();
    EXPECT_EQ(selection(), std::make_pair(DWORD{0}, DWORD{0}));
    EXPECT_EQ(send(memo(), WM_GETTEXTLENGTH), 0);
    EXPECT_EQ(send(memo(), EM_GETLINECOUNT), 1);
    EXPECT_EQ(copied(), "");
    press(memo(), VK_END, {VK_SHIFT, VK_CONTROL}); // caret must be in range, not at line 999
    EXPECT_EQ(copied(), "");
    pump();
    EXPECT_EQ(scrollInfo(memo(), SB_VERT).nPos, 0);

    // Following again: the user had scrolled to the top before the clear.
    appendNumbered(1000);
    EXPECT_EQ(firstVisible(memo()), 0); // not before the next paint
    const int page = rows();
    EXPECT_EQ(firstVisible(memo()), 1000 - page);
    press(memo(), VK_HOME, {VK_SHIFT});
    EXPECT_EQ(copied(), "line 999");
}

TEST_F(MemoViewTest, ContextMenuForMouseAndKeyboard) {
    std::vector<POINT> calls;
    win.view().OnContextMenu = [&](POINT p) { calls.push_back(p); };
    // Also empties the list after each check, so a second, unwanted call for one message is
    // counted here or by the next check.
    const auto expectOneCall = [&](POINT want) {
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].x, want.x);
        EXPECT_EQ(calls[0].y, want.y);
        calls.clear();
    };
    append({"alpha", "beta"});

    // The button message carries client coordinates, while the handler is expected to get screen
    // ones, hence the conversion below. WM_CONTEXTMENU further down is in screen coordinates
    // already and must pass through unchanged.
    send(memo(), WM_RBUTTONUP, 0, MAKELPARAM(30, 40));
    POINT click{30, 40};
    ClientToScreen(memo(), &click);
    expectOneCall(click);

    send(memo(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(memo()), MAKELPARAM(500, 600));
    expectOneCall({500, 600});

    // Menu key or Shift+F10: a point just under the caret (end of "beta").
    send(memo(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(memo()), -1);
    ASSERT_EQ(calls.size(), 1u);
    RECT client;
    GetClientRect(memo(), &client);
    MapWindowPoints(memo(), nullptr, reinterpret_cast<POINT*>(&client), 2);
    EXPECT_TRUE(PtInRect(&client, calls[0])) << calls[0].x << "," << calls[0].y;
    EXPECT_GT(calls[0].x, client.left + 10);
    // The caret is in the second row, so a point below it lies more than one row height from the
    // top.
    EXPECT_GT(calls[0].y, client.top + lineHeight());
    calls.clear();

    {
        HeldKeys shift({VK_SHIFT}); // Shift+F10 reaches the handler through DefWindowProc
        send(memo(), WM_SYSKEYDOWN, VK_F10, 1);
        // The two top bits of lParam say that the key was down before and is now being released,
        // as a real key-up does.
        send(memo(), WM_SYSKEYUP, VK_F10, 0xC0000001);
    }
    EXPECT_EQ(calls.size(), 1u);
    calls.clear();

    win.view().OnContextMenu = nullptr;
    send(memo(), WM_RBUTTONUP, 0, MAKELPARAM(30, 40)); // no handler: nothing, no menu
}

TEST_F(MemoViewTest, WheelScrollsDownAndSideways) {
    UINT perNotch = 3;
    SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &perNotch, 0);
    appendNumbered(1000);
    win.view().Append(std::string(400, 'W'));
    send(memo(), WM_VSCROLL, SB_TOP);
    send(memo(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-2 * WHEEL_DELTA)));
    EXPECT_EQ(firstVisible(memo()), static_cast<int>(2 * perNotch));
    send(memo(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA));
    EXPECT_EQ(firstVisible(memo()), static_cast<int>(perNotch));
    // Half notches add up.
    send(memo(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA / 2)));
    EXPECT_EQ(firstVisible(memo()), static_cast<int>(perNotch));
    send(memo(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA / 2)));
    EXPECT_EQ(firstVisible(memo()), static_cast<int>(2 * perNotch));

    // With Shift a turn down scrolls to the right, and the very long line provides the range for
    // it. The position is read from the scroll bar, hence the pump first.
    send(memo(), WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, static_cast<WORD>(-WHEEL_DELTA)));
    pump();
    const int afterShiftWheel = scrollInfo(memo(), SB_HORZ).nPos;
    EXPECT_GT(afterShiftWheel, 0);
    // The signs differ between the wheels: a positive turn goes up on the vertical one but to the
    // right on the horizontal one.
    send(memo(), 0x020E /* WM_MOUSEHWHEEL */, MAKEWPARAM(0, WHEEL_DELTA));
    pump();
    EXPECT_GT(scrollInfo(memo(), SB_HORZ).nPos, afterShiftWheel);
}

TEST_F(MemoViewTest, HorizontalRangeReachesTheWidestLine) {
    HDC dc = GetDC(memo());
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE wide{};
    const std::string w(300, 'W');
    GetTextExtentPoint32A(dc, w.data(), static_cast<int>(w.size()), &wide);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(memo(), dc);

    // A tab at the start of a line or after another tab is eight average widths wide, so 100 tabs
    // make 800 of them: 4800 pixels if the average is 6.
    const struct {
        const char* name;
        std::string line;
        long long width;
    } cases[] = {
        {"wide letters", w, wide.cx},
        {"tabs, eight average characters each", std::string(100, '\t'), 800LL * tm.tmAveCharWidth},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        win.view().Clear();
        win.view().Append("short");
        win.view().Append(c.line);
        win.view().Append("short again");
        pump();
        const SCROLLINFO si = scrollInfo(memo(), SB_HORZ);
        // nMax is the last pixel, so nMax + 1 is the width the bar covers. It may exceed the
        // widest line by up to 10 pixels but never cut it off. The short lines before and after
        // show that the maximum counts, not the latest line.
        EXPECT_GE(si.nMax + 1, c.width);
        EXPECT_LE(si.nMax + 1, c.width + 10);
        send(memo(), WM_HSCROLL, SB_RIGHT);
        pump();
        // The last position that still fills the page: a width of 2400 with a page of 400 ends at
        // 2000.
        EXPECT_EQ(scrollInfo(memo(), SB_HORZ).nPos, si.nMax + 1 - static_cast<int>(si.nPage));
    }
}

// How many more GDI objects this process can make: fills the handle table (or the
// per-process quota) with brushes, then frees them. Wine does not answer
// GetGuiResources, and this works the same on Windows.
std::size_t gdiHeadroom() {
    std::vector<HBRUSH> made;
    // The cap ends the loop on a system where creating brushes does not fail before that.
    while (made.size() < 200'000) {
        HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
        if (!b) break;
        made.push_back(b);
    }
    for (HBRUSH b : made)
        DeleteObject(b);
    // The vector still holds the old handle values after the brushes are deleted, so its size is
    // the number that could be made.
    return made.size();
}

TEST_F(MemoViewTest, PaintingLeaksNoGdiObjects) {
    appendNumbered(200);
    win.view().Append("tab\there, NUL\0there"s);
    press(memo(), VK_HOME, {VK_CONTROL});
    press(memo(), VK_END, {VK_SHIFT}); // a selection, so highlighted runs are drawn too
    SetFocus(memo());
    const auto paints = [&](int n) {
        for (int i = 0; i < n; ++i) {
            InvalidateRect(memo(), nullptr, FALSE);
            UpdateWindow(memo());
            // Jumps to the other end at each hundredth paint, bottom at 0 and 200, top at 100 and
            // 300, so both the selected first line and the tab and NUL line get drawn.
            if (i % 100 == 0) send(memo(), WM_VSCROLL, i % 200 ? SB_TOP : SB_BOTTOM);
        }
        pump();
    };
    // A first round lets the pane make whatever it creates once and keeps, so that this does not
    // count as a leak.
    paints(50);
    const std::size_t before = gdiHeadroom();
    paints(1000);
    const std::size_t after = gdiHeadroom();
    EXPECT_GT(before, 1000u);
    // Two handles of slack allow for other use in the process. One object lost per paint would
    // take about 1000. The check above makes sure that there was that much room to lose.
    EXPECT_GE(after + 2, before) << "headroom before " << before << ", after " << after;
}

} // namespace
