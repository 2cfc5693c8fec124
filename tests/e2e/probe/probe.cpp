// Reads the window state of another process for the end-to-end tests. It runs
// for the whole test and answers one command line on stdin with one JSON line
// on stdout, because starting a Windows program under Wine costs ~0.3 s.
//
// Arguments are separated by tabs, so captions may hold spaces:
//   find <class|-> <caption|->   top-level window -> {"hwnd":N}
//   tree <hwnd>                  the window and all descendants
//   text <hwnd>                  WM_GETTEXT of one window
//   wtext <hwnd>                 WM_GETTEXT of one window in UTF-16 (the JSON's code points)
//   acp                          the ANSI code page this process (and the program) runs with
//   head <hwnd> <n>              the first n bytes of WM_GETTEXT
//   textlen <hwnd>               WM_GETTEXTLENGTH of one window
//   lines <hwnd>                 EM_GETLINECOUNT of a text control
//   lastline <hwnd>              the last line's first 1,000 bytes, without fetching the rest
//   focus <hwnd>                 focused window of the thread owning <hwnd>
//   combo <hwnd>                 combo box items, edit text, drop-down state
//   clientrect <hwnd>            client rect, its screen origin, window rect
//   pid <hwnd>                   owning process id
//   gui <pid>                    handle count, GDI/USER objects, memory
//   msgbox                       visible top-level dialogs (#32770); texts in ANSI and wide
//   wsettext <hwnd> <utf-8>      WM_SETTEXT of one window, wide (text no key of X can type)
//   wchars <hwnd> <utf-8>        posts WM_CHAR (wide) for each UTF-16 unit, as typing would
//   ping <hwnd>                  SendMessageTimeout round trip in ms
//   idle <hwnd>                  waits until the owning thread has drained its queue
//   clipboard                    CF_TEXT on the clipboard, null when there is none
//   uclipboard                   CF_UNICODETEXT on the clipboard, null when there is none
//   firstvisible <hwnd>          EM_GETFIRSTVISIBLELINE
//   sel <hwnd>                   EM_GETSEL (start and end offsets)
//   caret <hwnd>                 caret rect (client coordinates) and the window owning it
//   scrollinfo <hwnd> <vert|horz>  GetScrollInfo SIF_ALL, nTrackPos included
//   menu                         the visible popup menu (#32768): window, item captions
//   msaa <hwnd>                  the client object's MSAA role, state, name and value
//   uia <hwnd>                   the window's UI Automation control type and name, asked from here
//   textpattern <hwnd> <steps>   the pane's Text pattern, asked inside its thread (see probehook.h)
//   syscolors <hwnd> <NAME=R,G,B ...>  SetSysColors inside the thread owning <hwnd> (syscolors.h)
//   quit
#include <windows.h>

#include <psapi.h>

#include "msaa.h"
#include "probehook.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr UINT kTimeoutMs = 5000;

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            // Bytes as code points 0..255: the tests decode the text as Latin-1.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

HWND toHwnd(const std::string& s) {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoul(s.c_str(), nullptr, 0)));
}

std::string num(HWND h) {
    return std::to_string(reinterpret_cast<uintptr_t>(h));
}

std::string className(HWND h) {
    char buf[256] = {};
    GetClassNameA(h, buf, sizeof buf);
    return buf;
}

// Text of any window, however long; cross-process WM_GETTEXT is marshalled.
std::string windowText(HWND h) {
    DWORD_PTR len = 0;
    if (!SendMessageTimeoutA(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kTimeoutMs, &len))
        return {};
    if (len > (256u << 20)) throw std::length_error("WM_GETTEXTLENGTH says " + std::to_string(len));
    std::string buf(len + 1, '\0');
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutA(h, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()),
                             SMTO_ABORTIFHUNG, kTimeoutMs, &got))
        return {};
    buf.resize(got < buf.size() ? got : buf.size() - 1);
    return buf;
}

