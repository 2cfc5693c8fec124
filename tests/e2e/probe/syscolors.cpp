/*
 * Parses a line of colour steps into two parallel lists, colour indices and RGB values, and hands
 * both to SetSysColors in one call. The whole line is parsed before anything changes, so a bad
 * word leaves the colours alone. When another message is to take the place of WM_SYSCOLORCHANGE,
 * the top-level window's procedure is swapped for the length of that call and put back before the
 * other message goes out.
 */
#include "syscolors.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

namespace probecolors {

namespace {

struct Entry {
    const char* name;
    int index;
};

const Entry kColours[] = {
    {"Scrollbar", COLOR_SCROLLBAR},
    {"Background", COLOR_BACKGROUND},
    {"ActiveTitle", COLOR_ACTIVECAPTION},
    {"InactiveTitle", COLOR_INACTIVECAPTION},
    {"Menu", COLOR_MENU},
    {"Window", COLOR_WINDOW},
    {"WindowFrame", COLOR_WINDOWFRAME},
    {"MenuText", COLOR_MENUTEXT},
    {"WindowText", COLOR_WINDOWTEXT},
    {"TitleText", COLOR_CAPTIONTEXT},
    {"ActiveBorder", COLOR_ACTIVEBORDER},
    {"InactiveBorder", COLOR_INACTIVEBORDER},
    {"AppWorkSpace", COLOR_APPWORKSPACE},
    {"Hilight", COLOR_HIGHLIGHT},
    {"HilightText", COLOR_HIGHLIGHTTEXT},
    {"ButtonFace", COLOR_BTNFACE},
    {"ButtonShadow", COLOR_BTNSHADOW},
    {"GrayText", COLOR_GRAYTEXT},
    {"ButtonText", COLOR_BTNTEXT},
    {"InactiveTitleText", COLOR_INACTIVECAPTIONTEXT},
    {"ButtonHilight", COLOR_BTNHIGHLIGHT},
    {"ButtonDkShadow", COLOR_3DDKSHADOW},
    {"ButtonLight", COLOR_3DLIGHT},
    {"InfoText", COLOR_INFOTEXT},
    {"InfoWindow", COLOR_INFOBK},
    {"HotTrackingColor", COLOR_HOTLIGHT},
    {"GradientActiveTitle", COLOR_GRADIENTACTIVECAPTION},
    {"GradientInactiveTitle", COLOR_GRADIENTINACTIVECAPTION},
    {"MenuHilight", COLOR_MENUHILIGHT},
    {"MenuBar", COLOR_MENUBAR},
};

// Case is ignored, so "window" and "Window" give the same index; -1 marks an unknown name, as no
// COLOR_ constant is negative.
int indexOf(const std::string& name) {
    for (const Entry& e : kColours)
        if (_stricmp(e.name, name.c_str()) == 0) return e.index;
    return -1;
}

// Where withoutColourMessage passes on everything but WM_SYSCOLORCHANGE; used only while set() has
// the swap in place.
WNDPROC original = nullptr;

LRESULT CALLBACK withoutColourMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SYSCOLORCHANGE) return 0;
    return CallWindowProcA(original, hwnd, msg, wParam, lParam);
}

} // namespace

std::string set(HWND window, const std::string& steps) {
    std::vector<int> indices;
    std::vector<COLORREF> values;
    std::istringstream words(steps);
    UINT then = 0;
    for (std::string word; words >> word;) {
        if (word == "then=themechanged" || word == "then=settingchange") {
            then = word == "then=themechanged" ? WM_THEMECHANGED : WM_SETTINGCHANGE;
            continue;
        }
        const auto eq = word.find('=');
        int r, g, b;
        const int index = eq == std::string::npos ? -1 : indexOf(word.substr(0, eq));
        // For "Window=255,0,0" eq is 6: the name is the first six characters and sscanf starts at
        // the 2. A word without '=' has index -1 and fails before eq + 1 is used.
        if (index < 0 || std::sscanf(word.c_str() + eq + 1, "%d,%d,%d", &r, &g, &b) != 3)
            return "{\"error\":\"bad colour " + word + "\"}";
        indices.push_back(index);
        values.push_back(RGB(r, g, b));
    }
    if (indices.empty()) return "{\"error\":\"no colours\"}";
    HWND root = GetAncestor(window, GA_ROOT);
    if (then)
        original = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
            root, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(withoutColourMessage)));
    // WM_SYSCOLORCHANGE goes out during this call, so the swap has to be in place before it and
    // can be undone right after.
    const BOOL ok = SetSysColors(static_cast<int>(indices.size()), indices.data(), values.data());
    if (then) {
        SetWindowLongPtrA(root, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        SendMessageA(root, then, then == WM_SETTINGCHANGE ? SPI_SETHIGHCONTRAST : 0, 0);
    }
    return ok ? "{\"ok\":true}" : "{\"error\":\"SetSysColors failed\"}";
}

} // namespace probecolors
