// A long reply and many lookups in a row: speed, and no handle left behind.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "LookupFixture.h"

namespace testing_net {
namespace {

template <class F> F systemFunction(const char* module, const char* name) {
    return reinterpret_cast<F>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA(module), name)));
}

// Wine 8 answers GetProcessHandleCount with 0, so there the handles are counted
// in the system's handle list instead.
DWORD handlesInSystemList() {
    struct Entry {
        ULONG ownerPid;
        BYTE objectType;
        BYTE flags;
        USHORT value;
        PVOID object;
        ULONG access;
    };
    struct List {
        ULONG count;
        Entry entries[1];
    };
    using Query = LONG(WINAPI*)(int, PVOID, ULONG, PULONG);
    static const auto query = systemFunction<Query>("ntdll.dll", "NtQuerySystemInformation");
    constexpr int kSystemHandleInformation = 16;
    constexpr LONG kLengthMismatch = static_cast<LONG>(0xC0000004);
    std::vector<char> buffer(1 << 16);
    LONG status;
    ULONG needed = 0;
    while ((status = query(kSystemHandleInformation, buffer.data(),
                           static_cast<ULONG>(buffer.size()), &needed)) == kLengthMismatch)
        buffer.resize(buffer.size() * 2);
    if (status < 0) return 0;
    ULONG count;
    std::memcpy(&count, buffer.data(), sizeof count);
    const auto* entries = reinterpret_cast<const Entry*>(buffer.data() + offsetof(List, entries));
    DWORD mine = 0;
    for (ULONG i = 0; i < count; ++i)
        mine += entries[i].ownerPid == GetCurrentProcessId();
    return mine;
}

DWORD processHandleCount() {
    using Count = BOOL(WINAPI*)(HANDLE, PDWORD);
    static const auto count = systemFunction<Count>("kernel32.dll", "GetProcessHandleCount");
    DWORD n = 0;
    if (count && count(GetCurrentProcess(), &n) && n > 0) return n;
    n = handlesInSystemList();
    if (n == 0) ADD_FAILURE() << "cannot count the process's handles";
    return n;
}

TEST_F(Lookup, SevenMegabyteReply) {
    constexpr int kLines = 100000;
    const std::string line(69, 'w');
    std::string reply;
    for (int i = 0; i < kLines; ++i)
        reply += line + "\n";
    LoopbackServer server([&](SOCKET client) {
        readLine(client);
        sendAll(client, reply);
    });
    long long pieces = 0;
    long long bytes = 0;
    port.OnDataIn = [&](ui::TObject*, const std::string& text, bool) {
        ++pieces;
        bytes += static_cast<long long>(text.size());
    };
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    run(server.port());
    QueryPerformanceCounter(&end);
    const double seconds = double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
    EXPECT_EQ(kLines, pieces);
    EXPECT_EQ(static_cast<long long>(kLines) * 69, bytes);
    std::printf("[ figures  ] %zu bytes in %.3f s (%.1f MB/s)\n", reply.size(), seconds,
                double(reply.size()) / 1e6 / seconds);
    EXPECT_LT(seconds, 10.0);
}

TEST_F(Lookup, FiveHundredLookupsLeaveNoHandleBehind) {
    LoopbackServer server([](SOCKET client) {
        readLine(client);
        sendAll(client, "ok\n");
    });
    const std::vector<std::string> expected{"connected 0 OK", "data ok 1", "disconnected 0 OK"};
    DWORD afterWarmUp = 0;
    for (int i = 0; i < 500; ++i) {
        if (i == 20) afterWarmUp = processHandleCount();
        ASSERT_EQ(expected, run(server.port())) << "lookup " << i;
    }
    const DWORD atEnd = processHandleCount();
    std::printf("[ figures  ] handles after 20 lookups: %lu, after 500: %lu\n", afterWarmUp, atEnd);
    EXPECT_EQ(afterWarmUp, atEnd);
    EXPECT_EQ(500, server.accepted());
}

} // namespace
} // namespace testing_net