// As the window has it in UTF-16, for text the ANSI code page cannot hold.
std::string wideWindowText(HWND h) {
    DWORD_PTR len = 0;
    if (!SendMessageTimeoutW(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kTimeoutMs, &len) ||
        len > 65536)
        return "null";
    std::wstring buf(len + 1, L'\0');
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutW(h, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()),
                             SMTO_ABORTIFHUNG, kTimeoutMs, &got))
        return "null";
    return probemsaa::jsonWide(buf.c_str(), static_cast<UINT>(got < buf.size() ? got : len));
}

LRESULT sendTimeout(HWND h, UINT msg, WPARAM w, LPARAM l) {
    DWORD_PTR r = 0;
    if (!SendMessageTimeoutA(h, msg, w, l, SMTO_ABORTIFHUNG, kTimeoutMs, &r)) return CB_ERR;
    return static_cast<LRESULT>(r);
}

std::string rectJson(const RECT& r) {
    std::ostringstream o;
    o << "[" << r.left << "," << r.top << "," << r.right - r.left << "," << r.bottom - r.top << "]";
    return o.str();
}

// Window rect in the parent's client coordinates (screen coordinates at the top).
RECT rectInParent(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    HWND parent = GetAncestor(h, GA_PARENT);
    if (parent && parent != GetDesktopWindow())
        MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// One window answering nonsense must not spoil the whole tree.
std::string textOrNull(HWND h) {
    try {
        return jsonString(windowText(h));
    } catch (const std::exception&) {
        return "null";
    }
}

std::string windowJson(HWND h) {
    RECT screen{};
    GetWindowRect(h, &screen);
    RECT client{};
    GetClientRect(h, &client);
    POINT origin{0, 0};
    ClientToScreen(h, &origin);
    HWND parent = GetAncestor(h, GA_PARENT);
    std::ostringstream o;
    o << "{\"hwnd\":" << num(h)
      << ",\"parent\":" << num(parent == GetDesktopWindow() ? nullptr : parent)
      << ",\"class\":" << jsonString(className(h)) << ",\"text\":" << textOrNull(h)
      << ",\"id\":" << GetWindowLongPtrA(h, GWLP_ID) << ",\"rect\":" << rectJson(rectInParent(h))
      << ",\"screen\":" << rectJson(screen) << ",\"client\":" << rectJson(client)
      << ",\"client_origin\":[" << origin.x << "," << origin.y << "]"
      << ",\"visible\":" << (IsWindowVisible(h) ? "true" : "false")
      << ",\"enabled\":" << (IsWindowEnabled(h) ? "true" : "false")
      << ",\"style\":" << static_cast<unsigned long>(GetWindowLongA(h, GWL_STYLE))
      << ",\"exstyle\":" << static_cast<unsigned long>(GetWindowLongA(h, GWL_EXSTYLE));
    if (className(h) == "Button") o << ",\"checked\":" << sendTimeout(h, BM_GETCHECK, 0, 0);
    o << "}";
    return o.str();
}

void collect(HWND h, std::vector<HWND>& out) {
    out.push_back(h);
    for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        collect(c, out);
}

std::string cmdTree(HWND root) {
    if (!IsWindow(root)) return "{\"error\":\"no such window\"}";
    std::vector<HWND> all;
    collect(root, all);
    std::string out = "{\"windows\":[";
    for (size_t i = 0; i < all.size(); ++i)
        out += (i ? "," : "") + windowJson(all[i]);
    return out + "]}";
}

std::string cmdFind(const std::string& cls, const std::string& caption) {
    HWND h =
        FindWindowA(cls == "-" ? nullptr : cls.c_str(), caption == "-" ? nullptr : caption.c_str());
    return "{\"hwnd\":" + num(h) + "}";
}

std::string cmdFocus(HWND h) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    DWORD tid = GetWindowThreadProcessId(h, nullptr);
    if (!tid || !GetGUIThreadInfo(tid, &info)) return "{\"error\":\"no thread info\"}";
    HWND f = info.hwndFocus;
    return "{\"hwnd\":" + num(f) +
           ",\"id\":" + std::to_string(f ? GetWindowLongPtrA(f, GWLP_ID) : 0) +
           ",\"class\":" + jsonString(f ? className(f) : "") +
           ",\"active\":" + num(info.hwndActive) + ",\"capture\":" + num(info.hwndCapture) +
           ",\"parent\":" + num(f ? GetParent(f) : nullptr) + "}";
}

