#pragma once
// Measurements of the output pane once a reply is in: repaint and scroll at
// the bottom, Find, Save As through the popup menu, and the text it reports.
#include <windows.h>

#include "probe.h"

namespace bench {

void timeRepaint(HWND memo, Json& out);
void timeSaveAs(DWORD processId, HWND form, HWND memo, Json& out);
// Find Next for the transcript's last line, from the top: the click until the
// match is selected and painted.
void timeFind(DWORD processId, HWND memo, Json& out);
// WM_GETTEXTLENGTH, and with `verify` the whole text's last line.
void reportText(HWND memo, bool verify, Json& out);

} // namespace bench
