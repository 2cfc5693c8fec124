#include "net/SocketWindow.h"

#include <stdexcept>

#include "ui/Dispatch.h"

namespace net {
namespace {

constexpr const char* kClassName = "MorvaneIPPortWindow";

// Registered once for the process; it stays registered until the process ends.
const char* windowClass(WNDPROC proc) {
    static const bool registered = [proc] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kClassName;
        return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    if (!registered) throw std::runtime_error("Cannot register the socket window class.");
    return kClassName;
}

} // namespace

SocketWindow::SocketWindow(Handler onSocketMessage) : onSocketMessage_(std::move(onSocketMessage)) {
    hwnd_ = CreateWindowExA(0, windowClass(&SocketWindow::windowProc), "", 0, 0, 0, 0, 0,
                            HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr), this);
    if (!hwnd_) throw std::runtime_error("Cannot create the socket window.");
}

SocketWindow::~SocketWindow() {
    DestroyWindow(hwnd_);
}

void SocketWindow::discardQueued() {
    MSG msg;
    while (PeekMessageA(&msg, hwnd_, kSocketMessage, kSocketMessage, PM_REMOVE)) {
    }
}

LRESULT CALLBACK SocketWindow::windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    } else if (msg == kSocketMessage) {
        auto* self = reinterpret_cast<SocketWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (self) ui::guarded([&] { self->onSocketMessage_(wParam, lParam); });
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace net