// Under Wine a cross-process CB_GETLBTEXT comes back as UTF-16 even when sent
// as ANSI, so ask for wide text with room for it and convert.
std::string comboItem(HWND h, LRESULT i) {
    DWORD_PTR len = 0;
    if (!SendMessageTimeoutW(h, CB_GETLBTEXTLEN, i, 0, SMTO_ABORTIFHUNG, kTimeoutMs, &len) ||
        static_cast<LRESULT>(len) == CB_ERR)
        return {};
    std::wstring wide(len + 1, L'\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutW(h, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(wide.data()), SMTO_ABORTIFHUNG,
                        kTimeoutMs, &got);
    wide.resize(wcsnlen(wide.c_str(), wide.size()));
    std::string out(wide.size() * 2 + 1, '\0');
    int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), out.data(),
                                static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(n > 0 ? n : 0);
    return out;
}

std::string cmdCombo(HWND h) {
    LRESULT count = sendTimeout(h, CB_GETCOUNT, 0, 0);
    std::string items = "[";
    for (LRESULT i = 0; i < count; ++i)
        items += (i ? "," : "") + jsonString(comboItem(h, i));
    items += "]";
    return "{\"count\":" + std::to_string(count) + ",\"items\":" + items +
           ",\"text\":" + jsonString(windowText(h)) +
           ",\"dropped\":" + (sendTimeout(h, CB_GETDROPPEDSTATE, 0, 0) == TRUE ? "true" : "false") +
           ",\"enabled\":" + (IsWindowEnabled(h) ? "true" : "false") + "}";
}

std::string cmdClientRect(HWND h) {
    RECT client{};
    GetClientRect(h, &client);
    POINT origin{0, 0};
    ClientToScreen(h, &origin);
    RECT window{};
    GetWindowRect(h, &window);
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    GetWindowPlacement(h, &wp);
    return "{\"client\":" + rectJson(client) + ",\"origin\":[" + std::to_string(origin.x) + "," +
           std::to_string(origin.y) + "],\"window\":" + rectJson(window) +
           ",\"show\":" + std::to_string(wp.showCmd) +
           ",\"zoomed\":" + (IsZoomed(h) ? "true" : "false") +
           ",\"iconic\":" + (IsIconic(h) ? "true" : "false") +
           ",\"visible\":" + (IsWindowVisible(h) ? "true" : "false") + "}";
}

std::string cmdPid(HWND h) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    return "{\"pid\":" + std::to_string(pid) + "}";
}

std::string cmdGui(DWORD pid) {
    HANDLE p = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!p) return "{\"error\":\"cannot open process\"}";
    DWORD handles = 0;
    GetProcessHandleCount(p, &handles);
    PROCESS_MEMORY_COUNTERS mem{};
    mem.cb = sizeof mem;
    GetProcessMemoryInfo(p, &mem, sizeof mem);
    std::ostringstream o;
    o << "{\"handles\":" << handles << ",\"gdi\":" << GetGuiResources(p, GR_GDIOBJECTS)
      << ",\"user\":" << GetGuiResources(p, GR_USEROBJECTS)
      << ",\"working_set\":" << mem.WorkingSetSize << ",\"pagefile\":" << mem.PagefileUsage << "}";
    CloseHandle(p);
    return o.str();
}

struct Dialogs {
    std::vector<HWND> found;
};

BOOL CALLBACK collectDialog(HWND h, LPARAM lp) {
    if (IsWindowVisible(h) && className(h) == "#32770")
        reinterpret_cast<Dialogs*>(lp)->found.push_back(h);
    return TRUE;
}

