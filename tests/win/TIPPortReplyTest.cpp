// Replies as the server sends them, and the ways a connection ends.
#include <atomic>
#include <cstdio>
#include <mutex>

#include "LookupFixture.h"

namespace testing_net {
namespace {

using Events = std::vector<std::string>;

// Serves one fixed reply to every connection and remembers the query received.
struct ReplyServer {
    explicit ReplyServer(std::string reply, bool reset = false)
        : server([this, reply, reset](SOCKET client) {
              const std::string line = readLine(client);
              {
                  std::lock_guard<std::mutex> lock(mutex);
                  query = line;
              }
              sendAll(client, reply);
              if (reset) resetOnClose(client);
          }) {}
    std::string receivedQuery() {
        std::lock_guard<std::mutex> lock(mutex);
        return query;
    }
    std::mutex mutex;
    std::string query;
    LoopbackServer server;
};

std::string data(const std::string& text, bool eol) {
    return "data " + text + (eol ? " 1" : " 0");
}

TEST_F(Lookup, RepliesAreSplitIntoPieces) {
    const std::string x(2048, 'x');
    const struct {
        const char* name;
        std::string eol;
        int maxLineLength;
        std::string reply;
        Events pieces;
    } cases[] = {
        {"lines", "\n", 2048, "a\nb\n", {data("a", true), data("b", true)}},
        {"last line without LF", "\n", 2048, "a\nb", {data("a", true), data("b", false)}},
        {"CR kept", "\n", 2048, "a\r\nb\r\n", {data("a\r", true), data("b\r", true)}},
        {"empty lines", "\n", 2048, "\n\na\n", {data("", true), data("", true), data("a", true)}},
        {"cut at 2048",
         "\n",
         2048,
         x + x + "yyy\n",
         {data(x, false), data(x, false), data("yyy", true)}},
        {"MaxLineLength", "\n", 4, "abcdef\n", {data("abcd", false), data("ef", true)}},
        {"EOL CRLF", "\r\n", 2048, "a\r\nb\nc\r\n", {data("a", true), data("b\nc", true)}},
        {"empty reply", "\n", 2048, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplyServer server(c.reply);
        port.SetEOL(c.eol);
        port.SetMaxLineLength(c.maxLineLength);
        Events expected{"connected 0 OK"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        expected.push_back("disconnected 0 OK"); // an orderly close is no error
        EXPECT_EQ(expected, run(server.server.port()));
        EXPECT_EQ(kQuery, server.receivedQuery());
        EXPECT_FALSE(port.Connected());
    }
}

TEST_F(Lookup, ResetMidReplyDeliversWhatCameThenTheErrorThenTheEnd) {
    ReplyServer server("line1\nline2\npart", true);
    const Events expected{
        "connected 0 OK",
        data("line1", true),
        data("line2", true),
        data("part", false),
        "error 10054 Winsock error in recv() [10054] Connection reset by peer.",
        "disconnected 0 OK",
    };
    EXPECT_EQ(expected, run(server.server.port()));
    // The component is free for the next lookup, and an orderly one stays orderly.
    ReplyServer orderly("ok\n");
    EXPECT_EQ((Events{"connected 0 OK", data("ok", true), "disconnected 0 OK"}),
              run(orderly.server.port()));
}

// A reset while the reply is still arriving: what is delivered is an unbroken start
// of the reply (the reset may discard the rest), then the error, then the end.
TEST_F(Lookup, ResetDuringALongReply) {
    std::string reply;
    for (int i = 0; i < 100000; ++i)
        reply += std::to_string(i) + " of a long reply\n";
    LoopbackServer server([&](SOCKET client) {
        readLine(client);
        sendAll(client, reply);
        resetOnClose(client);
    });
    int next = 0;
    bool inOrder = true;
    bool cut = false; // the reset may fall inside a line: its start comes last, eol=false
    port.OnDataIn = [&](win::TObject*, const std::string& text, bool eol) {
        const std::string line = std::to_string(next++) + " of a long reply";
        inOrder = inOrder && !cut && (eol ? text == line : line.compare(0, text.size(), text) == 0);
        cut = !eol;
    };
    const Events expected{
        "connected 0 OK",
        "error 10054 Winsock error in recv() [10054] Connection reset by peer.",
        "disconnected 0 OK",
    };
    EXPECT_EQ(expected, run(server.port()));
    EXPECT_TRUE(inOrder) << "after " << next << " lines";
    std::printf("[ figures  ] %d of 100000 lines arrived before the reset\n", next);
}

TEST_F(Lookup, RefusedConnectionIsReportedAndTheComponentReusable) {
    EXPECT_EQ((Events{"connected 10061 [10061] Connection refused."}), run(unusedPort()));
    EXPECT_FALSE(port.Connected());
    ReplyServer server("ok\n");
    EXPECT_EQ((Events{"connected 0 OK", data("ok", true), "disconnected 0 OK"}),
              run(server.server.port()));
}

// Linger true closes in order (the server reads the end of the stream); false aborts.
TEST_F(Lookup, LingerChoosesOrderlyOrAbortiveClose) {
    std::atomic<bool> gotQuery{false};
    std::atomic<int> endSeen{1}; // recv's result after the query: 0 orderly, -1 reset
    LoopbackServer server([&](SOCKET client) {
        readLine(client);
        gotQuery = true;
        char c;
        endSeen = recv(client, &c, 1, 0);
    });
    for (const bool linger : {true, false}) {
        gotQuery = false;
        endSeen = 1;
        port.SetLinger(linger);
        port.SetRemotePort(server.port());
        port.SetConnected(true);
        ASSERT_TRUE(pumpUntil([&] { return gotQuery.load(); }));
        port.SetConnected(false);
        ASSERT_TRUE(pumpUntil([&] { return endSeen != 1; }));
        EXPECT_EQ(linger ? 0 : -1, endSeen.load()) << "Linger " << linger;
    }
}

// A query bigger than the send buffers, to a peer that reads only later: the
// call returns at once with the rest left to go, and the peer gets every byte.
TEST_F(Lookup, LongQueryToAPeerNotReadingYetGoesOnLater) {
    const std::string query = std::string(8 << 20, 'q') + "\r\n";
    std::atomic<bool> mayRead{false};
    std::atomic<std::size_t> received{0};
    std::atomic<bool> intact{true};
    LoopbackServer server([&](SOCKET client) {
        while (!mayRead)
            Sleep(5);
        std::vector<char> buf(1 << 16);
        while (received < query.size()) {
            const int n = recv(client, buf.data(), static_cast<int>(buf.size()), 0);
            if (n <= 0) break;
            for (int k = 0; k < n; ++k)
                if (buf[k] != query[received + k]) intact = false;
            received += static_cast<std::size_t>(n);
        }
        sendAll(client, "ok\n");
    });
    bool sentWithoutWaiting = false;
    port.OnConnected = [&](win::TObject*, int code, const std::string&) {
        ASSERT_EQ(0, code);
        const DWORD start = GetTickCount();
        port.SetDataToSend(query);
        // Waiting here for the peer would take as long as the peer waits: forever.
        sentWithoutWaiting = GetTickCount() - start < 2000;
        mayRead = true;
    };
    port.SetRemotePort(server.port());
    port.SetConnected(true);
    ASSERT_TRUE(log.waitFinished(60000)) << "the lookup did not end";
    EXPECT_TRUE(sentWithoutWaiting);
    EXPECT_EQ(query.size(), received.load());
    EXPECT_TRUE(intact.load());
    EXPECT_EQ((Events{data("ok", true), "disconnected 0 OK"}), log.events);
}

} // namespace
} // namespace testing_net
