// Runs inside the benchmark's Wine session and times Morvane (or the bare
// window) from the inside: start-up to a painted window, Enter to the last line
// shown, the longest wait for an answer while a reply streams in, and the cost
// of a repaint and a scroll at the bottom of the pane. Prints one JSON object
// a line; the runner (run.py) does the rest.
//
//   bench_helper clock
//   bench_helper startup EXE CLASS
//   bench_helper paintcost EXE CLASS
//   bench_helper lookup EXE LINES TIMEOUT_S [verify] [utf8]
//   bench_helper rdap EXE TIMEOUT_S QUERY...
#include <cctype>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "pane.h"
#include "probe.h"
#include "target.h"

namespace {

using bench::fail;
using bench::Json;
using bench::median;
using bench::msBetween;
using bench::now;
using bench::timeEach;
using bench::waitFor;

// Control ids from resources/Main.layout.
const int QueryItemId = 105;
const int OutputWindowId = 101;
const int RdapButtonId = 1043; // LookFunction's third item
// Around the reply the transcript has "Looking up host information.",
// "Connecting to ...", "Looking up: q", " ", then " " and "-End of information.-".
const long TranscriptExtraLines = 6;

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

bool typeQuery(HWND query, const std::string& digits) {
    HWND edit = FindWindowExA(query, nullptr, "Edit", nullptr);
    // A letter's virtual key is its capital; unshifted it types the small letter.
    std::string typed = digits;
    for (char& c : typed)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Under Wine, keys sent through X just as a window shows now and then go
    // astray: the query is typed again over what the box got (which is not
    // what is timed; Enter to the end line is).
    for (int attempt = 0; attempt < 3; ++attempt) {
        bench::clickCentre(edit ? edit : query);
        Sleep(100);
        if (edit) SendMessageA(edit, EM_SETSEL, 0, -1);
        bench::typeDigits(digits);
        if (waitFor([&] { return bench::windowText(query) == typed; }, 5000)) return true;
        std::fprintf(stderr, "typed %s, the box holds %s\n", typed.c_str(),
                     bench::windowText(query).c_str());
    }
    return false;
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

void waitForRunner() {
    std::string line;
    std::getline(std::cin, line);
}

// utf8: asks for the reply whose every line holds UTF-8 text (query "uN").
int lookup(const std::string& exe, long replyLines, double timeoutS, bool verify, bool utf8) {
    const long long launched = now();
    bench::Process process(exe);
    if (!process.Started()) return fail("cannot start " + exe);
    Started s = waitForForm(process, "TInterForm", launched);
    if (!s.form) return fail("no visible TInterForm");
    HWND query = bench::findChildById(s.form, QueryItemId);
    HWND memo = bench::findChildById(s.form, OutputWindowId);
    if (!query || !memo) return fail("QueryItem or OutputWindow not found");
    if (!typeQuery(query, (utf8 ? "U" : "") + std::to_string(replyLines)))
        return fail("query not typed");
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
    if (stream.idle) {
        bench::timeRepaint(memo, pane);
        bench::timeFind(process.Id(), memo, pane);
        bench::timeSaveAs(process.Id(), s.form, memo, pane);
    }
    bench::reportText(memo, verify, pane);
    pane.print();
    waitForRunner();
    process.Close(s.form);
    return 0;
}

// rdap lookups one after another in one Morvane, each from Enter to its end
// line painted: the first pays for the bootstrap file, the others for their
// own request and answer only. The runner compares a large answer with a small
// one from the same server to get what showing the large one costs.
int rdapLookups(const std::string& exe, double timeoutS, const std::vector<std::string>& queries) {
    const long long launched = now();
    bench::Process process(exe);
    if (!process.Started()) return fail("cannot start " + exe);
    Started s = waitForForm(process, "TInterForm", launched);
    if (!s.form) return fail("no visible TInterForm");
    HWND query = bench::findChildById(s.form, QueryItemId);
    HWND memo = bench::findChildById(s.form, OutputWindowId);
    HWND rdap = bench::findChildById(s.form, RdapButtonId);
    if (!query || !memo || !rdap) return fail("QueryItem, OutputWindow or rdap not found");
    bench::clickCentre(rdap);
    if (!waitFor([&] { return SendMessageA(rdap, BM_GETCHECK, 0, 0) == BST_CHECKED; }, 5000))
        return fail("rdap not selected");
    for (const std::string& q : queries) {
        if (!typeQuery(query, q)) return fail("query not typed");
        Sleep(200);
        Stream st;
        const long before = lineCount(memo, st);
        const long long enter = now();
        bench::pressKey(VK_RETURN);
        // The end line and the box enabled again come in one handler; any
        // answer has at least six lines with the ones around it.
        const long long ended =
            waitFor([&] { return lineCount(memo, st) >= before + 6 && IsWindowEnabled(query); },
                    timeoutS * 1000);
        const long long shown =
            ended ? waitFor([&] { return !bench::hasUpdateRegion(memo); }, timeoutS * 1000) : 0;
        Json()
            .add("query", q)
            .add("shown_ms", shown ? msBetween(enter, shown) : -1.0)
            .add("shown_ticks", shown)
            .add("lines", static_cast<long long>(lineCount(memo, st) - before))
            .print();
    }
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
    if (command == "lookup" && argc >= 5) {
        const auto flag = [&](const char* name) {
            for (int i = 5; i < argc; ++i)
                if (std::string(argv[i]) == name) return true;
            return false;
        };
        return lookup(argv[2], std::atol(argv[3]), std::atof(argv[4]), flag("verify"),
                      flag("utf8"));
    }
    if (command == "rdap" && argc >= 5)
        return rdapLookups(argv[2], std::atof(argv[3]),
                           std::vector<std::string>(argv + 4, argv + argc));
    std::fprintf(
        stderr,
        "usage: bench_helper clock | startup EXE CLASS | paintcost EXE CLASS | lookup EXE LINES "
        "TIMEOUT_S [verify] [utf8] | rdap EXE TIMEOUT_S QUERY...\n");
    return 2;
}
