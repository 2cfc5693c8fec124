// Runs inside the benchmark's Wine session and times Morvane (or the bare
// window) from the inside: start-up to a painted window, Enter to the last line
// shown, the longest wait for an answer while a reply streams in, and the cost
// of a repaint and a scroll at the bottom of the pane. Prints one JSON object
// a line; the runner (run.py) does the rest.
//
//   bench_helper clock
//   bench_helper startup EXE CLASS
//   bench_helper paintcost EXE CLASS
//   bench_helper lookup EXE LINES TIMEOUT_S [verify]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "target.h"

namespace {

using bench::msBetween;
using bench::now;

// Control ids from resources/Main.layout.
const int QueryItemId = 105;
const int OutputWindowId = 101;
// Around the reply the transcript has "Looking up host information.",
// "Connecting to ...", "Looking up: q", " ", then " " and "-End of information.-".
const long TranscriptExtraLines = 6;

class Json {
  public:
    Json& add(const char* key, double value) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.4f", value);
        return raw(key, buf);
    }
    Json& add(const char* key, long long value) { return raw(key, std::to_string(value)); }
    Json& add(const char* key, const std::string& value) { return raw(key, "\"" + value + "\""); }
    void print() const {
        std::printf("{%s}\n", body_.c_str());
        std::fflush(stdout);
    }

  private:
    Json& raw(const char* key, const std::string& value) {
        if (!body_.empty()) body_ += ", ";
        body_ += "\"" + std::string(key) + "\": " + value;
        return *this;
    }
    std::string body_;
};

