// Opening, closing and sending on the component's one connection.
#include <algorithm>

#include "core/socket_errors.h"
#include "net/IPPortImpl.h"

namespace net {
namespace {

// Large reads keep a long reply cheap: one recv and one splitter pass per 64 KB.
constexpr std::size_t receiveChunk = 64 * 1024;
// A query line fits any send buffer; a full one means a stalled peer, so wait briefly.
constexpr long sendWaitSeconds = 5;

u_short networkPort(int port) {
    const auto p = static_cast<u_short>(port);
    return static_cast<u_short>((p >> 8) | (p << 8));
}

} // namespace

void TIPPort::Impl::throwLastError() const {
    const int code = library->api().WSAGetLastError();
    throw EIPPort(code, core::describeSocketError(code));
}

void TIPPort::Impl::open() {
    if (socket.valid()) return;
    if (address == 0) throw EIPPort(102, "The RemoteHost address is invalid (0.0.0.0).");
    const WinsockApi& api = library->api();
    SocketHandle s(api, api.socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!s.valid()) throwLastError();
    try {
        if (keepAlive) {
            const BOOL on = TRUE;
            api.setsockopt(s.get(), SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on),
                           sizeof on);
        }
        // Makes the socket non-blocking; events go to the hidden window.
        if (api.WSAAsyncSelect(s.get(), window.Handle(), SocketWindow::SocketMessage,
                               FD_CONNECT | FD_READ | FD_CLOSE) == SOCKET_ERROR)
            throwLastError();
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = networkPort(port);
        to.sin_addr.s_addr = address;
        if (api.connect(s.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
                SOCKET_ERROR &&
            api.WSAGetLastError() != WSAEWOULDBLOCK)
            throwLastError();
    } catch (...) {
        s.reset();
        window.discardQueued();
        throw;
    }
    socket = std::move(s);
    ++generation;
    reading = true;
    splitter = std::make_shared<core::LineSplitter>(
        eol, static_cast<std::size_t>(std::max(1, maxLineLength)));
    buffer.resize(receiveChunk);
}

void TIPPort::Impl::close() {
    if (!socket.valid()) return;
    if (!linger) {
        const struct linger abortive { 1, 0 };
        library->api().setsockopt(socket.get(), SOL_SOCKET, SO_LINGER,
                                  reinterpret_cast<const char*>(&abortive), sizeof abortive);
    }
    socket.reset();
    // Winsock reuses socket values at once: an old event must not reach the next connection.
    window.discardQueued();
    queued.clear();
    reading = false;
    ++generation;
}

void TIPPort::Impl::send(const std::string& text) {
    if (!socket.valid()) throw EIPPort(WSAENOTCONN, core::describeSocketError(WSAENOTCONN));
    if (text.empty()) return;
    const WinsockApi& api = library->api();
    const int size = static_cast<int>(text.size());
    int sent = api.send(socket.get(), text.data(), size, 0);
    if (sent == SOCKET_ERROR && api.WSAGetLastError() == WSAEWOULDBLOCK) {
        fd_set writable{};
        writable.fd_count = 1;
        writable.fd_array[0] = socket.get();
        timeval wait{sendWaitSeconds, 0};
        if (api.select(0, nullptr, &writable, nullptr, &wait) > 0)
            sent = api.send(socket.get(), text.data(), size, 0);
        else
            throw EIPPort(WSAEWOULDBLOCK, core::describeSocketError(WSAEWOULDBLOCK));
    }
    if (sent == SOCKET_ERROR) throwLastError();
    // Part of a line on the wire would garble the query: say so rather than go on.
    if (sent != size) throw EIPPort(WSAEWOULDBLOCK, core::describeSocketError(WSAEWOULDBLOCK));
}

} // namespace net
