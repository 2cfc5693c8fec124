#pragma once
// One lookup as the program does it: connect to a loopback server, send the
// query when connected, and log what comes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoopbackServer.h"
#include "PortHarness.h"
#include "net/TIPPort.h"
#include "win/Dispatch.h"

namespace testing_net {

constexpr const char* kQuery = "query\r\n";

struct Lookup : ::testing::Test {
    Lookup() {
        // What escapes a handler lands here instead of in a message box nobody closes.
        win::setErrorReport([this](const std::string& message) { reports.push_back(message); });
        port.SetWinsockLoaded(true);
        port.SetRemoteHost("127.0.0.1");
        auto record = port.OnConnected;
        port.OnConnected = [this, record](win::TObject* sender, int code, const std::string& text) {
            record(sender, code, text);
            if (code == 0) port.SetDataToSend(kQuery);
        };
    }
    // Starts the lookup and runs the message loop until it ends.
    std::vector<std::string> run(int serverPort) {
        log.events.clear();
        port.SetRemotePort(serverPort);
        port.SetConnected(true);
        EXPECT_TRUE(log.waitFinished()) << "the lookup did not end";
        return log.events;
    }

    ~Lookup() override {
        win::setErrorReport(nullptr);
        EXPECT_EQ(std::vector<std::string>{}, reports) << "unexpected error reports";
    }

    std::vector<std::string> reports;
    net::TIPPort port;
    PortLog log{port};
};

} // namespace testing_net
