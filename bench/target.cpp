/*
 * Starts another program, finds its windows, sends them messages and input, and supplies clock
 * readings to time it all. A caller makes a Process, checks Started and passes Id to
 * findTopWindow; the handle found there feeds the child searches, paint checks, text reads and
 * clicks. Messages sent through ask go to a given window with a time limit, while clicks and keys
 * enter the system's input stream and land wherever the pointer or the focus is.
 */
#include "target.h"

#include <vector>

namespace bench {

long long now() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

double msBetween(long long from, long long to) {
    // Worked out on the first call and kept, since the frequency is fixed while the system runs.
    // At 10,000,000 ticks a second perMs is 10,000, so 25,000 ticks give 2.5 ms.
    static const double perMs = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart) / 1000.0;
    }();
    return static_cast<double>(to - from) / perMs;
}

Process::Process(const std::string& exe) {
    std::string commandLine = "\"" + exe + "\"";
    // Without a separator find_last_of gives npos, npos + 1 wraps to 0 and the folder is empty, so
    // the program inherits the current directory.
    std::string folder = exe.substr(0, exe.find_last_of("\\/") + 1);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // On failure info_ is zeroed, which makes Started false and turns Close, Kill and the
    // destructor into no-ops.
    if (!CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &info_))
        info_ = {};
}

// A program left running would hold the runner's pipe open for ever, so one
// that is still running is ended here, on every path out.
Process::~Process() {
    if (info_.hProcess && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) Kill();
    if (info_.hThread) CloseHandle(info_.hThread);
    if (info_.hProcess) CloseHandle(info_.hProcess);
}

void Process::Close(HWND window) {
    if (!info_.hProcess) return;
    if (window) PostMessageA(window, WM_CLOSE, 0, 0);
    // Also reached with a null window: nothing was posted, but the program still gets 10 seconds
    // to end by itself.
    if (WaitForSingleObject(info_.hProcess, 10000) != WAIT_OBJECT_0) Kill();
}

void Process::Kill() {
    if (!info_.hProcess) return;
    TerminateProcess(info_.hProcess, 1);
    // TerminateProcess only starts the ending, so wait for it, though no longer than 5 seconds.
    WaitForSingleObject(info_.hProcess, 5000);
}

namespace {

struct TopSearch {
    DWORD processId;
    const char* className;
    HWND found;
};

BOOL CALLBACK matchTop(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<TopSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // className returns a std::string, so this compares the text, not the pointers. TRUE goes on
    // to the next window.
    if (owner != search->processId || className(window) != search->className) return TRUE;
    search->found = window;
    return FALSE;
}

struct ChildSearch {
    int id;
    HWND found;
};

BOOL CALLBACK matchChild(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<ChildSearch*>(param);
    if (GetDlgCtrlID(window) != search->id) return TRUE;
    search->found = window;
    return FALSE;
}

BOOL CALLBACK collectChild(HWND window, LPARAM param) {
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
    return TRUE;
}

void send(std::vector<INPUT>& inputs) {
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

INPUT keyInput(WORD virtualKey, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = virtualKey;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return in;
}

} // namespace

// The first match ends the enumeration; null means no such window exists yet.
HWND findTopWindow(DWORD processId, const char* wanted) {
    TopSearch search{processId, wanted, nullptr};
    EnumWindows(matchTop, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND findChildById(HWND parent, int id) {
    ChildSearch search{id, nullptr};
    EnumChildWindows(parent, matchChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string className(HWND window) {
    char name[256] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

bool hasUpdateRegion(HWND window) {
    return GetUpdateRect(window, nullptr, FALSE) != FALSE;
}

std::vector<HWND> childWindows(HWND window) {
    std::vector<HWND> children;
    EnumChildWindows(window, collectChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

bool fullyPainted(HWND window) {
    if (!IsWindowVisible(window) || hasUpdateRegion(window)) return false;
    for (HWND child : childWindows(window))
        if (IsWindowVisible(child) && hasUpdateRegion(child)) return false;
    return true;
}

// An empty result means a timeout or a failed send, which keeps it apart from a genuine answer of
// 0.
std::optional<LRESULT> ask(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, UINT timeoutMs) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(window, msg, wParam, lParam, SMTO_NORMAL, timeoutMs, &result))
        return std::nullopt;
    return static_cast<LRESULT>(result);
}

std::string windowText(HWND window) {
    auto length = ask(window, WM_GETTEXTLENGTH);
    if (!length || *length < 0) return {};
    // One more than the length, for the terminator WM_GETTEXT writes: 5 characters need 6 bytes,
    // and the resize to the copied count drops the extra one.
    std::string text(static_cast<size_t>(*length) + 1, '\0');
    auto copied = ask(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied ? static_cast<size_t>(*copied) : 0);
    return text;
}

void clickCentre(HWND window, bool right) {
    RECT r;
    GetWindowRect(window, &r);
    const int x = (r.left + r.right) / 2;
    const int y = (r.top + r.bottom) / 2;
    std::vector<INPUT> inputs(3);
    for (auto& in : inputs) {
        in.type = INPUT_MOUSE;
        // Absolute coordinates run from 0 to 65535 across the primary screen: at 1920 pixels wide,
        // x = 960 becomes 32785.
        in.mi.dx = MulDiv(x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
        in.mi.dy = MulDiv(y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    }
    inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    inputs[1].mi.dwFlags =
        (right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN) | MOUSEEVENTF_ABSOLUTE;
    inputs[2].mi.dwFlags =
        (right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP) | MOUSEEVENTF_ABSOLUTE;
    send(inputs);
}

void typeDigits(const std::string& digits) {
    std::vector<INPUT> inputs;
    for (char c : digits) {
        // A digit's character code is also its virtual key code; this does not hold for other
        // characters, as 'a' would press VK_NUMPAD1.
        inputs.push_back(keyInput(static_cast<WORD>(c), false));
        inputs.push_back(keyInput(static_cast<WORD>(c), true));
    }
    send(inputs);
}

void pressKey(WORD virtualKey) {
    std::vector<INPUT> inputs{keyInput(virtualKey, false), keyInput(virtualKey, true)};
    send(inputs);
}

} // namespace bench
