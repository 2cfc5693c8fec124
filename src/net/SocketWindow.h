#pragma once
// A hidden message-only window that receives a component's WSAAsyncSelect
// notifications, so socket events are handled from the message loop.
#include <windows.h>

#include <functional>

#include "win/Window.h"

namespace net {

class SocketWindow : public win::Window {
  public:
    // The message WSAAsyncSelect posts; wParam is the socket, lParam the event and error.
    static constexpr UINT SocketMessage = WM_APP + 0x101;

    using Handler = std::function<void(WPARAM socket, LPARAM event)>;
    explicit SocketWindow(Handler onSocketMessage); // throws std::runtime_error

    // Drops notifications already queued: after a socket is closed its events
    // would otherwise arrive later, and Winsock reuses handle values.
    void discardQueued();

  protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  private:
    Handler onSocketMessage_;
};

} // namespace net
