// Opening, closing and sending on the component's one connection.
#include <algorithm>

#include "core/socket_errors.h"
#include "net/IPPortImpl.h"

namespace net {
namespace {

// Large reads keep a long reply cheap: under Wine every FD_READ and recv costs
// trips to the server, so one recv and one splitter pass per 512 KB (a million
// lines came in 2.5x faster than in 64 KB reads). 1 MB reads were hardly faster
// than 512 KB ones and cost the peak another 0.5 MB (Wine touches every page
// of the buffer on each recv); 256 KB reads were clearly slower.
constexpr std::size_t receiveChunk = 512 * 1024;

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
                               FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE) == SOCKET_ERROR)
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
    outgoing.clear();
    reading = false;
    ++generation;
}

// The user's stop: the piece the splitter holds is shown as at the server's close.
void TIPPort::Impl::closeFlushed() {
    if (!socket.valid()) return;
    const unsigned current = generation;
    flushRest(current);
    if (current == generation) close();
}

// What does not fit the send buffer now goes on FD_WRITE, so the window never
// waits for a peer that has stopped reading.
void TIPPort::Impl::send(const std::string& text) {
    if (!socket.valid()) throw EIPPort(WSAENOTCONN, core::describeSocketError(WSAENOTCONN));
    outgoing += text;
    const int error = flushOutgoing();
    if (error) throw EIPPort(error, core::describeSocketError(error));
}

int TIPPort::Impl::flushOutgoing() {
    const WinsockApi& api = library->api();
    while (!outgoing.empty()) {
        const int sent =
            api.send(socket.get(), outgoing.data(), static_cast<int>(outgoing.size()), 0);
        if (sent == SOCKET_ERROR) {
            const int code = api.WSAGetLastError();
            return code == WSAEWOULDBLOCK ? 0 : code;
        }
        outgoing.erase(0, static_cast<std::size_t>(sent));
    }
    return 0;
}

} // namespace net