std::string dialogJson(HWND h) {
    std::string texts = "[", wtexts = "[", buttons = "[", icon;
    bool firstText = true, firstButton = true;
    for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        std::string cls = className(c);
        LONG style = GetWindowLongA(c, GWL_STYLE);
        if (cls == "Static" && (style & SS_TYPEMASK) == SS_ICON) {
            // Icon handles mean nothing across processes under Wine: the
            // tests look at the icon's pixels instead.
            icon = num(c);
        } else if (cls == "Static") {
            texts += (firstText ? "" : ",") + jsonString(windowText(c));
            wtexts += (firstText ? "" : ",") + wideWindowText(c);
            firstText = false;
        } else if (cls == "Button") {
            buttons += (firstButton ? "" : ",") + std::string("{\"text\":") +
                       jsonString(windowText(c)) +
                       ",\"id\":" + std::to_string(GetWindowLongPtrA(c, GWLP_ID)) +
                       ",\"hwnd\":" + num(c) + "}";
            firstButton = false;
        }
    }
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    return "{\"hwnd\":" + num(h) + ",\"caption\":" + jsonString(windowText(h)) +
           ",\"texts\":" + texts + "],\"wtexts\":" + wtexts + "],\"buttons\":" + buttons +
           "],\"icon_hwnd\":" + (icon.empty() ? std::string("0") : icon) +
           ",\"owner\":" + num(GetWindow(h, GW_OWNER)) + ",\"pid\":" + std::to_string(pid) + "}";
}

std::string cmdMsgbox() {
    Dialogs d;
    EnumWindows(collectDialog, reinterpret_cast<LPARAM>(&d));
    std::string out = "{\"dialogs\":[";
    for (size_t i = 0; i < d.found.size(); ++i)
        out += (i ? "," : "") + dialogJson(d.found[i]);
    return out + "]}";
}

std::string cmdPing(HWND h) {
    LARGE_INTEGER freq, t0, t1;
    QueryPerformanceFrequency(&freq);
    QueryPerformanceCounter(&t0);
    DWORD_PTR r = 0;
    BOOL ok = SendMessageTimeoutA(h, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kTimeoutMs, &r) != 0;
    QueryPerformanceCounter(&t1);
    double ms = 1000.0 * static_cast<double>(t1.QuadPart - t0.QuadPart) /
                static_cast<double>(freq.QuadPart);
    return "{\"ok\":" + std::string(ok ? "true" : "false") + ",\"ms\":" + std::to_string(ms) + "}";
}

// Input from X reaches the program as posted messages; a sent message is
// handled before them, so a round trip alone proves little. Wait for the
// process to sit idle in its message loop around a round trip as well.
std::string cmdIdle(HWND h) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    HANDLE p = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid);
    if (!p) return "{\"ok\":false}";
    DWORD_PTR r = 0;
    bool ok = WaitForInputIdle(p, kTimeoutMs) == 0 &&
              SendMessageTimeoutA(h, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kTimeoutMs, &r) &&
              WaitForInputIdle(p, kTimeoutMs) == 0;
    CloseHandle(p);
    return "{\"ok\":" + std::string(ok ? "true" : "false") + "}";
}

std::string cmdClipboard() {
    if (!OpenClipboard(nullptr)) return "{\"error\":\"cannot open the clipboard\"}";
    std::string text = "null";
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(h))) {
            text = jsonString(std::string(p, strnlen(p, GlobalSize(h))));
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return "{\"text\":" + text + "}";
}

// CF_UNICODETEXT as a JSON string: every unit past ASCII escaped, so a pair
// above the BMP reads back as one character.
std::string cmdUnicodeClipboard() {
    if (!OpenClipboard(nullptr)) return "{\"error\":\"cannot open the clipboard\"}";
    std::string text = "null";
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        if (const wchar_t* p = static_cast<const wchar_t*>(GlobalLock(h))) {
            const std::wstring w(p, wcsnlen(p, GlobalSize(h) / sizeof(wchar_t)));
            text = "\"";
            for (wchar_t c : w) {
                if (c == L'"' || c == L'\\') {
                    text += '\\';
                    text += static_cast<char>(c);
                } else if (c < 0x20 || c >= 0x7f) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                    text += buf;
                } else {
                    text += static_cast<char>(c);
                }
            }
            text += "\"";
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return "{\"text\":" + text + "}";
}

