// Loading WSOCK32.DLL when it is incomplete, unusable or absent. Each case runs in
// its own process, chosen by the filter the test registration passes: with a
// stand-in DLL (tests/fixtures/wsock-stub) in the system folder, or with none at all.
// The stand-in leaves a mark in the file WSOCK_STUB_MARK names, so each case
// checks which library it had and not only what the component did.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "net/TIPPort.h"

namespace {

using Lines = std::vector<std::string>;

// The stand-in's mark file, set before anything loads the library.
class StandInMark {
  public:
    StandInMark() {
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        path_ = std::string(dir) + "wsock-stub-mark-" + std::to_string(GetCurrentProcessId());
        DeleteFileA(path_.c_str());
        SetEnvironmentVariableA("WSOCK_STUB_MARK", path_.c_str());
    }
    ~StandInMark() {
        SetEnvironmentVariableA("WSOCK_STUB_MARK", nullptr);
        DeleteFileA(path_.c_str());
    }
    StandInMark(const StandInMark&) = delete;
    StandInMark& operator=(const StandInMark&) = delete;

    bool exists() const { return GetFileAttributesA(path_.c_str()) != INVALID_FILE_ATTRIBUTES; }
    Lines lines() const {
        Lines out;
        std::ifstream in(path_);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

  private:
    std::string path_;
};

TEST(WinsockLoad, MissingFunctionRaisesEveryTime) {
    StandInMark mark;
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
    // Loaded each time, started never: the missing function stops it first.
    EXPECT_EQ((Lines{"load missing", "load missing"}), mark.lines());
}

// No network: the program still runs; nothing resolves and connecting says why.
void expectQuietWithoutNetwork(net::TIPPort& port) {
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

TEST(WinsockLoad, LibraryThatWillNotStartIsQuiet) {
    StandInMark mark;
    net::TIPPort port;
    expectQuietWithoutNetwork(port);
    EXPECT_EQ((Lines{"load nostart", "WSAStartup"}), mark.lines())
        << "the stand-in that refuses WSAStartup was not the library loaded";
}

TEST(WinsockLoad, AbsentLibraryIsQuiet) {
    StandInMark mark;
    // Nothing by the name loads in this process: neither a stand-in nor the system's.
    HMODULE found = LoadLibraryA("WSOCK32.DLL");
    ASSERT_EQ(nullptr, found) << "a WSOCK32.DLL is there";
    net::TIPPort port;
    expectQuietWithoutNetwork(port);
    EXPECT_FALSE(mark.exists());
}

} // namespace
