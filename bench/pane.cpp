#include "pane.h"

#include <algorithm>
#include <string>
#include <vector>

namespace bench {

namespace {

// A scroll's two halves: the WM_VSCROLL handler, then the paint it leaves
// (which also redraws the scroll bar).
struct ScrollCost {
    std::vector<double> message, paint, total;
};

ScrollCost timeScroll(HWND memo, int up, int down) {
    ScrollCost cost;
    for (int i = 0; i < 20; ++i) {
        const long long t0 = now();
        ask(memo, WM_VSCROLL, i % 2 ? down : up);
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

// The file dialog's name box: an edit with the id of the name combo box (1148,
// inside Wine's ComboBoxEx) or of the older plain edit (1152).
HWND fileNameBox(HWND dialog) {
    for (HWND child : childWindows(dialog)) {
        const int id = GetDlgCtrlID(child);
        if ((id == 1148 || id == 1152) && className(child) == "Edit") return child;
    }
    return nullptr;
}

std::string freshSavePath() {
    char folder[MAX_PATH] = "";
    GetTempPathA(sizeof folder, folder);
    return std::string(folder) + "bench-save-" + std::to_string(now()) + ".txt";
}

void pressCtrl(WORD key) {
    INPUT in[4] = {};
    const WORD keys[4] = {VK_CONTROL, key, key, VK_CONTROL};
    for (int i = 0; i < 4; ++i) {
        in[i].type = INPUT_KEYBOARD;
        in[i].ki.wVk = keys[i];
        in[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
    }
    SendInput(4, in, sizeof(INPUT));
}

} // namespace

// Repaint and scroll at the bottom, each answered synchronously: UpdateWindow
// on another thread's window sends WM_PAINT and waits for it.
void timeRepaint(HWND memo, Json& out) {
    ask(memo, WM_VSCROLL, SB_BOTTOM);
    UpdateWindow(memo);
    auto roundTrip = timeEach(21, [&](int) { ask(memo, WM_NULL); });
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

void timeFind(DWORD processId, HWND memo, Json& out) {
    clickCentre(memo); // a caret without a selection: the search starts at the top
    Sleep(200);
    // The view at the top, so that the match must be scrolled to: its first
    // visible line tells the search is over.
    ask(memo, WM_VSCROLL, SB_TOP);
    UpdateWindow(memo);
    pressCtrl('F');
    HWND dialog = nullptr;
    if (!waitFor(
            [&] {
                return (dialog = findTopWindow(processId, "#32770")) && IsWindowVisible(dialog);
            },
            10000))
        return (void)out.add("find_error", std::string("no Find dialog"));
    HWND text = GetDlgItem(dialog, 1152); // the dialog's "Find what" box
    const char wanted[] = "End of information";
    if (!text || !ask(text, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wanted)))
        return (void)out.add("find_error", std::string("no Find what box"));
    Sleep(200);
    const long long start = now();
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    auto scrolled = [&] {
        auto first = ask(memo, EM_GETFIRSTVISIBLELINE);
        return first && *first > 0;
    };
    const long long found = waitFor(scrolled, 10000);
    const long long painted = found ? waitFor([&] { return !hasUpdateRegion(memo); }, 10000) : 0;
    out.add("find_ms", painted ? msBetween(start, painted) : -1.0);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    waitFor([&] { return !IsWindow(dialog); }, 10000);
}

// Save As as a user does it: right click in the pane, the menu's Save As...,
// a file name, Enter. The save runs inside the menu command once the dialog
// has gone: timed from then until the program answers again.
void timeSaveAs(DWORD processId, HWND form, HWND memo, Json& out) {
    clickCentre(memo, true);
    HWND menu = nullptr;
    if (!waitFor([&] { return (menu = FindWindowA("#32768", nullptr)) && IsWindowVisible(menu); },
                 5000))
        return (void)out.add("save_error", std::string("no popup menu"));
    // Counted from the top, so items added below stay out of the way.
    pressKey(VK_DOWN); // Clear
    pressKey(VK_DOWN); // Print
    pressKey(VK_DOWN); // Save As...
    pressKey(VK_RETURN);
    HWND dialog = nullptr;
    if (!waitFor(
            [&] {
                return (dialog = findTopWindow(processId, "#32770")) && IsWindowVisible(dialog);
            },
            10000))
        return (void)out.add("save_error", std::string("no save dialog"));
    HWND name = nullptr;
    waitFor([&] { return (name = fileNameBox(dialog)) != nullptr; }, 5000);
    const std::string path = freshSavePath();
    if (!name || !ask(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str())))
        return (void)out.add("save_error", std::string("no file name box"));
    Sleep(200);
    const long long enter = now();
    pressKey(VK_RETURN);
    // Hiding a top-level window costs Wine up to 2 s when no window manager
    // acknowledges it (as under the sandbox's bare Xvfb), so the dialog's
    // closing is kept apart from the save that follows it.
    const long long closed = waitFor([&] { return !IsWindow(dialog); }, 60000);
    const long long done =
        closed ? waitFor([&] { return ask(form, WM_NULL).has_value(); }, 60000) : 0;
    WIN32_FILE_ATTRIBUTE_DATA file{};
    const bool saved = GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &file);
    out.add("save_dialog_close_ms", closed ? msBetween(enter, closed) : -1.0)
        .add("save_ms", done ? msBetween(closed, done) : -1.0)
        .add("save_bytes", saved ? static_cast<long long>(file.nFileSizeLow) +
                                       (static_cast<long long>(file.nFileSizeHigh) << 32)
                                 : -1LL);
    DeleteFileA(path.c_str());
}

void reportText(HWND memo, bool verify, Json& out) {
    auto length = ask(memo, WM_GETTEXTLENGTH);
    out.add("text_length", static_cast<long long>(length ? *length : -1));
    if (!verify) return;
    const std::string text = windowText(memo);
    const std::string end = "\r\n-End of information.-";
    bool endsRight =
        text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    out.add("ends_with_end_line", static_cast<long long>(endsRight));
}

} // namespace bench
