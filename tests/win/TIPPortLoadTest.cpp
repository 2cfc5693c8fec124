// A long reply and many lookups in a row: speed, and no handle left behind.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "LookupFixture.h"
#include "handle_list.h"

namespace testing_net {
namespace {

template <class F> F systemFunction(const char* module, const char* name) {
    // The step through void (*)() avoids GCC's warning about casts between unlike function types.
    // A missing export stays null, which the caller has to test.
    return reinterpret_cast<F>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA(module), name)));
}

// Asks GetProcessHandleCount first and falls back to counting the listed handles when that
// function is missing, fails or reports 0. If both give nothing, the test is marked failed and 0
// is returned.
DWORD processHandleCount() {
    using Count = BOOL(WINAPI*)(HANDLE, PDWORD);
    static const auto count = systemFunction<Count>("kernel32.dll", "GetProcessHandleCount");
    DWORD n = 0;
    if (count && count(GetCurrentProcess(), &n) && n > 0) return n;
    const long listed = fixtures::handlesOwnedBy(GetCurrentProcessId());
    n = listed > 0 ? static_cast<DWORD>(listed) : 0;
    if (n == 0) ADD_FAILURE() << "cannot count the process's handles";
    return n;
}

TEST_F(Lookup, SevenMegabyteReply) {
    constexpr int kLines = 100000;
    // With the LF each line is 70 bytes, so the reply is 7,000,000 bytes; the pieces come without
    // it and add up to 6,900,000.
    const std::string line(69, 'w');
    std::string reply;
    for (int i = 0; i < kLines; ++i)
        reply += line + "\n";
    // The server thread reads reply by reference, so reply is declared first and outlives the
    // server, whose destructor joins the thread.
    LoopbackServer server([&](SOCKET client) {
        readLine(client);
        sendAll(client, reply);
    });
    long long pieces = 0;
    long long bytes = 0;
    // This replaces the log's data handler, so the pieces are only counted, not stored. The log's
    // other handlers stay in place, and run needs them to see the end.
    port.OnDataIn = [&](win::TObject*, const std::string& text, bool) {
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
    EXPECT_LT(seconds, 60.0); // a hang; its speed is the benchmark's to judge
}

TEST_F(Lookup, FiveHundredLookupsLeaveNoHandleBehind) {
    LoopbackServer server([](SOCKET client) {
        readLine(client);
        sendAll(client, "ok\n");
    });
    const std::vector<std::string> expected{"connected 0 OK", "data ok 1", "disconnected 0 OK"};
    DWORD afterWarmUp = 0;
    for (int i = 0; i < 500; ++i) {
        // The baseline is taken after lookups 0 to 19, so what is set up once and kept does not
        // count as a leak. The remaining 480 must then add nothing. The count covers the whole
        // process, including the server's sockets and thread.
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