std::string cmdSel(HWND h) {
    // Pointers in EM_GETSEL are marshalled like an edit control's.
    DWORD start = 0, end = 0;
    DWORD_PTR r = 0;
    if (!SendMessageTimeoutA(h, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                             reinterpret_cast<LPARAM>(&end), SMTO_ABORTIFHUNG, kTimeoutMs, &r))
        return "{\"error\":\"no answer\"}";
    return "{\"start\":" + std::to_string(start) + ",\"end\":" + std::to_string(end) +
           ",\"result\":" + std::to_string(static_cast<long>(r)) + "}";
}

std::string cmdCaret(HWND h) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    DWORD tid = GetWindowThreadProcessId(h, nullptr);
    if (!tid || !GetGUIThreadInfo(tid, &info)) return "{\"error\":\"no thread info\"}";
    return "{\"hwnd\":" + num(info.hwndCaret) + ",\"rect\":" + rectJson(info.rcCaret) + "}";
}

// A UI Automation client's first look at a window, through the client
// functions of UIAutomationCore (declared here: the mingw-w64 header does not
// compile as C++). Values come back as VARIANTs.
std::string cmdUia(HWND h) {
    using NodeFromHandle = HRESULT(WINAPI*)(HWND, void**);
    using GetPropertyValue = HRESULT(WINAPI*)(void*, int, VARIANT*);
    using NodeRelease = BOOL(WINAPI*)(void*);
    static HMODULE dll = LoadLibraryA("uiautomationcore.dll");
    auto get = [](const char* name) {
        return reinterpret_cast<void (*)()>(dll ? GetProcAddress(dll, name) : nullptr);
    };
    static auto fromHandle = reinterpret_cast<NodeFromHandle>(get("UiaNodeFromHandle"));
    static auto property = reinterpret_cast<GetPropertyValue>(get("UiaGetPropertyValue"));
    static auto release = reinterpret_cast<NodeRelease>(get("UiaNodeRelease"));
    if (!fromHandle || !property || !release) return "{\"error\":\"no UI Automation client\"}";
    void* node = nullptr;
    const HRESULT hr = fromHandle(h, &node);
    if (FAILED(hr) || !node) return "{\"error\":\"UiaNodeFromHandle " + std::to_string(hr) + "\"}";
    VARIANT type{}, name{};
    property(node, 30003, &type); // UIA_ControlTypePropertyId
    property(node, 30005, &name); // UIA_NamePropertyId
    release(node);
    const long controlType = type.vt == VT_I4 ? type.lVal : -1;
    const std::string nameJson =
        name.vt == VT_BSTR ? probemsaa::jsonWide(name.bstrVal, SysStringLen(name.bstrVal)) : "null";
    VariantClear(&name);
    return "{\"controlType\":" + std::to_string(controlType) + ",\"name\":" + nameJson + "}";
}

