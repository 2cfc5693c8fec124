#include "win/Printer.h"

#include <winspool.h>
#undef SetPrinter // the Win32 function of that name is not used here

#include <optional>
#include <vector>

#include "core/page_layout.h"
#include "core/utf8.h"
#include "win/Handles.h"
#include "win/SystemLibrary.h"

// Loaded the first time a printer is asked for, not at start-up: linking the
// spooler pulls in more DLLs before the window can show.
#define WINSPOOL_FUNCTIONS(X)                                                                      \
    X(GetDefaultPrinterA)                                                                          \
    X(OpenPrinterA)                                                                                \
    X(ClosePrinter)                                                                                \
    X(DocumentPropertiesA)

namespace win {

namespace {

WIN_FUNCTION_TABLE(SpoolerFunctions, WINSPOOL_FUNCTIONS);

const SpoolerFunctions& Spooler() {
    static const SpoolerFunctions functions = win::loadTable<SpoolerFunctions>("WINSPOOL.DRV");
    return functions;
}

[[noreturn]] void fail(const char* what) {
    throw EPrinter(std::string(what) + " (error " + std::to_string(GetLastError()) + ")");
}

std::string defaultPrinterName() {
    char name[512];
    DWORD size = sizeof name;
    if (Spooler().GetDefaultPrinterA(name, &size) && name[0]) return name;
    return {};
}

struct PrinterTraits {
    using Handle = HANDLE;
    static HANDLE none() { return nullptr; }
    static void close(HANDLE h) { Spooler().ClosePrinter(h); }
};
using PrinterHandle = win::Unique<PrinterTraits>;

PrinterHandle openPrinter(const std::string& name) {
    HANDLE h = nullptr;
    if (!Spooler().OpenPrinterA(const_cast<char*>(name.c_str()), &h, nullptr)) h = nullptr;
    return PrinterHandle(h);
}

// The printer's own default settings, for a job whose printer was never chosen
// in the dialog (so the copies can still be set).
std::vector<BYTE> defaultDevMode(const std::string& name) {
    const PrinterHandle printer = openPrinter(name);
    if (!printer) return {};
    char* device = const_cast<char*>(name.c_str());
    LONG size = Spooler().DocumentPropertiesA(nullptr, printer.get(), device, nullptr, nullptr, 0);
    if (size < static_cast<LONG>(sizeof(DEVMODEA))) return {};
    std::vector<BYTE> buffer(static_cast<std::size_t>(size));
    auto* dm = reinterpret_cast<DEVMODEA*>(buffer.data());
    if (Spooler().DocumentPropertiesA(nullptr, printer.get(), device, dm, nullptr, DM_OUT_BUFFER) !=
        IDOK)
        return {};
    return buffer;
}

std::vector<BYTE> copyDevMode(const DEVMODEA* dm) {
    if (!dm) return {};
    const auto* bytes = reinterpret_cast<const BYTE*>(dm);
    return std::vector<BYTE>(bytes, bytes + dm->dmSize + dm->dmDriverExtra);
}

} // namespace

struct TPrinter::Impl {
    std::string deviceName; // empty: the default printer
    std::vector<BYTE> devMode;
    bool printing = false;
};

TPrinter::TPrinter() : impl_(std::make_unique<Impl>()) {}
TPrinter::~TPrinter() = default;

void TPrinter::EnsurePrinter() {
    if (PrinterName().empty()) throw EPrinter("There is no default printer currently selected");
}

bool TPrinter::Printing() const {
    return impl_->printing;
}

void TPrinter::SetPrinter(const std::string& deviceName, const DEVMODEA* devMode) {
    impl_->deviceName = deviceName;
    impl_->devMode = copyDevMode(devMode);
}

std::string TPrinter::PrinterName() const {
    return impl_->deviceName.empty() ? defaultPrinterName() : impl_->deviceName;
}

std::vector<BYTE> TPrinter::DevMode() const {
    std::vector<BYTE> dm = impl_->devMode;
    if (dm.empty()) dm = defaultDevMode(PrinterName());
    if (!dm.empty()) {
        auto* p = reinterpret_cast<DEVMODEA*>(dm.data());
        p->dmCopies = static_cast<short>(Copies < 1 ? 1 : Copies);
        p->dmFields |= DM_COPIES;
    }
    return dm;
}

TPrinter& Printer() {
    static TPrinter printer;
    return printer;
}

namespace {

class DcMetrics : public core::TextMetrics {
  public:
    explicit DcMetrics(HDC dc) : dc_(dc) { GetTextMetricsA(dc, &tm_); }
    int textWidth(std::string_view text) override {
        SIZE size{};
        GetTextExtentPoint32A(dc_, text.data(), static_cast<int>(text.size()), &size);
        return size.cx;
    }
    int utf8Width(std::string_view text) override {
        const std::u16string wide = core::utf8ToUtf16(text);
        SIZE size{};
        GetTextExtentPoint32W(dc_, reinterpret_cast<const wchar_t*>(wide.data()),
                              static_cast<int>(wide.size()), &size);
        return size.cx;
    }
    int charHeight() override { return tm_.tmHeight; }
    int averageCharWidth() override { return tm_.tmAveCharWidth; }

