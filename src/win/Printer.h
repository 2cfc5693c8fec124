#pragma once
// The printer and its text device: lines written one under another in the
// canvas font, laid out by core::PageLayout, one print job per Open/Close.
#include <windows.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "win/TFont.h"

// winspool.h names its SetPrinter function by a macro; ours is a member.
#ifdef SetPrinter
#undef SetPrinter
#endif

namespace win {

class EPrinter : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TPrinter {
  public:
    TPrinter();
    ~TPrinter();
    // Throws EPrinter("There is no default printer currently selected") when none.
    void EnsurePrinter();
    bool Printing() const; // a job of ours is being printed
    // Chosen in the print dialog; an empty name means the default printer.
    void SetPrinter(const std::string& deviceName, const DEVMODEA* devMode);
    // The chosen printer, else the default one; empty when there is none.
    std::string PrinterName() const;
    // The job's settings: the chosen (else the printer's default) DEVMODE with
    // Copies filled in; empty when the printer gives none.
    std::vector<BYTE> DevMode() const;
    int Copies = 1;
    TFont CanvasFont;

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

TPrinter& Printer();

// The text device: Open starts the job (EPrinter("Printing in progress") while an
// earlier job of ours runs), WriteLine writes one line and a line end in the
// printer's CanvasFont (taken at the first line, so it may be set after Open),
// Close ends the job. The destructor cancels a job still open (AbortDoc), so an
// error never leaves one behind nor prints half of it.
class TPrinterText {
  public:
    explicit TPrinterText(TPrinter& printer);
    ~TPrinterText();
    TPrinterText(const TPrinterText&) = delete;
    TPrinterText& operator=(const TPrinterText&) = delete;
    // The job is named title (the program's title, which may hold any character).
    void Open(const std::wstring& title);
    void WriteLine(std::string_view line, bool utf8 = false); // utf8: LineStore::utf8
    void Close();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace win
