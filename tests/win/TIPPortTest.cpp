// Addresses, properties and the errors raised by assignments.
#include <gtest/gtest.h>

#include "core/socket_errors.h"
#include "net/TIPPort.h"

namespace {

using net::EIPPort;
using net::TIPPort;

// Runs f, which must throw EIPPort; returns it.
template <class F> EIPPort raised(F f) {
    try {
        f();
    } catch (const EIPPort& e) {
        return e;
    }
    ADD_FAILURE() << "no EIPPort raised";
    return EIPPort(-1, "");
}

struct LoadedPort : ::testing::Test {
    LoadedPort() { port.SetWinsockLoaded(true); }
    TIPPort port;
};

TEST(EIPPort, MessageIsCodeColonText) {
    const EIPPort e(11001, "[11001] Host not found.");
    EXPECT_STREQ("11001: [11001] Host not found.", e.what());
    EXPECT_EQ(11001, e.Code());
    EXPECT_EQ("[11001] Host not found.", e.Text());
}

TEST(TIPPortDefaults, AsTheFormExpects) {
    TIPPort port;
    EXPECT_FALSE(port.WinsockLoaded());
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ("", port.RemoteHost());
    EXPECT_EQ(2048, port.InBufferSize());
    EXPECT_EQ(2048, port.OutBufferSize());
    EXPECT_EQ(2048, port.MaxLineLength());
    EXPECT_TRUE(port.Linger());
    EXPECT_FALSE(port.KeepAlive());
}

TEST(TIPPortDefaults, NoAddressIsHeldBeforeWinsockIsLoaded) {
    TIPPort port;
    EXPECT_NO_THROW(port.SetRemoteHost("127.0.0.1"));
    EXPECT_EQ("", port.RemoteHost());
    EXPECT_NO_THROW(port.SetRemoteHost("no.such.host.invalid"));
}

TEST_F(LoadedPort, LoadsOnceAndStays) {
    EXPECT_TRUE(port.WinsockLoaded());
    port.SetWinsockLoaded(false);
    EXPECT_TRUE(port.WinsockLoaded());
}

TEST_F(LoadedPort, RemoteHostReadsBackTheAddress) {
    const struct {
        const char* host;
        const char* address;
    } cases[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"10.200.3.4", "10.200.3.4"},        // dotted-decimal is used without a lookup
        {"whois.internic.net", "127.0.0.1"}, // from the hosts file
        {"", ""},
    };
    for (const auto& c : cases) {
        port.SetRemoteHost("127.0.0.9"); // a previous address must not survive
        port.SetRemoteHost(c.host);
        EXPECT_EQ(c.address, port.RemoteHost()) << c.host;
    }
}

TEST_F(LoadedPort, UnresolvableNameRaisesTheLookupError) {
    port.SetRemoteHost("127.0.0.1");
    const EIPPort e = raised([&] { port.SetRemoteHost("no-such-host.invalid"); });
    // Inside the sandbox only the hosts file answers, so the lookup fails at once.
    EXPECT_STREQ("11001: [11001] Host not found.", e.what());
    EXPECT_EQ("", port.RemoteHost());
}

TEST_F(LoadedPort, ConnectWithoutAddressRaises102) {
    const EIPPort e = raised([&] { port.SetConnected(true); });
    EXPECT_STREQ("102: The RemoteHost address is invalid (0.0.0.0).", e.what());
    EXPECT_FALSE(port.Connected());
}

TEST_F(LoadedPort, SendWhileNotConnectedRaises) {
    const EIPPort e = raised([&] { port.SetDataToSend("query\r\n"); });
    EXPECT_EQ(10057, e.Code());
    EXPECT_EQ(core::describeSocketError(10057), e.Text());
}

} // namespace
