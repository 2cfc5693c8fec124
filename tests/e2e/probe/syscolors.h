#pragma once
// Changes the system colours from inside Morvane's process, as the Control
// Panel does (one SetSysColors call, which tells every top-level window with
// WM_SYSCOLORCHANGE). Wine 8 keeps the colours per process: a call made in
// another process leaves Morvane's GetSysColor as it was, so probehook.dll
// makes it in Morvane's thread.
//
// Steps: "NAME=R,G,B NAME=R,G,B ...", names as in HKCU\Control Panel\Colors.
#include <string>

namespace probecolors {

std::string set(const std::string& steps);

} // namespace probecolors