int fail(const std::string& why) {
    Json().add("error", why).print();
    return 1;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// How often to poll: every millisecond unless MORVANE_BENCH_POLL_MS says
// otherwise (to see what the polling itself costs the program).
DWORD pollInterval() {
    static const DWORD ms = [] {
        const char* v = std::getenv("MORVANE_BENCH_POLL_MS");
        return v ? static_cast<DWORD>(std::atoi(v)) : 1UL;
    }();
    return ms;
}

// Polls until `ready` or `timeoutMs`; returns the tick it held.
template <class F> long long waitFor(F ready, double timeoutMs) {
    const long long start = now();
    for (;;) {
        if (ready()) return now();
        if (msBetween(start, now()) > timeoutMs) return 0;
        Sleep(pollInterval());
    }
}

template <class F> std::vector<double> timeEach(int times, F action) {
    std::vector<double> ms;
    for (int i = 0; i < times; ++i) {
        const long long t = now();
        action(i);
        ms.push_back(msBetween(t, now()));
    }
    return ms;
}

struct Started {
    HWND form = nullptr;
    double visibleMs = 0;
    double paintedMs = 0;
};

Started waitForForm(bench::Process& process, const char* formClass, long long launched) {
    Started s;
    long long visible = waitFor(
        [&] {
            s.form = bench::findTopWindow(process.Id(), formClass);
            return s.form && IsWindowVisible(s.form);
        },
        30000);
    if (!visible) return {};
    long long painted = waitFor([&] { return bench::fullyPainted(s.form); }, 30000);
    s.visibleMs = msBetween(launched, visible);
    s.paintedMs = painted ? msBetween(launched, painted) : -1;
    return s;
}

int startup(const std::string& exe, const char* formClass) {
    const long long launched = now();
    bench::Process process(exe);
    if (!process.Started()) return fail("cannot start " + exe);
    Started s = waitForForm(process, formClass, launched);
    if (!s.form) return fail("no visible window");
    Json().add("visible_ms", s.visibleMs).add("painted_ms", s.paintedMs).print();
    // Only the start is measured; a closed window takes Wine 2 s to go away.
    process.Kill();
    return 0;
}

BOOL CALLBACK collectVisible(HWND window, LPARAM param) {
    if (IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
    return TRUE;
}

double medianRedraw(HWND window, UINT flags) {
    return median(timeEach(7, [&](int) {
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | flags);
    }));
}

// Where a first paint goes: the whole window, then each control on its own.
int paintCost(const std::string& exe, const char* formClass) {
    const long long launched = now();
    bench::Process process(exe);
    if (!process.Started()) return fail("cannot start " + exe);
    Started s = waitForForm(process, formClass, launched);
    if (!s.form) return fail("no visible window");
    Sleep(300);
    Json()
        .add("control", std::string("whole window"))
        .add("ms", medianRedraw(s.form, RDW_FRAME | RDW_ALLCHILDREN))
        .print();
    std::vector<HWND> children;
    EnumChildWindows(s.form, collectVisible, reinterpret_cast<LPARAM>(&children));
    for (HWND child : children)
        Json()
            .add("control", bench::className(child))
            .add("id", static_cast<long long>(GetDlgCtrlID(child)))
            .add("ms", medianRedraw(child, RDW_FRAME | RDW_NOCHILDREN))
            .print();
    process.Kill();
    return 0;
}

struct Stream {
    long long firstLine = 0;
    long long allLines = 0;
    long long shown = 0;
    long long idle = 0;
    double maxWaitMs = 0;
    long lines = 0;
};

// Asks the pane for its line count, keeping the longest wait for an answer.
long lineCount(HWND memo, Stream& s) {
    const long long asked = now();
    auto count = bench::ask(memo, EM_GETLINECOUNT);
    s.maxWaitMs = std::max(s.maxWaitMs, msBetween(asked, now()));
    return count ? static_cast<long>(*count) : -1;
}

Stream followReply(HWND query, HWND memo, long expected, double timeoutMs) {
    Stream s;
    const long before = lineCount(memo, s);
    s.allLines = waitFor(
        [&] {
            s.lines = lineCount(memo, s);
            if (!s.firstLine && s.lines > before) s.firstLine = now();
            return s.lines >= expected;
        },
        timeoutMs);
    if (!s.allLines) return s;
    // Appending invalidates the pane; once it has no update region left the
    // last line has been painted.
    s.shown = waitFor([&] { return !bench::hasUpdateRegion(memo); }, timeoutMs);
    s.idle = waitFor(
        [&] {
            return IsWindowEnabled(query) && !bench::hasUpdateRegion(memo) &&
                   bench::ask(memo, WM_NULL, 0, 0, 50) && lineCount(memo, s) == s.lines;
        },
        timeoutMs);
    return s;
}

// A scroll's two halves: the WM_VSCROLL handler, then the paint it leaves
// (which also redraws the scroll bar).
struct ScrollCost {
    std::vector<double> message, paint, total;
};

ScrollCost timeScroll(HWND memo, int up, int down) {
    ScrollCost cost;
    for (int i = 0; i < 20; ++i) {
        const long long t0 = now();
        bench::ask(memo, WM_VSCROLL, i % 2 ? down : up);
        const long long t1 = now();
        UpdateWindow(memo);
        const long long t2 = now();
        cost.message.push_back(msBetween(t0, t1));
        cost.paint.push_back(msBetween(t1, t2));
        cost.total.push_back(msBetween(t0, t2));
    }
    return cost;
}

void addScroll(Json& out, const std::string& name, const ScrollCost& cost) {
    out.add(("scroll_" + name + "_ms").c_str(), median(cost.total))
        .add(("scroll_" + name + "_message_ms").c_str(), median(cost.message))
        .add(("scroll_" + name + "_paint_ms").c_str(), median(cost.paint));
}

// Repaint and scroll at the bottom, each answered synchronously: UpdateWindow
// on another thread's window sends WM_PAINT and waits for it.
void timeRepaint(HWND memo, Json& out) {
    bench::ask(memo, WM_VSCROLL, SB_BOTTOM);
    UpdateWindow(memo);
    auto roundTrip = timeEach(21, [&](int) { bench::ask(memo, WM_NULL); });
    auto repaint = timeEach(21, [&](int) {
        InvalidateRect(memo, nullptr, TRUE);
        UpdateWindow(memo);
    });
    out.add("roundtrip_ms", median(roundTrip))
        .add("repaint_ms", median(repaint))
        .add("repaint_max_ms", *std::max_element(repaint.begin(), repaint.end()));
    addScroll(out, "line", timeScroll(memo, SB_LINEUP, SB_LINEDOWN));
    addScroll(out, "page", timeScroll(memo, SB_PAGEUP, SB_PAGEDOWN));
}

bool typeQuery(HWND query, const std::string& digits) {
    HWND edit = FindWindowExA(query, nullptr, "Edit", nullptr);
    bench::clickCentre(edit ? edit : query);
    Sleep(100);
    bench::typeDigits(digits);
    return waitFor([&] { return bench::windowText(query) == digits; }, 5000) != 0;
}

void reportStream(const Stream& s, long long enter, Json& out) {
    auto since = [&](long long t) { return t ? msBetween(enter, t) : -1.0; };
    out.add("enter_ticks", enter)
        .add("first_line_ms", since(s.firstLine))
        .add("all_lines_ms", since(s.allLines))
        .add("shown_ms", since(s.shown))
        .add("idle_ms", since(s.idle))
        .add("max_wait_ms", s.maxWaitMs)
        .add("line_count", static_cast<long long>(s.lines));
}

void reportText(HWND memo, bool verify, Json& out) {
    auto length = bench::ask(memo, WM_GETTEXTLENGTH);
    out.add("text_length", static_cast<long long>(length ? *length : -1));
    if (!verify) return;
    const std::string text = bench::windowText(memo);
    const std::string end = "\r\n-End of information.-";
    bool endsRight =
        text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    out.add("ends_with_end_line", static_cast<long long>(endsRight));
}

void waitForRunner() {
    std::string line;
    std::getline(std::cin, line);
}

int lookup(const std::string& exe, long replyLines, double timeoutS, bool verify) {
    const long long launched = now();
    bench::Process process(exe);
    if (!process.Started()) return fail("cannot start " + exe);
    Started s = waitForForm(process, "TInterForm", launched);
    if (!s.form) return fail("no visible TInterForm");
    HWND query = bench::findChildById(s.form, QueryItemId);
    HWND memo = bench::findChildById(s.form, OutputWindowId);
    if (!query || !memo) return fail("QueryItem or OutputWindow not found");
    if (!typeQuery(query, std::to_string(replyLines))) return fail("query not typed");
    Sleep(200);
    const long long enter = now();
    bench::pressKey(VK_RETURN);
    Stream stream = followReply(query, memo, replyLines + TranscriptExtraLines, timeoutS * 1000);
    Json timings;
    timings.add("pid", static_cast<long long>(process.Id()))
        .add("startup_painted_ms", s.paintedMs)
        .add("pane_class", bench::className(memo));
    reportStream(stream, enter, timings);
    timings.print();
    // The runner reads the peak memory now: the text queries below cost Wine a
    // full copy of the pane (it answers an ANSI WM_GETTEXTLENGTH from another
    // process with a WM_GETTEXT).
    waitForRunner();
    Json pane;
    if (stream.idle) timeRepaint(memo, pane);
    reportText(memo, verify, pane);
    pane.print();
    waitForRunner();
    process.Close(s.form);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "clock") {
        Json().add("ticks", now()).print();
        return 0;
    }
    if (command == "startup" && argc == 4) return startup(argv[2], argv[3]);
    if (command == "paintcost" && argc == 4) return paintCost(argv[2], argv[3]);
    if (command == "lookup" && argc >= 5)
        return lookup(argv[2], std::atol(argv[3]), std::atof(argv[4]),
                      argc > 5 && std::string(argv[5]) == "verify");
    std::fprintf(
        stderr,
        "usage: bench_helper clock | startup EXE CLASS | paintcost EXE CLASS | lookup EXE LINES "
        "TIMEOUT_S [verify]\n");
    return 2;
}