  private:
    HDC dc_;
    TEXTMETRICA tm_{};
};

} // namespace

struct TPrinterText::Impl : core::PageSink {
    explicit Impl(TPrinter& p) : printer(p) {}
    TPrinter& printer;
    win::Font font; // declared before the DC, so the DC is gone before the font is deleted
    win::DC dc;
    COLORREF color = 0;
    bool jobOpen = false;
    std::optional<DcMetrics> metrics;
    std::optional<core::PageLayout> layout;

    void selectCanvas() {
        if (!font) return;
        SelectObject(dc.get(), font.get());
        SetTextColor(dc.get(), color);
        SetBkMode(dc.get(), TRANSPARENT);
    }
    void newPage() override {
        if (EndPage(dc.get()) <= 0) fail("Could not end the printed page");
        if (StartPage(dc.get()) <= 0) fail("Could not start a printed page");
        selectCanvas(); // some drivers reset the DC's objects at a new page
    }
    void textOut(int x, int y, std::string_view text) override {
        if (!TextOutA(dc.get(), x, y, text.data(), static_cast<int>(text.size())))
            fail("Could not print the text");
    }
    void utf8TextOut(int x, int y, std::string_view text) override {
        const std::u16string wide = core::utf8ToUtf16(text);
        if (!TextOutW(dc.get(), x, y, reinterpret_cast<const wchar_t*>(wide.data()),
                      static_cast<int>(wide.size())))
            fail("Could not print the text");
    }
    // The canvas font is taken at the first line, so it may be set after Open.
    void startLayout() {
        const TFont& canvas = printer.CanvasFont;
        LOGFONTA lf = canvas.ToLogFont();
        // Same point size on paper as on screen: the font's height is for 96 DPI.
        lf.lfHeight = MulDiv(canvas.Height, GetDeviceCaps(dc.get(), LOGPIXELSY), 96);
        lf.lfWidth = 0;
        font.reset(CreateFontIndirectA(&lf));
        if (!font) fail("Could not make the printer font");
        color = canvas.RealColor();
        selectCanvas();
        metrics.emplace(dc.get());
        layout.emplace(*metrics, *this, GetDeviceCaps(dc.get(), HORZRES),
                       GetDeviceCaps(dc.get(), VERTRES));
    }
    void endJob(bool complete) {
        if (!jobOpen) return;
        jobOpen = false;
        printer.impl_->printing = false;
        layout.reset();
        metrics.reset();
        if (!complete) {
            AbortDoc(dc.get());
            return;
        }
        bool ok = EndPage(dc.get()) > 0;
        ok = EndDoc(dc.get()) > 0 && ok;
        if (!ok) fail("Could not end the print job");
    }
};

TPrinterText::TPrinterText(TPrinter& printer) : impl_(std::make_unique<Impl>(printer)) {}

// A job still open here was ended by an error: it is cancelled rather than
// printed half, and the printer is free for the next try.
TPrinterText::~TPrinterText() {
    impl_->endJob(false);
}

void TPrinterText::Open(const std::wstring& title) {
    Impl& d = *impl_;
    TPrinter& printer = d.printer;
    if (printer.Printing()) throw EPrinter("Printing in progress");
    printer.EnsurePrinter();
    const std::string name = printer.PrinterName();
    std::vector<BYTE> devMode = printer.DevMode();
    const auto* dm = devMode.empty() ? nullptr : reinterpret_cast<const DEVMODEA*>(devMode.data());
    d.dc.reset(CreateDCA("WINSPOOL", name.c_str(), nullptr, dm));
    if (!d.dc) fail("Could not open the printer");

    DOCINFOW doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = title.c_str();
    if (StartDocW(d.dc.get(), &doc) <= 0) fail("Could not start the print job");
    d.jobOpen = true;
    printer.impl_->printing = true;
    if (StartPage(d.dc.get()) <= 0) fail("Could not start a printed page");
}

void TPrinterText::WriteLine(std::string_view line, bool utf8) {
    if (!impl_->jobOpen) throw EPrinter("Printer is not printing");
    if (!impl_->layout) impl_->startLayout();
    impl_->layout->writeLine(line, utf8);
}

void TPrinterText::Close() {
    if (!impl_->jobOpen) return;
    impl_->endJob(true);
    impl_->dc.reset();
    impl_->font.reset();
}

} // namespace win
