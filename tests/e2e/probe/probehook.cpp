// Loaded into the program under test by the probe's WH_CALLWNDPROC hook, to read
// what Wine answers only inside the owning process: a window's scroll bars and a
// popup menu's items, and the output pane's UI Automation Text pattern; and to
// change the system colours where Morvane sees it (syscolors.h). The probe writes a request
// into a shared mapping and sends the hook's registered message to a window of the target thread;
// the hook sees it before the window procedure and writes its answer into the same mapping.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "probehook.h"
#include "syscolors.h"
#include "textpattern.h"

namespace {

void appendJsonString(char*& out, char* end, const char* s) {
    if (out < end) *out++ = '"';
    for (; *s && out + 7 < end; ++s) {
        const auto c = static_cast<unsigned char>(*s);
        if (c == '"' || c == '\\') {
            *out++ = '\\';
            *out++ = static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            out += std::snprintf(out, 7, "\\u%04x", c);
        } else {
            *out++ = static_cast<char>(c);
        }
    }
    if (out < end) *out++ = '"';
    *out = '\0';
}

void answerScrollInfo(probehook::Shared& shared) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    if (!GetScrollInfo(shared.hwnd, shared.bar, &si)) {
        std::snprintf(shared.reply, sizeof shared.reply, "{\"error\":\"GetScrollInfo failed\"}");
        return;
    }
    std::snprintf(shared.reply, sizeof shared.reply,
                  "{\"min\":%d,\"max\":%d,\"page\":%u,\"pos\":%d,\"track\":%d}", si.nMin, si.nMax,
                  si.nPage, si.nPos, si.nTrackPos);
}

void answerMenu(probehook::Shared& shared) {
    const auto menu = reinterpret_cast<HMENU>(SendMessageA(shared.hwnd, MN_GETHMENU, 0, 0));
    const int count = menu ? GetMenuItemCount(menu) : -1;
    char* out = shared.reply;
    char* end = shared.reply + sizeof shared.reply - 4;
    out += std::snprintf(out, end - out, "{\"count\":%d,\"items\":[", count);
    for (int i = 0; i < count && out < end; ++i) {
        char caption[256] = {};
        GetMenuStringA(menu, static_cast<UINT>(i), caption, sizeof caption, MF_BYPOSITION);
        if (i) *out++ = ',';
        appendJsonString(out, end, caption);
    }
    out += std::snprintf(out, end - out, "],\"checked\":[");
    for (int i = 0; i < count && out < end; ++i)
        out += std::snprintf(out, end - out, "%s%s", i ? "," : "",
                             GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED
                                 ? "true"
                                 : "false");
    std::snprintf(out, shared.reply + sizeof shared.reply - out, "]}");
}

// Asked in-process: Wine cuts a cross-process EM_GETLINE short.
void answerLastLine(probehook::Shared& shared) {
    const auto count = SendMessageA(shared.hwnd, EM_GETLINECOUNT, 0, 0);
    char line[1001] = {};
    const WORD room = sizeof line - 1;
    std::memcpy(line, &room, sizeof room);
    const auto got =
        count > 0 ? SendMessageA(shared.hwnd, EM_GETLINE, count - 1, reinterpret_cast<LPARAM>(line))
                  : 0;
    line[got < 0 ? 0 : got > room ? room : got] = '\0';
    char* out = shared.reply;
    out += std::snprintf(out, sizeof shared.reply,
                         "{\"line\":%ld,\"text\":", static_cast<long>(count - 1));
    appendJsonString(out, shared.reply + sizeof shared.reply - 2, line);
    std::strcat(out, "}");
}

// A window's text measured in the font it draws with (a font handle means
// nothing outside its process), and the DPI its process sees. A window of our
// own that does not answer WM_GETFONT draws with its children's font.
void answerTextExtent(probehook::Shared& shared) {
    auto font = reinterpret_cast<HFONT>(SendMessageA(shared.hwnd, WM_GETFONT, 0, 0));
    if (HWND child = GetWindow(shared.hwnd, GW_CHILD); !font && child)
        font = reinterpret_cast<HFONT>(SendMessageA(child, WM_GETFONT, 0, 0));
    char text[1024] = {};
    const int length = GetWindowTextA(shared.hwnd, text, sizeof text);
    HDC dc = GetDC(shared.hwnd);
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    SIZE size{};
    GetTextExtentPoint32A(dc, text, length, &size);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY); // as the program sees it
    SelectObject(dc, old);
    ReleaseDC(shared.hwnd, dc);
    std::snprintf(shared.reply, sizeof shared.reply,
                  "{\"width\":%ld,\"height\":%ld,\"font\":%s,\"check\":%d,\"dpi\":%d}", size.cx,
                  tm.tmHeight, font ? "true" : "false", GetSystemMetrics(SM_CXMENUCHECK), dpi);
}

} // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK probeCallWndProc(int code, WPARAM wp, LPARAM lp) {
    const auto* cwp = reinterpret_cast<const CWPSTRUCT*>(lp);
    static const UINT request = RegisterWindowMessageA(probehook::messageName);
    if (code == HC_ACTION && cwp && cwp->message == request) {
        HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, probehook::mappingName);
        auto* shared =
            mapping
                ? static_cast<probehook::Shared*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0))
                : nullptr;
        if (shared) {
            if (shared->what == probehook::What::scrollInfo)
                answerScrollInfo(*shared);
            else if (shared->what == probehook::What::menu)
                answerMenu(*shared);
            else if (shared->what == probehook::What::lastLine)
                answerLastLine(*shared);
            else if (shared->what == probehook::What::textExtent)
                answerTextExtent(*shared);
            else if (shared->what == probehook::What::text)
                std::snprintf(shared->reply, sizeof shared->reply, "%s",
                              probetext::run(shared->hwnd, shared->steps).c_str());
            else if (shared->what == probehook::What::sysColors)
                std::snprintf(shared->reply, sizeof shared->reply, "%s",
                              probecolors::set(shared->hwnd, shared->steps).c_str());
            UnmapViewOfFile(shared);
        }
        if (mapping) CloseHandle(mapping);
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}
