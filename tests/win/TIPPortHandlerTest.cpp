// Handlers that do awkward things: run a modal loop, throw, close the connection.
#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <utility>

#include "LookupFixture.h"
#include "net/SocketWindow.h"
#include "win/Dispatch.h"

namespace testing_net {
namespace {

using Events = std::vector<std::string>;

// Sends the reply in bursts, so socket messages arrive while a handler runs.
void serveInBursts(SOCKET client, const std::vector<std::string>& bursts) {
    readLine(client);
    for (const auto& burst : bursts) {
        sendAll(client, burst);
        Sleep(60);
    }
}

TEST_F(Lookup, ModalLoopInAHandlerKeepsPiecesInOrder) {
    LoopbackServer server([](SOCKET client) { serveInBursts(client, {"1\n2\n", "3\n4\n", "5"}); });
    int depth = 0;
    int deepest = 0;
    auto record = port.OnDataIn;
    port.OnDataIn = [&](win::TObject* sender, const std::string& text, bool eol) {
        deepest = std::max(deepest, ++depth);
        record(sender, text, eol);
        if (text == "1")
            pumpFor(400); // like an error box: dispatches the later bursts and the close
        --depth;
    };
    const Events expected{"connected 0 OK", "data 1 1", "data 2 1",         "data 3 1",
                          "data 4 1",       "data 5 0", "disconnected 0 OK"};
    EXPECT_EQ(expected, run(server.port()));
    EXPECT_EQ(1, deepest);
}

TEST_F(Lookup, HandlerExceptionGoesToTheErrorReport) {
    LoopbackServer server([](SOCKET client) { serveInBursts(client, {"a\nb\nc\n"}); });
    auto record = port.OnDataIn;
    port.OnDataIn = [&](win::TObject* sender, const std::string& text, bool eol) {
        record(sender, text, eol);
        if (text == "b") throw std::runtime_error("handler failed on b");
    };
    const Events expected{"connected 0 OK", "data a 1", "data b 1", "data c 1",
                          "disconnected 0 OK"};
    EXPECT_EQ(expected, run(server.port()));
    EXPECT_EQ(expected, run(server.port())) << "the component must keep working";
    EXPECT_EQ((std::vector<std::string>{"handler failed on b", "handler failed on b"}), reports);
    reports.clear();
}

TEST_F(Lookup, ClosingFromAHandlerEndsAllNotifications) {
    // The server keeps the connection open until the client goes.
    LoopbackServer server([](SOCKET client) {
        readLine(client);
        sendAll(client, "a\nb\nc\n");
        char c;
        while (recv(client, &c, 1, 0) > 0) {
        }
    });
    auto record = port.OnDataIn;
    port.OnDataIn = [&](win::TObject* sender, const std::string& text, bool eol) {
        record(sender, text, eol);
        port.SetConnected(false);
    };
    for (int round = 0; round < 2; ++round) {
        log.events.clear();
        port.SetRemotePort(server.port());
        port.SetConnected(true);
        ASSERT_TRUE(pumpUntil([&] { return log.events.size() >= 2; }));
        pumpFor(300); // b, c and the server's close must not show up
        EXPECT_EQ((Events{"connected 0 OK", "data a 1"}), log.events) << "round " << round;
        EXPECT_FALSE(port.Connected());
    }
}

// The user's stop: the piece still held comes first, then nothing; the server
// sees an orderly end, and what it sends afterwards reaches nobody.
TEST_F(Lookup, CloseDeliversTheHeldPieceAndThenNothing) {
    std::atomic<bool> partSent{false};
    std::atomic<int> endSeen{1}; // recv's result once the client has gone: 0 orderly
    LoopbackServer server([&](SOCKET client) {
        readLine(client);
        sendAll(client, "a\nbc");
        partSent = true;
        const DWORD waitMs = 10000; // a client that never closes fails the test, not hangs it
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&waitMs),
                   sizeof waitMs);
        char c;
        endSeen = recv(client, &c, 1, 0);
        send(client, "d\n", 2, 0);
    });
    port.SetRemotePort(server.port());
    port.SetConnected(true);
    ASSERT_TRUE(pumpUntil([&] { return partSent && log.events.size() >= 2; }));
    pumpFor(200); // "bc" is read and held by now
    port.Close();
    EXPECT_FALSE(port.Connected());
    ASSERT_TRUE(pumpUntil([&] { return endSeen != 1; }));
    EXPECT_EQ(0, endSeen.load());
    pumpFor(300);
    EXPECT_EQ((Events{"connected 0 OK", "data a 1", "data bc 0"}), log.events);
    port.Close(); // closed already: nothing
    EXPECT_EQ(3u, log.events.size());
}

