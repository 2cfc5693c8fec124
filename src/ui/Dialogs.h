#pragma once
// The common dialogs used by the program: save, print, font and find.
#include <windows.h>
// after windows.h, which it needs
#include <commdlg.h>

#include <functional>

#include <string>

#include "ui/TComponent.h"
#include "win/TFont.h"

namespace ui {

class TSaveDialog : public TObject {
  public:
    // In: the name offered; out: the full path chosen. UTF-16, as the path may
    // hold characters the ANSI code page lacks.
    std::wstring FileName;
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

// The modeless Find dialog: Match case, Up/Down, whole word. The wide one, so
// text in any script can be typed whatever the ANSI code page. Its
// notifications come to the owner's window procedure, which hands them to Notify.
class TFindDialog : public TObject {
  public:
    TFindDialog() = default;
    TFindDialog(const TFindDialog&) = delete;
    TFindDialog& operator=(const TFindDialog&) = delete;
    ~TFindDialog() override;

    // The last search's text and options; kept when the dialog closes (F3).
    std::u16string FindText;
    bool MatchCase = false;
    bool WholeWord = false;
    bool Down = true;
    // Find Next was pressed; FindText and the options hold the dialog's.
    std::function<void()> OnFind;

    // Opens the dialog, or brings it forward when it is open.
    void Execute(HWND owner);
    // True when msg was the dialog's notification (and has been handled).
    bool Notify(UINT msg, LPARAM lParam);
    HWND Handle() const { return dialog_; }

  private:
    std::u16string typedText() const;
    FINDREPLACEW request_{}; // read by the dialog for as long as it is open
    wchar_t text_[512] = {};
    HWND dialog_ = nullptr;
};

} // namespace ui
