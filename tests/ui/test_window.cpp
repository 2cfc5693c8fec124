/*
 * Puts a memo pane into a frame window that the tests share and drives it with sent messages, a
 * faked key state and clipboard reads. The constructor sizes the frame, creates the pane in it and
 * pumps, so a test starts from an idle queue. Message queues and key state belong to a thread, so
 * all of this must run on the thread that made the frame.
 */
#include "test_window.h"

#include <cstring>
#include <stdexcept>

namespace memo_test {
namespace {

constexpr const char* frameClass = "MorvaneMemoTestFrame";

// One frame for the whole run: under Wine without a window manager, destroying a
// top-level window waits two seconds for it to be withdrawn.
HWND sharedFrame() {
    static HWND frame = nullptr;
    if (frame) return frame;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = frameClass;
    RegisterClassExA(&wc);
    frame = CreateWindowExA(0, frameClass, "MemoView test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20,
                            20, 640, 480, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!frame) throw std::runtime_error("cannot create the test frame");
    return frame;
}

} // namespace

TestWindow::TestWindow(int width, int height) {
    frame_ = sharedFrame();
    // This is the frame's outer size: a 600 by 400 pane gets 640 by 460, which has to hold the 10
    // pixel offset, the borders and the caption.
    SetWindowPos(frame_, nullptr, 0, 0, width + 40, height + 60, SWP_NOMOVE | SWP_NOZORDER);
    memo_.Create(frame_, 100, RECT{10, 10, 10 + width, 10 + height});
    pump();
}

TestWindow::~TestWindow() {
    // Members are destroyed after this body, so queued messages are dispatched while the pane
    // still exists.
    pump();
}

void pump() {
    MSG msg;
    // WM_PAINT keeps coming while a window has an invalid region, so the loop ends only once
    // painting has validated it.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

HeldKeys::HeldKeys(const std::vector<int>& keys) {
    GetKeyboardState(saved_);
    BYTE state[256];
    std::memcpy(state, saved_, sizeof state);
    for (int k : keys)
        state[k] |= 0x80;
    SetKeyboardState(state);
}

HeldKeys::~HeldKeys() {
    SetKeyboardState(saved_);
}

void press(HWND hwnd, int key, const std::vector<int>& held) {
    HeldKeys keys(held);
    SendMessageA(hwnd, WM_KEYDOWN, static_cast<WPARAM>(key), 1);
    // Bits 30 and 31 say that the key was down and is now being released; the low word is a repeat
    // count of 1.
    SendMessageA(hwnd, WM_KEYUP, static_cast<WPARAM>(key), 0xC0000001);
}

std::string clipboardText() {
    std::string text;
    if (!OpenClipboard(nullptr)) throw std::runtime_error("cannot open the clipboard");
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(data))) {
            // The copy stops at the first NUL and must be made before the unlock. The clipboard
            // keeps ownership of the handle, so it is not freed here.
            text = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

LRESULT send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return SendMessageA(hwnd, msg, wp, lp);
}

int firstVisible(HWND memo) {
    return static_cast<int>(send(memo, EM_GETFIRSTVISIBLELINE));
}

SCROLLINFO scrollInfo(HWND hwnd, int bar) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(hwnd, bar, &si);
    return si;
}

} // namespace memo_test
