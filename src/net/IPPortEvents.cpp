// The receive path: socket events from the hidden window, turned into notifications.
#include <algorithm>

#include "core/socket_errors.h"
#include "net/IPPortImpl.h"

namespace net {

// A handler may run a modal loop (an error box) that dispatches more socket
// messages. Those are queued and handled after it returns, so pieces keep their
// order and the read path never runs inside itself.
void TIPPort::Impl::onSocketMessage(WPARAM s, LPARAM event) {
    if (!socket.valid() || s != socket.get()) return;
    queued.push_back(event);
    if (handling) return;
    handling = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{handling};
    while (!queued.empty()) {
        const LPARAM next = queued.front();
        queued.pop_front();
        handleEvent(next);
    }
}

void TIPPort::Impl::handleEvent(LPARAM event) {
    const int error = WSAGETSELECTERROR(event);
    switch (WSAGETSELECTEVENT(event)) {
    case FD_CONNECT:
        onConnect(error);
        break;
    case FD_READ:
        onRead();
        break;
    case FD_WRITE:
        onWrite(error);
        break;
    case FD_CLOSE:
        onClose(error);
        break;
    default:
        break;
    }
}

void TIPPort::Impl::onConnect(int error) {
    if (error == 0) {
        notify(owner.OnConnected, 0, std::string("OK"));
        return;
    }
    close();
    notify(owner.OnConnected, error, core::describeSocketError(error));
}

// Room in the send buffer again: the rest of what was sent goes on.
void TIPPort::Impl::onWrite(int error) {
    if (!error) error = flushOutgoing();
    if (error) notify(owner.OnError, error, core::describeSocketError(error));
}

// One recv per FD_READ: Winsock posts the next FD_READ while data remains, and
// reading on until WSAEWOULDBLOCK would cost a wasted call every time.
void TIPPort::Impl::onRead() {
    if (!reading) return;
    const unsigned current = generation;
    const WinsockApi& api = library->api();
    const int n = api.recv(socket.get(), buffer.get(), static_cast<int>(receiveChunk), 0);
    if (n > 0) {
        deliver(buffer.get(), static_cast<std::size_t>(n), current);
        return;
    }
    if (n == 0) return; // the end of the stream comes as FD_CLOSE
    const int code = api.WSAGetLastError();
    if (code != WSAEWOULDBLOCK) failReceive(code, current);
}

// The server closed: everything still buffered is delivered before the end.
void TIPPort::Impl::onClose(int error) {
    const unsigned current = generation;
    if (reading) {
        drain(current);
        if (current != generation) return;
        if (reading) {
            const int reset = error ? error : resetError();
            if (reset) failReceive(reset, current);
        }
    }
    flushRest(current);
    if (current != generation) return;
    close();
    notify(owner.OnDisconnected, 0, std::string("OK"));
}

void TIPPort::Impl::drain(unsigned current) {
    const WinsockApi& api = library->api();
    while (reading && current == generation) {
        const int n = api.recv(socket.get(), buffer.get(), static_cast<int>(receiveChunk), 0);
        if (n == 0) return;
        if (n < 0) {
            const int code = api.WSAGetLastError();
            if (code != WSAEWOULDBLOCK) failReceive(code, current);
            return;
        }
        deliver(buffer.get(), static_cast<std::size_t>(n), current);
    }
}

// Windows reports a reset in FD_CLOSE or recv. Wine 8 reports it as a plain close,
// but then the connection is gone entirely: getpeername fails with WSAENOTCONN,
// whereas after the peer's orderly close the socket is still connected (half-closed).
int TIPPort::Impl::resetError() const {
    const WinsockApi& api = library->api();
    sockaddr_in peer{};
    int size = sizeof peer;
    if (api.getpeername(socket.get(), reinterpret_cast<sockaddr*>(&peer), &size) == SOCKET_ERROR &&
        api.WSAGetLastError() == WSAENOTCONN)
        return WSAECONNRESET;
    return 0;
}

namespace {
// Set while the splitter hands out pieces: a handler then must not make it hand out more.
struct Splitting {
    explicit Splitting(bool& flag) : flag(flag), was(flag) { flag = true; }
    ~Splitting() { flag = was; }
    bool& flag;
    bool was;
};
} // namespace

void TIPPort::Impl::deliver(const char* data, std::size_t size, unsigned current) {
    const std::shared_ptr<core::LineSplitter> pieces = splitter;
    const Splitting busy(splitting);
    if (pieces->separator() != eol) pieces->setSeparator(eol);
    const auto maxLength = static_cast<std::size_t>(std::max(1, maxLineLength));
    if (pieces->maxLineLength() != maxLength) pieces->setMaxLineLength(maxLength);
    pieces->feed(data, size, [&](std::string_view text, bool isLine) {
        // A handler that closed the connection gets nothing more of it.
        if (current != generation) return;
        core::assignPiece(piece, text);
        notify(owner.OnDataIn, piece, isLine);
    });
}

void TIPPort::Impl::flushRest(unsigned current) {
    if (current != generation || splitting) return;
    const std::shared_ptr<core::LineSplitter> pieces = splitter;
    const Splitting busy(splitting);
    pieces->close([&](std::string_view text, bool isLine) {
        core::assignPiece(piece, text);
        notify(owner.OnDataIn, piece, isLine);
    });
}

// The stream is broken: what came before the error is delivered, then the error;
// nothing more is read, and the lookup ends with the disconnect that follows.
void TIPPort::Impl::failReceive(int code, unsigned current) {
    reading = false;
    flushRest(current);
    if (current == generation)
        notify(owner.OnError, code, "Winsock error in recv() " + core::describeSocketError(code));
}

} // namespace net
