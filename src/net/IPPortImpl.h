#pragma once
// Private state of TIPPort, shared by its property code and its event code.
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/line_splitter.h"
#include "net/SocketWindow.h"
#include "net/TIPPort.h"
#include "net/WinsockApi.h"
#include "win/Dispatch.h"

namespace net {

struct TIPPort::Impl {
    explicit Impl(TIPPort& owner);

    // Connection
    void open();
    void close(); // no notification; events still queued for the socket are dropped
    void closeFlushed();
    void send(const std::string& text);
    int flushOutgoing(); // 0, or the error that ended sending
    [[noreturn]] void throwLastError() const;

    // Events, in the order the socket reported them
    void onSocketMessage(WPARAM socket, LPARAM event);
    void handleEvent(LPARAM event);
    void onConnect(int error);
    void onRead();
    void onWrite(int error);
    void onClose(int error);
    void drain(unsigned generation);
    void deliver(const char* data, std::size_t size, unsigned generation);
    void flushRest(unsigned generation);
    void failReceive(int code, unsigned generation);
    int resetError() const;

    template <class Event, class... Args> void notify(const Event& event, const Args&... args) {
        if (event) win::guarded([&] { event(&owner, args...); });
    }

    TIPPort& owner;
    SocketWindow window;
    bool loadAttempted = false;
    std::unique_ptr<WinsockLibrary> library; // before socket: it must outlive it
    u_long address = 0;                      // network order; 0 means none
    int port = 0;
    std::string eol = "\n";
    int inBufferSize = 2048;
    int outBufferSize = 2048;
    int maxLineLength = 2048;
    bool linger = true;
    bool keepAlive = false;

    SocketHandle socket;
    bool reading = false;    // false once a receive failed: the rest of the stream is lost
    unsigned generation = 0; // changes whenever the socket is opened or closed
    // One splitter per connection, held by shared_ptr so a handler that closes or
    // reopens the connection mid-chunk cannot pull it away from under a feed.
    std::shared_ptr<core::LineSplitter> splitter;
    // Large reads keep a long reply cheap: under Wine every FD_READ and recv costs
    // trips to the server, so one recv and one splitter pass per 512 KB (a million
    // lines came in 2.5x faster than in 64 KB reads). 1 MB reads were hardly faster
    // than 512 KB ones and cost the peak another 0.5 MB (Wine touches every page
    // of the buffer on each recv); 256 KB reads were clearly slower.
    static constexpr std::size_t receiveChunk = 512 * 1024;
    // Made at the first connection, not zeroed (recv fills it).
    std::unique_ptr<char[]> buffer;
    std::string piece;
    std::string outgoing;      // sent data the send buffer had no room for yet
    std::deque<LPARAM> queued; // events that came while a notification ran
    bool handling = false;
    bool splitting = false; // the splitter is handing out pieces
};

} // namespace net
