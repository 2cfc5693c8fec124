#pragma once
// A hidden message-only window that receives a component's WSAAsyncSelect
// notifications, so socket events are handled from the message loop.
#include <windows.h>

#include <functional>

namespace net {

class SocketWindow {
  public:
    // The message WSAAsyncSelect posts; wParam is the socket, lParam the event and error.
    static constexpr UINT kSocketMessage = WM_APP + 0x101;

    using Handler = std::function<void(WPARAM socket, LPARAM event)>;
    explicit SocketWindow(Handler onSocketMessage); // throws std::runtime_error
    ~SocketWindow();
    SocketWindow(const SocketWindow&) = delete;
    SocketWindow& operator=(const SocketWindow&) = delete;

    HWND handle() const { return hwnd_; }
    // Drops notifications already queued: after a socket is closed its events
    // would otherwise arrive later, and Winsock reuses handle values.
    void discardQueued();

  private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    Handler onSocketMessage_;
    HWND hwnd_ = nullptr;
};

} // namespace net