// Wine answers GetScrollInfo and the menu functions only inside the owning
// process, so those questions go through probehook.dll, hooked into the thread
// that owns the window. One hook per thread, kept until the probe ends.
std::string askHook(HWND h, probehook::What what, int bar, const std::string& steps = "") {
    static HMODULE dll = [] {
        char path[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string p = path;
        return LoadLibraryA((p.substr(0, p.find_last_of("\\/") + 1) + "probehook.dll").c_str());
    }();
    static HOOKPROC proc = dll ? reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(
                                     GetProcAddress(dll, probehook::procName)))
                               : nullptr;
    static std::map<DWORD, HHOOK> hooks;
    static HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                               sizeof(probehook::Shared), probehook::mappingName);
    static auto* shared =
        mapping ? static_cast<probehook::Shared*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0))
                : nullptr;
    static const UINT request = RegisterWindowMessageA(probehook::messageName);
    if (!proc || !shared) return "{\"error\":\"probehook.dll not loaded\"}";
    const DWORD tid = GetWindowThreadProcessId(h, nullptr);
    if (!tid) return "{\"error\":\"no such window\"}";
    if (!hooks.count(tid)) {
        HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, proc, dll, tid);
        if (!hook) return "{\"error\":\"SetWindowsHookEx failed\"}";
        hooks[tid] = hook;
    }
    shared->what = what;
    shared->hwnd = h;
    shared->bar = bar;
    std::snprintf(shared->steps, sizeof shared->steps, "%s", steps.c_str());
    std::strcpy(shared->reply, "{\"error\":\"the hook did not answer\"}");
    DWORD_PTR r = 0;
    SendMessageTimeoutA(h, request, 0, 0, SMTO_ABORTIFHUNG, kTimeoutMs, &r);
    shared->what = probehook::What::none;
    return shared->reply;
}

std::string cmdScrollInfo(HWND h, const std::string& bar) {
    return askHook(h, probehook::What::scrollInfo, bar == "horz" ? SB_HORZ : SB_VERT);
}

BOOL CALLBACK findPopup(HWND h, LPARAM lp) {
    if (IsWindowVisible(h) && className(h) == "#32768") {
        *reinterpret_cast<HWND*>(lp) = h;
        return FALSE;
    }
    return TRUE;
}

