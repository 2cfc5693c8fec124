// Loading WSOCK32.DLL when it is incomplete, unusable or absent. Each case runs in
// its own process, next to a stand-in DLL (tests/fixtures/wsock-stub), chosen by
// the filter the test registration passes.
#include <gtest/gtest.h>

#include "net/TIPPort.h"

namespace {

TEST(WinsockLoad, MissingFunctionRaisesEveryTime) {
    net::TIPPort port;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            port.SetWinsockLoaded(true);
            FAIL() << "no EIPPort raised on attempt " << attempt;
        } catch (const net::EIPPort& e) {
            EXPECT_EQ(0, e.Code());
            EXPECT_STREQ("0: Failure to get Winsock functions.", e.what());
        }
        EXPECT_FALSE(port.WinsockLoaded());
    }
}

// No network: the program still runs; nothing resolves and connecting says why.
TEST(WinsockLoad, UnavailableLibraryIsQuiet) {
    net::TIPPort port;
    EXPECT_NO_THROW(port.SetWinsockLoaded(true));
    EXPECT_FALSE(port.WinsockLoaded());
    EXPECT_NO_THROW(port.SetRemoteHost("127.0.0.1"));
    EXPECT_EQ("", port.RemoteHost());
    try {
        port.SetConnected(true);
        FAIL() << "no EIPPort raised";
    } catch (const net::EIPPort& e) {
        EXPECT_EQ(102, e.Code());
    }
}

} // namespace