// A handler may stop in the middle of a line that came in two chunks: the
// splitter is handing out that very line then, and must not hand it out again.
TEST_F(Lookup, CloseFromAHandlerGivesNoPieceTwice) {
    LoopbackServer server([](SOCKET client) { serveInBursts(client, {"ab", "c\nd\n"}); });
    auto record = port.OnDataIn;
    port.OnDataIn = [&](win::TObject* sender, const std::string& text, bool eol) {
        record(sender, text, eol);
        port.Close();
    };
    port.SetRemotePort(server.port());
    port.SetConnected(true);
    ASSERT_TRUE(pumpUntil([&] { return log.events.size() >= 2; }));
    pumpFor(300);
    EXPECT_EQ((Events{"connected 0 OK", "data abc 1"}), log.events);
    EXPECT_FALSE(port.Connected());
}

// The component's socket notifications waiting in this thread's queue, taken
// off it without dispatching anything, until one is `last` (or a hang).
std::vector<MSG> takeSocketMessagesUntil(long last) {
    std::vector<MSG> taken;
    const DWORD start = GetTickCount();
    const auto arrived = [&] {
        return std::any_of(taken.begin(), taken.end(),
                           [&](const MSG& m) { return WSAGETSELECTEVENT(m.lParam) == last; });
    };
    while (!arrived() && GetTickCount() - start < 10'000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_POSTMESSAGE);
        MSG m;
        while (PeekMessageA(&m, nullptr, net::SocketWindow::SocketMessage,
                            net::SocketWindow::SocketMessage, PM_REMOVE))
            taken.push_back(m);
    }
    return taken;
}

// The socket of the first notification queued, once there is one (0: none in time).
WPARAM firstQueuedSocket() {
    const DWORD start = GetTickCount();
    MSG m;
    while (!PeekMessageA(&m, nullptr, net::SocketWindow::SocketMessage,
                         net::SocketWindow::SocketMessage, PM_NOREMOVE)) {
        if (GetTickCount() - start > 10'000) return 0;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_POSTMESSAGE);
    }
    return m.wParam;
}

// Events of a closed connection still sit in the message queue, and the next
// socket may get the same handle value: they must not reach it. The test sees
// the old events queued (and puts them back as they were), and it goes on until
// the next socket did get the old value, so it cannot pass with nothing to drop.
// The value is the lowest free handle, and the servers' threads take and free
// handles of their own meanwhile, so it is not reused every time.
TEST_F(Lookup, EventsOfAClosedConnectionAreDropped) {
    LoopbackServer first([](SOCKET client) { sendAll(client, "old\n"); });
    LoopbackServer second([](SOCKET client) {
        readLine(client);
        Sleep(100); // the stale events would be handled before this reply
        sendAll(client, "ok\n");
    });
    const Events expected{"connected 0 OK", "data ok 1", "disconnected 0 OK"};
    int attempts = 0;
    bool reused = false;
    while (!reused && attempts < 20 && !HasFailure()) {
        ++attempts;
        port.SetRemotePort(first.port());
        port.SetConnected(true);
        // Wine holds FD_CLOSE back until the data is read: connect, room to send
        // and data are queued.
        const std::vector<MSG> stale = takeSocketMessagesUntil(FD_READ);
        std::vector<long> events;
        for (const MSG& m : stale) {
            events.push_back(WSAGETSELECTEVENT(m.lParam));
            EXPECT_EQ(stale.front().wParam, m.wParam) << "one socket's events";
            PostMessageA(m.hwnd, m.message, m.wParam, m.lParam);
        }
        EXPECT_EQ((std::vector<long>{FD_CONNECT, FD_WRITE, FD_READ}), events)
            << "the old connection's events are queued, none handled";
        port.SetConnected(false);

        log.events.clear();
        port.SetRemotePort(second.port());
        port.SetConnected(true);
        reused = !stale.empty() && firstQueuedSocket() == stale.front().wParam;
        EXPECT_TRUE(log.waitFinished()) << "the lookup did not end";
        EXPECT_EQ(expected, log.events) << "attempt " << attempts;
        port.SetConnected(false);
    }
    EXPECT_TRUE(reused) << "no next socket got the old value in " << attempts << " attempts";
}

// The program may start its next lookup from the end of the last one.
TEST_F(Lookup, NextLookupCanStartFromOnDisconnected) {
    LoopbackServer server([](SOCKET client) {
        readLine(client);
        sendAll(client, "ok\n");
    });
    auto record = port.OnDisconnected;
    bool again = true;
    port.OnDisconnected = [&](win::TObject* sender, int code, const std::string& text) {
        if (std::exchange(again, false))
            port.SetConnected(true);
        else
            record(sender, code, text);
    };
    const Events expected{"connected 0 OK", "data ok 1", "connected 0 OK", "data ok 1",
                          "disconnected 0 OK"};
    EXPECT_EQ(expected, run(server.port()));
    EXPECT_EQ(2, server.accepted());
}

} // namespace
} // namespace testing_net
