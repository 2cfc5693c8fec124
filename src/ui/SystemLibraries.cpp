#include "SystemLibraries.h"

#include <stdexcept>
#include <string>

namespace ui {
namespace {

class Library {
  public:
    explicit Library(const char* name) : name_(name), module_(LoadLibraryA(name)) {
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

const CommonDialogFunctions& CommonDialogs() {
    static const CommonDialogFunctions functions = loadCommonDialogs();
    return functions;
}

const SpoolerFunctions& Spooler() {
    static const SpoolerFunctions functions = loadSpooler();
    return functions;
}

} // namespace ui
