#pragma once
// A blocking TCP server on 127.0.0.1 in a thread of the test, through ws2_32
// (the test may link winsock; the component under test loads WSOCK32.DLL itself).
#include <winsock2.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace testing_net {

class LoopbackServer {
  public:
    // serve runs once per accepted connection, in the server thread; the server
    // closes the connection afterwards unless serve already did.
    using Serve = std::function<void(SOCKET client)>;
    explicit LoopbackServer(Serve serve);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    int accepted() const { return accepted_; }

  private:
    void run();
    Serve serve_;
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::atomic<int> accepted_{0};
    std::atomic<SOCKET> client_{INVALID_SOCKET};
    std::thread thread_;
};

// Reads up to and including the first LF (the query line); "" on error or close.
std::string readLine(SOCKET s);
void sendAll(SOCKET s, const std::string& data);
// Makes the server's close of s a reset: the peer gets the bytes already sent, then RST.
void resetOnClose(SOCKET s);
// A port on which nothing listens.
int unusedPort();

} // namespace testing_net
