#pragma once
// Windows Sockets 1.1 reached only through WSOCK32.DLL loaded at run time, so the
// program starts (and shows its window) on a system without a network stack.
// winsock.h is used for its types and prototypes only: nothing here calls a
// winsock function directly, so the linker never imports WSOCK32.DLL.
#include <winsock.h>

#include <memory>
#include <utility>

#include "win/Handles.h"
#include "win/SystemLibrary.h"

namespace net {

// Every function the component uses, one line each.
#define WINSOCK_FUNCTIONS(X)                                                                       \
    X(WSAStartup)                                                                                  \
    X(WSACleanup)                                                                                  \
    X(WSAGetLastError)                                                                             \
    X(WSAAsyncSelect)                                                                              \
    X(socket)                                                                                      \
    X(connect)                                                                                     \
    X(closesocket)                                                                                 \
    X(recv)                                                                                        \
    X(send)                                                                                        \
    X(select)                                                                                      \
    X(setsockopt)                                                                                  \
    X(getpeername)                                                                                 \
    X(inet_addr)                                                                                   \
    X(gethostbyname)

WIN_FUNCTION_TABLE(WinsockApi, WINSOCK_FUNCTIONS);

// The loaded and started library; WSACleanup and FreeLibrary on destruction.
class WinsockLibrary {
  public:
    // nullptr when the library is absent or WSAStartup(1.1) fails: the program
    // then runs without a network. Throws EIPPort(0, ...) when a function is missing.
    static std::unique_ptr<WinsockLibrary> load();
    ~WinsockLibrary();
    WinsockLibrary(const WinsockLibrary&) = delete;
    WinsockLibrary& operator=(const WinsockLibrary&) = delete;

    const WinsockApi& api() const { return api_; }

  private:
    explicit WinsockLibrary(win::Module module) : module_(std::move(module)) {}
    win::Module module_; // first: freed after WSACleanup
    WinsockApi api_{};
    bool started_ = false;
};

// A socket closed when it goes out of scope; move-only.
class SocketHandle {
  public:
    SocketHandle() = default;
    SocketHandle(const WinsockApi& api, SOCKET s) : api_(&api), socket_(s) {}
    SocketHandle(SocketHandle&& other) noexcept { swap(other); }
    SocketHandle& operator=(SocketHandle&& other) noexcept {
        SocketHandle(std::move(other)).swap(*this);
        return *this;
    }
    ~SocketHandle() { reset(); }

    SOCKET get() const { return socket_; }
    bool valid() const { return socket_ != INVALID_SOCKET; }
    void reset() {
        if (valid()) api_->closesocket(socket_);
        socket_ = INVALID_SOCKET;
    }

  private:
    void swap(SocketHandle& other) noexcept {
        std::swap(api_, other.api_);
        std::swap(socket_, other.socket_);
    }
    const WinsockApi* api_ = nullptr;
    SOCKET socket_ = INVALID_SOCKET;
};

} // namespace net
