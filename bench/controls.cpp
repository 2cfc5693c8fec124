// The yardstick for start-up time with Morvane's standard controls: one window
// the size of Morvane's main window holding what Morvane's holds and nothing
// else, placed as in resources/Main.layout: the label, the combo box, the two
// radio groups (a child window each, two radio buttons in it), two
// owner-drawn buttons and a scrolled child, all in MS Sans Serif 8 pt, under
// the same manifest (common controls 6). Then an empty message loop. What
// Morvane spends beyond this before its window shows is Morvane's own.
#include <windows.h>

namespace {

const char* const ClassName = "MorvaneBenchControls";
const char* const GroupClass = "MorvaneBenchGroup";
const char* const ScrolledClass = "MorvaneBenchScrolled";

LRESULT CALLBACK formProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    // Owner-drawn buttons paint nothing themselves: each sends its parent this message, and the
    // form draws an empty push button. The rectangle is copied because DrawFrameControl takes a
    // non-const one.
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        RECT r = item->rcItem;
        DrawFrameControl(item->hDC, &r, DFC_BUTTON, DFCS_BUTTONPUSH);
        return TRUE;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

// A radio group: its captioned frame, drawn as Morvane's is.
LRESULT CALLBACK groupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        // The frame starts 6 pixels down so that its top edge runs behind the caption, which is
        // drawn at y 0. The text's opaque background, in the face colour, then blanks the edge
        // behind the words.
        r.top += 6;
        DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT);
        char caption[64];
        const int length = GetWindowTextA(hwnd, caption, sizeof caption);
        HGDIOBJ old = SelectObject(dc, GetPropA(hwnd, "font"));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        TextOutA(dc, 8, 0, caption, length);
        SelectObject(dc, old);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (msg == WM_SETFONT) {
        // DefWindowProc stores no font for a window class of one's own, so the handle is kept as a
        // window property for WM_PAINT to select.
        SetPropA(hwnd, "font", reinterpret_cast<HANDLE>(wParam));
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND child(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, HWND parent,
           int id, HFONT font) {
    HWND hwnd = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                GetModuleHandleA(nullptr), nullptr);
    SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return hwnd;
}

void radioGroup(HWND form, int x, int y, int w, int h, const char* caption, const char* a,
                const char* b, int id, HFONT font) {
    // Each group is a window of its own, so its two auto radio buttons have no siblings but each
    // other, and checking one clears only the other. Button ids derive from the group's: 103 gives
    // 1031 and 1032, 104 gives 1041 and 1042. The first starts checked.
    HWND group = child(GroupClass, caption, WS_CLIPSIBLINGS, x, y, w, h, form, id, font);
    child("Button", a, BS_AUTORADIOBUTTON | WS_TABSTOP, 8, 14, w - 16, 16, group, id * 10 + 1,
          font);
    child("Button", b, BS_AUTORADIOBUTTON, 8, 30, w - 16, 16, group, id * 10 + 2, font);
    CheckRadioButton(group, id * 10 + 1, id * 10 + 2, id * 10 + 1);
}

HWND createForm(HINSTANCE instance) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = formProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = ClassName;
    if (!RegisterClassA(&wc)) return nullptr;
    // RegisterClass copies what it needs, so the structure is changed and used again; the groups
    // keep the form's cursor and brush.
    wc.lpfnWndProc = groupProc;
    wc.lpszClassName = GroupClass;
    if (!RegisterClassA(&wc)) return nullptr;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = ScrolledClass;
    if (!RegisterClassA(&wc)) return nullptr;

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    // The rectangle starts as the client area and grows by the frame, so left and top turn
    // negative and the size must be taken as differences.
    RECT frame{0, 0, 536, 340};
    AdjustWindowRect(&frame, style, FALSE);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    HWND form = CreateWindowExA(WS_EX_CONTROLPARENT, ClassName, "Controls", style | WS_CLIPCHILDREN,
                                x, y, width, height, nullptr, nullptr, instance, nullptr);
    if (!form) return nullptr;
    // A negative height asks for character height without internal leading: 8 pt at 96 dpi is 8 *
    // 96 / 72 = 10.67, rounded to 11 pixels.
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
    // 1 + 534 = 535 and 73 + 266 = 339, so one pixel of the form stays free at the right and
    // bottom.
    child(ScrolledClass, "", WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, 1, 73, 534, 266, form, 101,
          font);
    child("Static", "Query:", 0, 8, 8, 31, 13, form, 102, font);
    radioGroup(form, 368, 8, 121, 49, "Whois Server", "whois.internic.net", "whois.apnic.net", 103,
               font);
    radioGroup(form, 280, 8, 81, 49, "Function", "whois", "finger", 104, font);
    // The height of 130 covers the dropped list too; the closed box is only as tall as its font
    // needs.
    child("ComboBox", "", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 48, 8, 225, 130,
          form, 105, font);
    child("Button", "", BS_OWNERDRAW, 504, 8, 25, 25, form, 106, font);
    child("Button", "", BS_OWNERDRAW, 504, 32, 25, 25, form, 107, font);
    return form;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    HWND hwnd = createForm(instance);
    if (!hwnd) return 1;
    ShowWindow(hwnd, show);
    UpdateWindow(hwnd);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // Keys such as Tab are handled here as in a dialog; a message processed this way must not
        // be translated or dispatched again.
        if (IsDialogMessageA(hwnd, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}
