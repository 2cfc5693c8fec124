// Where the time of a long reply goes, stage by stage, inside one Wine process:
// the program's own parts taken one at a time against the benchmark's server
// (127.0.0.1:43), from the bare socket to the pane in a shown window. Each stage
// adds one part to the one before, so the differences are the parts' costs.
// Prints one JSON object a line (stage, median and least ms of the runs).
//
//   bench_profile LINES RUNS [utf8] [stage=N]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/line_splitter.h"
#include "core/line_store.h"
#include "core/text.h"
#include "net/TIPPort.h"
#include "net/WinsockApi.h"
#include "pane/View.h"
#include "probe.h"
#include "target.h"

namespace {

using bench::Json;
using bench::msBetween;
using bench::now;

constexpr std::size_t chunk = 512 * 1024; // what the component reads at a time
constexpr UINT socketMessage = WM_APP + 1;

std::string query;
std::vector<char> reply; // the reply's bytes, kept by the first raw stage

struct Loop {
    HWND window = nullptr;
    std::function<void(WPARAM, LPARAM)> onSocket;
};
Loop loop;

LRESULT CALLBACK loopProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == socketMessage && loop.onSocket) {
        loop.onSocket(wp, lp);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

void runLoop(const bool& done) {
    MSG msg;
    while (!done && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The socket as the component drives it, with nothing behind it: WSAAsyncSelect,
// one recv of 512 KB per FD_READ, the rest at FD_CLOSE. keep: the bytes are kept.
double rawReceive(const net::WinsockApi& api, bool keep) {
    SOCKET s = api.socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = 43 << 8;
    to.sin_addr.s_addr = api.inet_addr("127.0.0.1");
    if (api.connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return -1;
    std::vector<char> buffer(chunk);
    std::size_t total = 0;
    bool done = false;
    if (keep) reply.clear();
    const auto take = [&]() {
        const int n = api.recv(s, buffer.data(), static_cast<int>(buffer.size()), 0);
        if (n > 0) {
            total += static_cast<std::size_t>(n);
            if (keep) reply.insert(reply.end(), buffer.data(), buffer.data() + n);
        }
        return n;
    };
    loop.onSocket = [&](WPARAM, LPARAM event) {
        if (WSAGETSELECTEVENT(event) == FD_READ) take();
        if (WSAGETSELECTEVENT(event) == FD_CLOSE) {
            while (take() > 0) {
            }
            done = true;
        }
    };
    const long long start = now();
    api.WSAAsyncSelect(s, loop.window, socketMessage, FD_READ | FD_CLOSE);
    api.send(s, query.data(), static_cast<int>(query.size()), 0);
    runLoop(done);
    const long long end = now();
    api.closesocket(s);
    loop.onSocket = nullptr;
    return total ? msBetween(start, end) : -1;
}

// The component: connect, send, receive, split; onLine sees each piece.
double component(const std::function<void(const std::string&)>& onLine) {
    net::TIPPort port;
    port.SetWinsockLoaded(true);
    port.SetRemoteHost("127.0.0.1");
    port.SetRemotePort(43);
    port.SetEOL("\n");
    bool done = false;
    long long start = 0;
    port.OnConnected = [&](win::TObject*, int code, const std::string&) {
        if (code) {
            done = true;
            return;
        }
        start = now();
        port.SetDataToSend(query);
    };
    port.OnDataIn = [&](win::TObject*, const std::string& text, bool) { onLine(text); };
    port.OnDisconnected = [&](win::TObject*, int, const std::string&) { done = true; };
    port.OnError = [&](win::TObject*, int, const std::string&) { done = true; };
    port.SetConnected(true);
    runLoop(done);
    return start ? msBetween(start, now()) : -1;
}

template <class F> double timed(F f) {
    const long long start = now();
    f();
    return msBetween(start, now());
}

// The kept reply through the splitter in the component's chunks.
template <class F> void splitReply(F&& onPiece) {
    core::LineSplitter splitter("\n", 2048);
    for (std::size_t at = 0; at < reply.size(); at += chunk)
        splitter.feed(reply.data() + at, std::min(chunk, reply.size() - at), onPiece);
    splitter.close(onPiece);
}

struct Pane {
    HWND frame = nullptr;
    ui::MemoView view;
    explicit Pane(bool shown) {
        frame = CreateWindowExA(0, "STATIC", "profile", WS_OVERLAPPEDWINDOW, 0, 0, 560, 420,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        RECT r{8, 100, 544, 380};
        view.Create(frame, 101, r);
        // The main window's font, with the font Windows links to it for what it lacks.
        view.SetFont(win::share(win::Font(
                         CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                     DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif"))),
                     GetSysColor(COLOR_WINDOWTEXT));
        if (shown) {
            ShowWindow(frame, SW_SHOWNORMAL);
            UpdateWindow(frame);
        }
    }
    ~Pane() { DestroyWindow(frame); }
    void finish() {
        UpdateWindow(view.Handle());
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
};

double median(std::vector<double> v) {
    return bench::median(std::move(v));
}

int only = 0; // stage=N on the command line: that stage alone (for a profiler)
int stageNumber = 0;

void stage(const char* name, int runs, const std::function<double()>& run) {
    if (++stageNumber != only && only) return;
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i)
        ms.push_back(run());
    // The least of the runs as well: on a shared machine it is the steadier figure.
    Json()
        .add("stage", std::string(name))
        .add("ms", median(ms))
        .add("min_ms", *std::min_element(ms.begin(), ms.end()))
        .print();
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_profile LINES RUNS [utf8] [stage=N]\n");
        return 2;
    }
    bool utf8 = false;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "utf8") utf8 = true;
        if (arg.rfind("stage=", 0) == 0) only = std::atoi(arg.c_str() + 6);
    }
    const int runs = std::atoi(argv[2]);
    query = (utf8 ? "u" : "") + std::string(argv[1]) + "\r\n";

    WNDCLASSA wc{};
    wc.lpfnWndProc = loopProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "MorvaneBenchProfile";
    RegisterClassA(&wc);
    loop.window = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  wc.hInstance, nullptr);
    auto library = net::WinsockLibrary::load();
    if (!library) return bench::fail("no Winsock");
    const net::WinsockApi& api = library->api();
    rawReceive(api, true);
    if (reply.empty()) return bench::fail("no reply from 127.0.0.1:43");

    stage("receive: socket messages and recv", runs, [&] { return rawReceive(api, false); });
    stage("receive, split into pieces (the component)", runs,
          [&] { return component([](const std::string&) {}); });
    stage("split alone (in memory)", runs, [&] {
        std::size_t n = 0;
        return timed([&] { splitReply([&](std::string_view, bool) { ++n; }); });
    });
    // The pane judges UTF-8 as it measures a line; the store alone is told "not".
    stage("split and store alone (in memory)", runs, [&] {
        core::LineStore store;
        return timed([&] {
            splitReply([&](std::string_view t, bool) { store.append(core::paneLine(t), false); });
        });
    });
    stage("split and append to a hidden pane (in memory)", runs, [&] {
        Pane pane(false);
        return timed([&] {
            splitReply([&](std::string_view t, bool) { pane.view.Append(core::paneLine(t)); });
            pane.finish();
        });
    });
    stage("split and append to a shown pane, painted (in memory)", runs, [&] {
        Pane pane(true);
        return timed([&] {
            splitReply([&](std::string_view t, bool) { pane.view.Append(core::paneLine(t)); });
            pane.finish();
        });
    });
    stage("receive to a shown pane, painted (the program's path without the form)", runs, [&] {
        Pane pane(true);
        const double ms =
            component([&](const std::string& t) { pane.view.Append(core::paneLine(t)); });
        return ms + timed([&] { pane.finish(); });
    });
    return 0;
}
