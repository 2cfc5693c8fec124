/*
 * Listens on a loopback port and serves connections one after another in a single background
 * thread. The constructor opens the listener before starting the thread, so the port is known and
 * clients can connect once it returns. The destructor unblocks the thread by closing the listener
 * and shutting down the current client, then joins it.
 */
#include "LoopbackServer.h"

#include <stdexcept>

namespace testing_net {
namespace {

struct WinsockSession {
    WinsockSession() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~WinsockSession() { WSACleanup(); }
};

void ensureWinsock() {
    // Being a function static, the session starts once, on first use, and WSACleanup runs at
    // program exit.
    static WinsockSession session;
}

SOCKET listenOnLoopback(int& port) {
    ensureWinsock();
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // The port stays 0, so bind picks a free one and getsockname reads it back.
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof at;
    if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&at), size) != 0 ||
        listen(s, SOMAXCONN) != 0 || getsockname(s, reinterpret_cast<sockaddr*>(&at), &size) != 0)
        throw std::runtime_error("cannot listen on loopback");
    port = ntohs(at.sin_port);
    return s;
}

} // namespace

LoopbackServer::LoopbackServer(Serve serve) : serve_(std::move(serve)) {
    listener_ = listenOnLoopback(port_);
    thread_ = std::thread([this] { run(); });
}

LoopbackServer::~LoopbackServer() {
    closesocket(listener_); // ends the blocking accept
    // and a serve still waiting for a client that went wrong does not hang the test
    const SOCKET client = client_;
    if (client != INVALID_SOCKET) shutdown(client, SD_BOTH);
    thread_.join();
}

void LoopbackServer::run() {
    for (;;) {
        SOCKET client = accept(listener_, nullptr, nullptr);
        if (client == INVALID_SOCKET) return;
        ++accepted_;
        client_ = client;
        serve_(client);
        // Cleared before the close, so a destructor that looks after the close finds no stale
        // handle.
        client_ = INVALID_SOCKET;
        closesocket(client);
    }
}

std::string readLine(SOCKET s) {
    std::string line;
    char c;
    while (recv(s, &c, 1, 0) == 1) {
        line += c;
        if (c == '\n') break;
    }
    return line;
}

void sendAll(SOCKET s, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        // send may take only part of the data, so the loop goes on from done.
        const int n = send(s, data.data() + done, static_cast<int>(data.size() - done), 0);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void resetOnClose(SOCKET s) {
    // Linger on with a zero timeout makes closesocket abort the connection, so this must be set
    // before the close.
    const linger abortive{1, 0};
    setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive), sizeof abortive);
}

int unusedPort() {
    int port = 0;
    SOCKET s = listenOnLoopback(port);
    closesocket(s);
    return port;
}

} // namespace testing_net
