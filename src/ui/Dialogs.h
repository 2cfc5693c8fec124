#pragma once
// The common dialogs used by the program: save, print and font.
#include <windows.h>

#include <string>

#include "ui/TComponent.h"
#include "win/TFont.h"

namespace ui {

class TSaveDialog : public TObject {
  public:
    std::string FileName; // in: the name offered; out: the full path chosen
    // Plain file-name box, no filter, no default extension, no own title, no
    // initial folder, no overwrite question; the chosen folder becomes current.
    bool Execute(HWND owner);
};

class TPrintDialog : public TObject {
  public:
    int Copies = 1;
    // Printer and its properties, copies; no page range, selection or print-to-file.
    // On OK the chosen printer and copies become the printer's settings (Printer()).
    // Throws (via the printer) when no default printer is set up, before any dialog.
    bool Execute(HWND owner);
};

class TFontDialog : public TObject {
  public:
    win::TFont Font; // in: the font shown; out: the font chosen
    // Screen and printer fonts, the effects group (underline, strike-out, colour),
    // no size limits.
    bool Execute(HWND owner);
};

} // namespace ui
