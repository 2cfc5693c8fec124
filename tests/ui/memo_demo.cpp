// A window to look at the output pane: whois-like text with a tab and a NUL,
// a line wider than the pane, a mouse selection and both scroll bars.
// Usage: memo_demo [seconds] [scrolled]
// Closes itself after that many seconds (default 5); "scrolled" shows the end of
// the text scrolled sideways instead of the top.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "pane/View.h"

namespace {

LRESULT CALLBACK frameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_TIMER || msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

const char* const sample[] = {
    "Domain Name: EXAMPLE.COM",
    "Registry Domain ID: 2336799_DOMAIN_COM-VRSN",
    "Registrar WHOIS Server: whois.iana.org",
    "Updated Date:\t2024-08-14T07:01:34Z",
    "Creation Date:\t1995-08-14T04:00:00Z",
    "Registrar: RESERVED-Internet Assigned Numbers Authority",
    "Name Server: A.IANA-SERVERS.NET",
    "Name Server: B.IANA-SERVERS.NET",
};

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR args, int) {
    const int seconds = args && *args ? std::atoi(args) : 5;
    const bool scrolled = args && std::strstr(args, "scrolled");
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = frameProc;
    wc.hInstance = instance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "MemoDemoFrame";
    RegisterClassExA(&wc);
    HWND frame =
        CreateWindowExA(0, wc.lpszClassName, "Output pane", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10,
                        10, 560, 360, nullptr, nullptr, instance, nullptr);
    RECT client;
    GetClientRect(frame, &client);
    InflateRect(&client, -8, -8);
    ui::MemoView memo;
    memo.Create(frame, 1, client);
    for (const char* line : sample)
        memo.Append(line);
    memo.Append(std::string("NUL here:\0and the rest of the line", 35));
    memo.Append("A line wider than the pane, so that the horizontal scroll bar has a range: "
                "0123456789 0123456789 0123456789 0123456789");
    for (int i = 0; i < 200; ++i)
        memo.Append("% more output, line " + std::to_string(i));
    SetForegroundWindow(frame);
    SetFocus(memo.Handle());
    SendMessageA(memo.Handle(), WM_VSCROLL, SB_TOP, 0);

    // Drag from the middle of line 2 to line 5.
    const auto at = [](int x, int y) { return MAKELPARAM(x, y); };
    SendMessageA(memo.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at(90, 20));
    SendMessageA(memo.Handle(), WM_MOUSEMOVE, MK_LBUTTON, at(150, 70));
    SendMessageA(memo.Handle(), WM_LBUTTONUP, 0, at(150, 70));

    if (scrolled) {
        SendMessageA(memo.Handle(), WM_KEYDOWN, VK_END, 0); // caret to the end of line 5
        SendMessageA(memo.Handle(), WM_VSCROLL, SB_BOTTOM, 0);
        for (int i = 0; i < 9; ++i)
            SendMessageA(memo.Handle(), WM_HSCROLL, SB_LINERIGHT, 0);
    }
    SetTimer(frame, 1, static_cast<UINT>(seconds * 1000), nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
