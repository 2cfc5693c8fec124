#pragma once
// Changes the system colours from inside Morvane's process, as the Control
// Panel does (one SetSysColors call, which tells every top-level window with
// WM_SYSCOLORCHANGE). Wine 8 keeps the colours per process: a call made in
// another process leaves Morvane's GetSysColor as it was, so probehook.dll
// makes it in Morvane's thread.
//
// Steps: "NAME=R,G,B NAME=R,G,B ...", names as in HKCU\Control Panel\Colors.
// A first step "then=themechanged" or "then=settingchange" keeps
// WM_SYSCOLORCHANGE from the window's top-level window and sends it that
// message instead (WM_SETTINGCHANGE for SPI_SETHIGHCONTRAST): the other ways
// Windows tells of new colours, which Wine sends for no colour change.
#include <windows.h>

#include <string>

namespace probecolors {

std::string set(HWND window, const std::string& steps);

} // namespace probecolors
