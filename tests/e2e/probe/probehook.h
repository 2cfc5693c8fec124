#pragma once
// What the probe and its hook DLL share: one request and its answer at a time.
#include <windows.h>

namespace probehook {

constexpr const char* mappingName = "MorvaneProbeHook";
constexpr const char* messageName = "MorvaneProbeHookRequest";
constexpr const char* procName = "probeCallWndProc@12";

enum class What : int { none, scrollInfo, menu, lastLine, textExtent, text, sysColors };

struct Shared {
    What what;
    HWND hwnd;        // the window to ask about; the message goes to it
    int bar;          // SB_VERT or SB_HORZ
    char steps[1024]; // for text and sysColors: the steps to take (textpattern.h, syscolors.h)
    char reply[65536];
};

} // namespace probehook
