#include "SystemLibraries.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace ui {
namespace {

// Looked up, not linked: SetDefaultDllDirectories (and the LOAD_LIBRARY_SEARCH_
// flags with it) came with Windows 8 and an update for 7; SetDllDirectoryA
// with XP SP1.
FARPROC kernel32Function(const char* name) {
    return GetProcAddress(GetModuleHandleA("KERNEL32.DLL"), name);
}

bool hasSearchFlags() {
    static const bool has = kernel32Function("SetDefaultDllDirectories") != nullptr;
    return has;
}

class Library {
  public:
    explicit Library(const char* name) : name_(name), module_(LoadSystemLibrary(name)) {
        if (!module_) throw std::runtime_error(std::string("Cannot load ") + name);
    }
    template <class F> void get(F& function, const char* symbol) const {
        FARPROC p = GetProcAddress(module_, symbol);
        if (!p) throw std::runtime_error(std::string("Cannot find ") + symbol + " in " + name_);
        function = reinterpret_cast<F>(reinterpret_cast<void*>(p));
    }

  private:
    const char* name_;
    HMODULE module_; // stays loaded for the rest of the run
};

CommonDialogFunctions loadCommonDialogs() {
    Library lib("COMDLG32.DLL");
    CommonDialogFunctions f{};
    lib.get(f.GetSaveFileNameA, "GetSaveFileNameA");
    lib.get(f.PrintDlgA, "PrintDlgA");
    lib.get(f.ChooseFontA, "ChooseFontA");
    lib.get(f.CommDlgExtendedError, "CommDlgExtendedError");
    return f;
}

SpoolerFunctions loadSpooler() {
    Library lib("WINSPOOL.DRV");
    SpoolerFunctions f{};
    lib.get(f.GetDefaultPrinterA, "GetDefaultPrinterA");
    lib.get(f.OpenPrinterA, "OpenPrinterA");
    lib.get(f.ClosePrinter, "ClosePrinter");
    lib.get(f.DocumentPropertiesA, "DocumentPropertiesA");
    return f;
}

} // namespace

void RestrictDllSearchToSystemFolder() {
    if (auto setDefault = reinterpret_cast<BOOL(WINAPI*)(DWORD)>(
            reinterpret_cast<void*>(kernel32Function("SetDefaultDllDirectories"))))
        if (setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
    if (auto setDirectory = reinterpret_cast<BOOL(WINAPI*)(LPCSTR)>(
            reinterpret_cast<void*>(kernel32Function("SetDllDirectoryA"))))
        setDirectory("");
}

HMODULE LoadSystemLibrary(const char* name) {
    char path[MAX_PATH];
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
    size_t nameLength = std::strlen(name);
    if (length == 0 || length + 1 + nameLength >= MAX_PATH) return nullptr;
    path[length] = '\\';
    std::memcpy(path + length + 1, name, nameLength + 1);
    // With a full path the flag only steers where the DLL's own imports come from.
    return LoadLibraryExA(path, nullptr,
                          hasSearchFlags() ? LOAD_LIBRARY_SEARCH_SYSTEM32
                                           : LOAD_WITH_ALTERED_SEARCH_PATH);
}

const CommonDialogFunctions& CommonDialogs() {
    static const CommonDialogFunctions functions = loadCommonDialogs();
    return functions;
}

const SpoolerFunctions& Spooler() {
    static const SpoolerFunctions functions = loadSpooler();
    return functions;
}

} // namespace ui
