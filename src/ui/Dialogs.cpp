#include "ui/Dialogs.h"

#include <windows.h>
// after windows.h, which they need
#include <cderr.h>
#include <commdlg.h>
#include <dlgs.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "ui/TApplication.h"
#include "win/Handles.h"
#include "win/Printer.h"
#include "win/SystemLibrary.h"

// Loaded the first time a dialog is needed, not at start-up: linking it pulls
// in half a dozen more DLLs (and several MB) before the window can show.
#define COMDLG32_FUNCTIONS(X)                                                                      \
    X(GetSaveFileNameW)                                                                            \
    X(PrintDlgA)                                                                                   \
    X(ChooseFontA)                                                                                 \
    X(FindTextW)                                                                                   \
    X(CommDlgExtendedError)

namespace ui {

namespace {

WIN_FUNCTION_TABLE(CommonDialogFunctions, COMDLG32_FUNCTIONS);

const CommonDialogFunctions& CommonDialogs() {
    static const CommonDialogFunctions functions =
        win::loadTable<CommonDialogFunctions>("COMDLG32.DLL");
    return functions;
}

// Names the printer chosen earlier, so the dialog opens on it.
win::GlobalMemory makeDevNames(const std::string& device) {
    static const char driver[] = "winspool";
    std::vector<char> block(sizeof(DEVNAMES));
    auto add = [&block](const char* s, std::size_t n) {
        std::size_t at = block.size();
        block.insert(block.end(), s, s + n + 1);
        return static_cast<WORD>(at);
    };
    WORD driverAt = add(driver, sizeof driver - 1);
    WORD deviceAt = add(device.c_str(), device.size());
    WORD outputAt = add("", 0);
    auto* names = reinterpret_cast<DEVNAMES*>(block.data());
    names->wDriverOffset = driverAt;
    names->wDeviceOffset = deviceAt;
    names->wOutputOffset = outputAt;
    names->wDefault = 0;
    return win::globalCopy(block.data(), block.size());
}

} // namespace

bool TSaveDialog::Execute(HWND owner) {
    // The wide dialog: the ANSI one turns a folder named outside the code page
    // into question marks, and the save then fails.
    std::vector<wchar_t> name(1024, L'\0');
    FileName.copy(name.data(), name.size() - 1);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFile = name.data();
    ofn.nMaxFile = static_cast<DWORD>(name.size());
    // No OFN_NOCHANGEDIR: the chosen folder becomes the current one, where the
    // next Save As starts. No OFN_OVERWRITEPROMPT: replacing is not questioned.
    ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING;
    if (!CommonDialogs().GetSaveFileNameW(&ofn)) return false;
    FileName = name.data();
    // Windows moves there itself when the user browsed; a path typed into the
    // box must move the next Save As there too (Wine's dialog leaves it).
    if (ofn.nFileOffset > 0 && ofn.nFileOffset <= FileName.size())
        SetCurrentDirectoryW(FileName.substr(0, ofn.nFileOffset).c_str());
    return true;
}

bool TPrintDialog::Execute(HWND owner) {
    win::TPrinter& printer = win::Printer();
    printer.EnsurePrinter();

    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = owner;
    pd.Flags = PD_NOPAGENUMS | PD_NOSELECTION | PD_HIDEPRINTTOFILE | PD_USEDEVMODECOPIESANDCOLLATE;
    pd.nCopies = static_cast<WORD>(Copies < 1 ? 1 : Copies);
    printer.Copies = pd.nCopies;
    std::vector<BYTE> current = printer.DevMode();
    win::GlobalMemory devMode =
        current.empty() ? win::GlobalMemory() : win::globalCopy(current.data(), current.size());
    win::GlobalMemory devNames = makeDevNames(printer.PrinterName());
    pd.hDevMode = devMode.get();
    pd.hDevNames = devNames.get();

    const BOOL ok = CommonDialogs().PrintDlgA(&pd);
    // The dialog may have replaced the blocks (freeing ours); whatever it
    // returns is ours to free.
    devMode.release();
    devMode.reset(pd.hDevMode);
    devNames.release();
    devNames.reset(pd.hDevNames);
    if (!ok) {
        DWORD error = CommonDialogs().CommDlgExtendedError();
        if (error == PDERR_NODEFAULTPRN || error == PDERR_NODEVICES)
            throw win::EPrinter("There is no default printer currently selected");
        if (error != 0) throw win::EPrinter("Print dialog error " + std::to_string(error));
        return false;
    }

    win::GlobalLocked<DEVNAMES> names(pd.hDevNames);
    win::GlobalLocked<DEVMODEA> mode(pd.hDevMode);
    std::string device;
    if (names.get())
        device = reinterpret_cast<const char*>(names.get()) + names.get()->wDeviceOffset;
    else if (mode.get())
        device = reinterpret_cast<const char*>(mode.get()->dmDeviceName);
    Copies = pd.nCopies;
    if (mode.get() && (mode.get()->dmFields & DM_COPIES)) Copies = mode.get()->dmCopies;
    if (Copies < 1) Copies = 1;
    printer.SetPrinter(device, mode.get());
    printer.Copies = Copies;
    return true;
}

namespace {

int CALLBACK faceSeen(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0; // one is enough
}

// An information context of the printer, so the dialog can list its fonts too.
win::DC printerIc() {
    const std::string name = win::Printer().PrinterName();
    if (name.empty()) return win::DC();
    std::vector<BYTE> dm = win::Printer().DevMode();
    return win::DC(CreateICA("WINSPOOL", name.c_str(), nullptr,
                             dm.empty() ? nullptr : reinterpret_cast<const DEVMODEA*>(dm.data())));
}

bool hasFace(HDC dc, const char* face) {
    LOGFONTA want{};
    want.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(want.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    EnumFontFamiliesExA(dc, &want, faceSeen, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

} // namespace

bool TFontDialog::Execute(HWND owner) {
    const win::DC printer = printerIc();
    LOGFONTA lf = Font.ToLogFont();
    // Printer fonts need a printer to ask. Wine's dialog then lists only the
    // printer's fonts, so a screen-only face (the pane's MS Sans Serif) would
    // open as another font and be replaced on OK: such a face gets the screen list.
    const bool both = printer && hasFace(printer.get(), lf.lfFaceName);
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = owner;
    cf.lpLogFont = &lf;
    cf.rgbColors = Font.RealColor();
    cf.Flags = CF_EFFECTS | CF_INITTOLOGFONTSTRUCT | (both ? CF_BOTH : CF_SCREENFONTS);
    cf.hDC = both ? printer.get() : nullptr;
    if (!CommonDialogs().ChooseFontA(&cf)) return false;
    // A system colour stays one when the user left the colour as it was, so the
    // pane keeps following the desktop's colours.
    const COLORREF color = cf.rgbColors == Font.RealColor() ? Font.Color : cf.rgbColors;
    Font.FromLogFont(lf, color);
    return true;
}

TFindDialog::~TFindDialog() {
    if (!dialog_) return;
    Application.SetModelessDialog(nullptr);
    // Gone already when its owner was destroyed first.
    if (IsWindow(dialog_)) DestroyWindow(dialog_);
}

void TFindDialog::Execute(HWND owner) {
    if (dialog_) {
        SetActiveWindow(dialog_);
        return;
    }
    const std::size_t n = std::min(FindText.size(), std::size(text_) - 1);
    std::copy_n(FindText.begin(), n, text_);
    text_[n] = L'\0';
    request_ = {};
    request_.lStructSize = sizeof request_;
    request_.hwndOwner = owner;
    request_.lpstrFindWhat = text_;
    // Bytes, the documentation says; some dialogs count characters. Either
    // way the buffer holds what the dialog lets the user type.
    request_.wFindWhatLen = static_cast<WORD>(std::size(text_));
    request_.Flags =
        (Down ? FR_DOWN : 0) | (MatchCase ? FR_MATCHCASE : 0) | (WholeWord ? FR_WHOLEWORD : 0);
    dialog_ = CommonDialogs().FindTextW(&request_);
    if (!dialog_) return;
    Application.SetModelessDialog(dialog_);
    if (HWND edit = GetDlgItem(dialog_, edt1)) SetWindowTextW(edit, text_); // see typedText
}

// Wine 8 builds even the wide dialog as an ANSI one: it hands the text back
// through the ANSI code page (a Cyrillic word arrives as "????") and shows the
// text it was given that way. The box itself holds what was typed, so the text
// goes in and comes out there, wide.
std::u16string TFindDialog::typedText() const {
    HWND edit = GetDlgItem(dialog_, edt1);
    if (!edit) return std::u16string(text_, text_ + std::char_traits<wchar_t>::length(text_));
    const int length = GetWindowTextLengthW(edit);
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(edit, text.data(), length + 1)));
    return std::u16string(text.begin(), text.end());
}

bool TFindDialog::Notify(UINT msg, LPARAM lParam) {
    static const UINT findMessage = RegisterWindowMessageW(FINDMSGSTRINGW);
    if (msg != findMessage || !dialog_) return false;
    const auto* request = reinterpret_cast<const FINDREPLACEW*>(lParam);
    if (request->Flags & FR_DIALOGTERM) {
        Application.SetModelessDialog(nullptr);
        dialog_ = nullptr; // the dialog destroys itself
        return true;
    }
    if (request->Flags & FR_FINDNEXT) {
        FindText = typedText();
        MatchCase = request->Flags & FR_MATCHCASE;
        WholeWord = request->Flags & FR_WHOLEWORD;
        Down = request->Flags & FR_DOWN;
        if (OnFind) OnFind();
    }
    return true;
}

} // namespace ui
