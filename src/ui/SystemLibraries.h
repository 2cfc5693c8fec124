#pragma once
// The common dialogs and the print spooler are loaded the first time they are
// needed, not at start-up: linking them pulls in half a dozen more DLLs (and
// several MB) before the window can show. Each table is filled once with
// GetProcAddress and keeps the functions' exact types.
#include <windows.h>
// after windows.h, which they need
#include <commdlg.h>
#include <winspool.h>

namespace ui {

// Anything downloaded beside Morvane.exe, or lying in the current folder, must
// never be loaded into it (DLL planting). First thing at start: the current and
// the program's folder leave the DLL search where the system allows it
// (SetDefaultDllDirectories); on older systems at least the current folder goes.
void RestrictDllSearchToSystemFolder();

// A system DLL by its full path in the system folder, its own dependencies
// searched there too where the system knows how; nullptr when it cannot load.
HMODULE LoadSystemLibrary(const char* name);

struct CommonDialogFunctions {
    decltype(&::GetSaveFileNameA) GetSaveFileNameA;
    decltype(&::PrintDlgA) PrintDlgA;
    decltype(&::ChooseFontA) ChooseFontA;
    decltype(&::CommDlgExtendedError) CommDlgExtendedError;
};

struct SpoolerFunctions {
    decltype(&::GetDefaultPrinterA) GetDefaultPrinterA;
    decltype(&::OpenPrinterA) OpenPrinterA;
    decltype(&::ClosePrinter) ClosePrinter;
    decltype(&::DocumentPropertiesA) DocumentPropertiesA;
};

// Throw std::runtime_error naming the library when it or a function is missing.
const CommonDialogFunctions& CommonDialogs();
const SpoolerFunctions& Spooler();

} // namespace ui
