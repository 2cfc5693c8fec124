// Figures for the output pane under Wine, printed rather than tightly asserted:
// the bounds only catch work that grows with the line count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "test_window.h"

namespace {

using namespace memo_test;

double nowMs() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return 1000.0 * static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

// Line i, 70 bytes, built in place so the figures measure the pane and not the
// test's string building.
std::string_view lineOf70(int i) {
    static char buf[71];
    std::memset(buf, 'x', 70);
    const int n = std::snprintf(buf, sizeof buf, "line %d ", i);
    buf[n] = ' ';
    return {buf, 70};
}

struct Stream {
    double totalMs = 0;
    double slowestMessageMs = 0;
    int paints = 0;
};

// Lines arrive as a socket would deliver them: one posted message per read of
// about 8 KB, the next read already queued behind it, so the queue stays busy.
// The message loop is an ordinary one.
Stream streamLines(TestWindow& win, int lines, int perRead) {
    constexpr UINT readMsg = WM_APP + 7;
    Stream r;
    int sent = 0;
    const double start = nowMs();
    PostMessageA(win.frame(), readMsg, 0, 0);
    MSG msg;
    while (sent < lines && GetMessageA(&msg, nullptr, 0, 0)) {
        const double t0 = nowMs();
        if (msg.message == readMsg) {
            for (int k = 0; k < perRead && sent < lines; ++k)
                win.view().Append(lineOf70(sent++));
            PostMessageA(win.frame(), readMsg, 0, 0);
        } else {
            r.paints += msg.message == WM_PAINT;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        r.slowestMessageMs = std::max(r.slowestMessageMs, nowMs() - t0);
    }
    pump();
    UpdateWindow(win.memo());
    r.totalMs = nowMs() - start;
    return r;
}

double repaintMs(HWND memo, int times) {
    const double start = nowMs();
    for (int i = 0; i < times; ++i) {
        InvalidateRect(memo, nullptr, FALSE);
        UpdateWindow(memo);
    }
    return (nowMs() - start) / times;
}

TEST(MemoViewTiming, AppendAMillionLinesWhilePumping) {
    TestWindow win(600, 400);
    const Stream s = streamLines(win, 1'000'000, 117);
    std::printf("[figure] 1,000,000 lines of 70 bytes appended and pumped: %.0f ms "
                "(%d paints, slowest message %.1f ms)\n",
                s.totalMs, s.paints, s.slowestMessageMs);
    ASSERT_EQ(win.view().Lines().count(), 1'000'000u);
    EXPECT_EQ(send(win.memo(), EM_GETLINECOUNT), 1'000'000);
    EXPECT_EQ(scrollInfo(win.memo(), SB_VERT).nMax, 999'999);
    // Hangs only: the suite runs beside builds on every CPU; speed is the benchmark's.
    EXPECT_LT(s.totalMs, 120'000);
    EXPECT_LT(s.slowestMessageMs, 2'000);
}

// A reply appended in one go, the thread never back in its message loop: the
// pane still paints itself now and then, so the user sees the reply arrive.
LRESULT CALLBACK countPaints(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    static int* paints = nullptr;
    static WNDPROC next = nullptr;
    if (!hwnd) { // set up: wp the counter, lp the window procedure to call on
        paints = reinterpret_cast<int*>(wp);
        next = reinterpret_cast<WNDPROC>(lp);
        return 0;
    }
    if (msg == WM_PAINT) ++*paints;
    return CallWindowProcA(next, hwnd, msg, wp, lp);
}

TEST(MemoViewTiming, PaintsWhileAppendsKeepTheThreadBusy) {
    TestWindow win(600, 400);
    UpdateWindow(win.memo());
    int paints = 0;
    const auto old = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(win.memo(), GWLP_WNDPROC));
    countPaints(nullptr, 0, reinterpret_cast<WPARAM>(&paints), reinterpret_cast<LPARAM>(old));
    SetWindowLongPtrA(win.memo(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&countPaints));
    // Long enough for a few catch-ups, however slow the machine.
    const double start = nowMs();
    int lines = 0;
    while (nowMs() - start < 450 || lines < 1000)
        win.view().Append(lineOf70(lines++));
    SetWindowLongPtrA(win.memo(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    EXPECT_GE(paints, 2) << lines << " lines";
}

TEST(MemoViewTiming, AppendWithoutAWindow) {
    // The part of Append that is not window work: the model and the width tracking.
    const std::string line(lineOf70(0));
    TestWindow host(600, 400);
    ui::MemoView view;
    const double start = nowMs();
    for (int i = 0; i < 1'000'000; ++i)
        view.Append(line);
    std::printf("[figure] 1,000,000 Appends to a pane with no window: %.0f ms\n", nowMs() - start);
    ASSERT_EQ(view.Lines().count(), 1'000'000u);
    EXPECT_EQ(view.Lines().textBytes(), 70'000'000u);
    EXPECT_EQ(view.Lines().line(999'999), line);

    // A window made afterwards shows all of it, as wide as the line is.
    const HWND memo = view.Create(host.frame(), 2, RECT{0, 0, 600, 400});
    ASSERT_NE(memo, nullptr);
    pump();
    EXPECT_EQ(send(memo, EM_GETLINECOUNT), 1'000'000);
    EXPECT_EQ(scrollInfo(memo, SB_VERT).nMax, 999'999);
    HDC dc = GetDC(memo);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    GetTextExtentPoint32A(dc, line.data(), static_cast<int>(line.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(memo, dc);
    EXPECT_GE(scrollInfo(memo, SB_HORZ).nMax + 1, size.cx);
}

TEST(MemoViewTiming, AppendWithAPaintAfterEveryRead) {
    // The slow case for scroll-bar updates: the queue goes idle after every read,
    // and each time the bar must have caught up with the lines.
    TestWindow win(600, 400);
    int behind = 0;
    const double start = nowMs();
    for (int sent = 0; sent < 100'000;) {
        for (int k = 0; k < 117 && sent < 100'000; ++k)
            win.view().Append(lineOf70(sent++));
        pump();
        behind += scrollInfo(win.memo(), SB_VERT).nMax != sent - 1;
    }
    std::printf("[figure] 100,000 lines, pumped to idle after each 117-line read: %.0f ms\n",
                nowMs() - start);
    EXPECT_EQ(behind, 0) << "reads after which the idle pane's scroll bar was behind";
    EXPECT_EQ(send(win.memo(), EM_GETLINECOUNT), 100'000);
    const SCROLLINFO si = scrollInfo(win.memo(), SB_VERT);
    EXPECT_EQ(si.nPos, 100'000 - static_cast<int>(si.nPage)); // it followed the end
    EXPECT_EQ(firstVisible(win.memo()), si.nPos);
}

TEST(MemoViewTiming, RepaintCostsTheSameAtAHundredAndAMillionLines) {
    TestWindow win(600, 400);
    for (int i = 0; i < 100; ++i) // more than a window full
        win.view().Append(lineOf70(i));
    pump();
    repaintMs(win.memo(), 20);
    const double small = repaintMs(win.memo(), 200);
    for (int i = 100; i < 1'000'000; ++i)
        win.view().Append(lineOf70(i));
    pump();
    repaintMs(win.memo(), 20);
    const double large = repaintMs(win.memo(), 200);

    const double start = nowMs();
    for (int i = 0; i < 100; ++i) {
        send(win.memo(), WM_VSCROLL, i % 2 ? SB_LINEDOWN : SB_LINEUP);
        UpdateWindow(win.memo());
    }
    const double scroll = (nowMs() - start) / 100;
    std::printf("[figure] repaint at 100 lines: %.2f ms; at the bottom of 1,000,000: %.2f ms; "
                "line scroll there (with scroll bar): %.2f ms\n",
                small, large, scroll);
    // Against a repaint measured here and now: a million lines must not cost
    // what a hundred do many times over, however busy the machine.
    EXPECT_LT(large, small * 3 + 50);
    EXPECT_LT(scroll, 2'000);

    const double copyStart = nowMs();
    press(win.memo(), 'A', {VK_CONTROL});
    press(win.memo(), 'C', {VK_CONTROL});
    const double copyMs = nowMs() - copyStart;
    const std::size_t copied = clipboardText().size();
    std::printf("[figure] Ctrl+A, Ctrl+C of 1,000,000 lines (%zu bytes): %.0f ms\n", copied,
                copyMs);
    EXPECT_EQ(copied, static_cast<std::size_t>(send(win.memo(), WM_GETTEXTLENGTH)));
}

} // namespace
