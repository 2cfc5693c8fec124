// Loading WSOCK32.DLL when it is incomplete, unusable, absent or planted beside
// the program. Each case runs in its own process, with a stand-in DLL
// (tests/fixtures/wsock-stub) beside it or in the system folder, chosen by the
// test registration, which also passes the filter.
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

// A WSOCK32.DLL beside the program (here the stand-in that lacks a function),
// even one Wine is told to prefer, is not the one loaded: the system's is.
TEST(WinsockLoad, LibraryBesideTheProgramIsNotLoaded) {
    net::TIPPort port;
    EXPECT_NO_THROW(port.SetWinsockLoaded(true));
    EXPECT_TRUE(port.WinsockLoaded());
}

} // namespace