std::string cmdMenu() {
    HWND popup = nullptr;
    EnumWindows(findPopup, reinterpret_cast<LPARAM>(&popup));
    if (!popup) return "{\"hwnd\":0,\"count\":0,\"items\":[]}";
    std::string answer = askHook(popup, probehook::What::menu, 0);
    RECT r{};
    GetWindowRect(popup, &r);
    if (answer.size() < 2 || answer[0] != '{') return answer;
    return "{\"hwnd\":" + num(popup) + ",\"screen\":" + rectJson(r) + "," + answer.substr(1);
}

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : line) {
        if (c == '\t') {
            out.push_back(cur);
            cur.clear();
        } else if (c != '\r') {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

std::string dispatch(const std::vector<std::string>& a) {
    const std::string& cmd = a[0];
    auto arg = [&](size_t i) { return i < a.size() ? a[i] : std::string("-"); };
    if (cmd == "find") return cmdFind(arg(1), arg(2));
    if (cmd == "tree") return cmdTree(toHwnd(arg(1)));
    if (cmd == "text") return "{\"text\":" + jsonString(windowText(toHwnd(arg(1)))) + "}";
    if (cmd == "wtext") return "{\"text\":" + wideWindowText(toHwnd(arg(1))) + "}";
    if (cmd == "acp") return "{\"acp\":" + std::to_string(GetACP()) + "}";
    if (cmd == "wsettext" || cmd == "wchars") {
        const std::string& utf8 = arg(2);
        std::wstring wide(utf8.size() + 1, L'\0');
        const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                          wide.data(), static_cast<int>(wide.size()));
        wide.resize(n > 0 ? n : 0);
        if (cmd == "wchars") {
            bool ok = true;
            for (wchar_t c : wide)
                ok = PostMessageW(toHwnd(arg(1)), WM_CHAR, c, 1) && ok;
            return std::string("{\"ok\":") + (ok ? "true" : "false") + "}";
        }
        DWORD_PTR r = 0;
        const bool ok = SendMessageTimeoutW(toHwnd(arg(1)), WM_SETTEXT, 0,
                                            reinterpret_cast<LPARAM>(wide.c_str()),
                                            SMTO_ABORTIFHUNG, kTimeoutMs, &r) &&
                        r;
        return std::string("{\"ok\":") + (ok ? "true" : "false") + "}";
    }
    if (cmd == "head") {
        // The first bytes of a text too large to fetch whole.
        std::string buf(std::strtoul(arg(2).c_str(), nullptr, 0) + 1, '\0');
        LRESULT got = sendTimeout(toHwnd(arg(1)), WM_GETTEXT, buf.size(),
                                  reinterpret_cast<LPARAM>(buf.data()));
        buf.resize(got > 0 && static_cast<size_t>(got) < buf.size() ? got : 0);
        return "{\"text\":" + jsonString(buf) + "}";
    }
    if (cmd == "textlen")
        return "{\"length\":" +
               std::to_string(sendTimeout(toHwnd(arg(1)), WM_GETTEXTLENGTH, 0, 0)) + "}";
    if (cmd == "lines")
        return "{\"count\":" + std::to_string(sendTimeout(toHwnd(arg(1)), EM_GETLINECOUNT, 0, 0)) +
               "}";
    if (cmd == "focus") return cmdFocus(toHwnd(arg(1)));
    if (cmd == "combo") return cmdCombo(toHwnd(arg(1)));
    if (cmd == "itemheight") // of a combo box's list items
        return "{\"height\":" +
               std::to_string(sendTimeout(toHwnd(arg(1)), CB_GETITEMHEIGHT, 0, 0)) + "}";
    if (cmd == "clientrect") return cmdClientRect(toHwnd(arg(1)));
    if (cmd == "pid") return cmdPid(toHwnd(arg(1)));
    if (cmd == "gui") return cmdGui(std::strtoul(arg(1).c_str(), nullptr, 0));
    if (cmd == "msgbox") return cmdMsgbox();
    if (cmd == "idle") return cmdIdle(toHwnd(arg(1)));
    if (cmd == "ping") return cmdPing(toHwnd(arg(1)));
    if (cmd == "clipboard") return cmdClipboard();
    if (cmd == "uclipboard") return cmdUnicodeClipboard();
    if (cmd == "firstvisible")
        return "{\"line\":" +
               std::to_string(sendTimeout(toHwnd(arg(1)), EM_GETFIRSTVISIBLELINE, 0, 0)) + "}";
    if (cmd == "sel") return cmdSel(toHwnd(arg(1)));
    if (cmd == "caret") return cmdCaret(toHwnd(arg(1)));
    if (cmd == "scrollinfo") return cmdScrollInfo(toHwnd(arg(1)), arg(2));
    if (cmd == "menu") return cmdMenu();
    if (cmd == "msaa") return probemsaa::describe(toHwnd(arg(1)));
    if (cmd == "uia") return cmdUia(toHwnd(arg(1)));
    if (cmd == "textpattern") return askHook(toHwnd(arg(1)), probehook::What::text, 0, arg(2));
    if (cmd == "lastline") return askHook(toHwnd(arg(1)), probehook::What::lastLine, 0);
    if (cmd == "textextent") return askHook(toHwnd(arg(1)), probehook::What::textExtent, 0);
    if (cmd == "syscolors") return askHook(toHwnd(arg(1)), probehook::What::sysColors, 0, arg(2));
    if (cmd == "close") // as the system menu's Close does, for a window no key can reach
        return std::string("{\"ok\":") +
               (PostMessageA(toHwnd(arg(1)), WM_SYSCOMMAND, SC_CLOSE, 0) ? "true" : "false") + "}";
    return "{\"error\":" + jsonString("unknown command " + cmd) + "}";
}

} // namespace

int main() {
    std::ios::sync_with_stdio(false);
    CoInitialize(nullptr); // a screen reader's questions are COM calls
    std::string line;
    std::cout << "{\"ready\":true}" << std::endl;
    while (std::getline(std::cin, line)) {
        auto args = splitTabs(line);
        if (args[0] == "quit") break;
        std::string answer;
        try {
            answer = dispatch(args);
        } catch (const std::exception& e) {
            // A window answering nonsense must not take the probe down.
            answer = "{\"error\":" + jsonString(std::string("exception: ") + e.what()) + "}";
        }
        std::cout << answer << std::endl;
    }
    return 0;
}
