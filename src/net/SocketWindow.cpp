/*
 * Creates the message-only window and passes each SocketMessage to the stored handler, while any
 * other message goes to DefaultProc.
 */
#include "net/SocketWindow.h"

#include <stdexcept>

namespace net {
namespace {
constexpr const char* className = "MorvaneIPPortWindow";
}

SocketWindow::SocketWindow(Handler onSocketMessage) : onSocketMessage_(std::move(onSocketMessage)) {
    RegisterOwnClass({className, 0, nullptr, nullptr});
    if (!CreateOwnWindow(0, className, "", 0, RECT{}, HWND_MESSAGE, 0))
        throw std::runtime_error("Cannot create the socket window.");
}

void SocketWindow::discardQueued() {
    MSG msg;
    // Messages are removed without being dispatched, so the handler never sees them, whichever
    // socket they came from.
    while (PeekMessageA(&msg, handle_, SocketMessage, SocketMessage, PM_REMOVE)) {
    }
}

LRESULT SocketWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != SocketMessage) return DefaultProc(msg, wParam, lParam);
    onSocketMessage_(wParam, lParam);
    return 0;
}

} // namespace net
