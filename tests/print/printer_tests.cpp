// The print and font dialogs and the printer's text device under Wine: without
// any printer (NoPrinter*), and through a real CUPS PDF queue (CupsPdf*, run by
// with-cups.sh), reading the printed text and fonts back from the PDF.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <dlgs.h>

#include <gtest/gtest.h>

#include "dialog_watch.h"
#include "pdf_check.h"
#include "ui/Dialogs.h"
#include "win/Printer.h"

namespace {

const char* const noPrinter = "There is no default printer currently selected";

template <class F> std::string errorOf(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no error>";
}

win::TFont chosenFont() {
    win::TFont font;
    font.Name = "Tahoma";
    font.Height = -16; // 12 pt
    font.Style = win::fsBold;
    font.Color = RGB(128, 0, 0); // maroon: one of the dialog's colours
    return font;
}

// The font dialog opens on the font it is given, showing its face and size, and
// confirming it unchanged gives that font back: the pane's own font (a screen
// font) and a font the printer has too.
void expectFontDialogRoundTrip() {
    struct Case {
        win::TFont font;
        const char* size;
    } cases[] = {{win::TFont(), "8"}, {chosenFont(), "12"}};
    for (const Case& c : cases) {
        ui::TFontDialog dialog;
        dialog.Font = c.font;
        std::string face, size;
        bool effects = false;
        DialogWatch watch(IDOK, [&](HWND dlg) {
            char text[LF_FACESIZE] = {};
            GetWindowTextA(GetDlgItem(dlg, cmb1), text, sizeof text);
            face = text;
            GetWindowTextA(GetDlgItem(dlg, cmb3), text, sizeof text);
            size = text;
            effects = IsWindowVisible(GetDlgItem(dlg, chx1)) &&
                      IsWindowVisible(GetDlgItem(dlg, chx2)) &&
                      IsWindowVisible(GetDlgItem(dlg, cmb4)); // strike-out, underline, colour
        });
        ASSERT_TRUE(dialog.Execute(nullptr));
        EXPECT_EQ(watch.count(), 1);
        EXPECT_EQ(face, c.font.Name);
        EXPECT_EQ(size, c.size) << c.font.Name;
        EXPECT_TRUE(effects);
        EXPECT_EQ(dialog.Font.Name, c.font.Name);
        EXPECT_EQ(dialog.Font.Height, c.font.Height) << c.font.Name;
        EXPECT_EQ(dialog.Font.Style, c.font.Style) << c.font.Name;
        EXPECT_EQ(dialog.Font.Color, c.font.Color) << c.font.Name;
    }
}

TEST(NoPrinter, PrintStopsWithTheMessageBeforeAnyDialog) {
    EXPECT_EQ(errorOf([] { win::Printer().EnsurePrinter(); }), noPrinter);
    {
        ui::TPrintDialog dialog;
        DialogWatch watch(IDCANCEL);
        EXPECT_EQ(errorOf([&] { dialog.Execute(nullptr); }), noPrinter);
        Sleep(500);
        EXPECT_FALSE(watch.seen());
    }
    win::TPrinterText text(win::Printer());
    EXPECT_EQ(errorOf([&] { text.Open(L"nothing"); }), noPrinter);
    EXPECT_FALSE(win::Printer().Printing());
}

TEST(NoPrinter, FontDialogStillOffersTheScreenFonts) {
    expectFontDialogRoundTrip();
}

class CupsPdf : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!havePdfQueue()) GTEST_SKIP() << "needs the PDF queue of with-cups.sh";
    }
};

TEST_F(CupsPdf, DefaultQueueIsThePrinter) {
    EXPECT_NO_THROW(win::Printer().EnsurePrinter());
    EXPECT_EQ(win::Printer().PrinterName(), "PDF");
}

TEST_F(CupsPdf, FontDialogWithAPrinterOpensOnTheGivenFont) {
    expectFontDialogRoundTrip();
}

TEST_F(CupsPdf, PrintDialogConfirmedChoosesPrinterAndCopies) {
    ui::TPrintDialog dialog;
    {
        DialogWatch watch(IDCANCEL);
        EXPECT_FALSE(dialog.Execute(nullptr));
        EXPECT_TRUE(watch.seen());
    }
    bool selection = true, pageRange = true, toFile = true;
    DialogWatch watch(IDOK, [&](HWND dlg) {
        selection = IsWindowEnabled(GetDlgItem(dlg, rad2));
        pageRange = IsWindowEnabled(GetDlgItem(dlg, rad3));
        toFile = IsWindowVisible(GetDlgItem(dlg, chx1));
    });
    ASSERT_TRUE(dialog.Execute(nullptr));
    EXPECT_EQ(watch.count(), 1);
    EXPECT_FALSE(selection);
    EXPECT_FALSE(pageRange);
    EXPECT_FALSE(toFile);
    EXPECT_EQ(win::Printer().PrinterName(), "PDF");
    EXPECT_EQ(dialog.Copies, 1);
    EXPECT_EQ(win::Printer().Copies, 1);
    std::vector<BYTE> dm = win::Printer().DevMode();
    ASSERT_GE(dm.size(), sizeof(DEVMODEA));
    EXPECT_STREQ(
        reinterpret_cast<const char*>(reinterpret_cast<DEVMODEA*>(dm.data())->dmDeviceName), "PDF");

    // Copies typed into the dialog become the job's.
    {
        DialogWatch copies(IDOK, [](HWND dlg) { SetDlgItemTextA(dlg, edt3, "3"); });
        ASSERT_TRUE(dialog.Execute(nullptr));
    }
    EXPECT_EQ(dialog.Copies, 3);
    EXPECT_EQ(win::Printer().Copies, 3);
    dm = win::Printer().DevMode();
    EXPECT_EQ(reinterpret_cast<DEVMODEA*>(dm.data())->dmCopies, 3);
    {
        DialogWatch again(IDOK, [](HWND dlg) { SetDlgItemTextA(dlg, edt3, "1"); });
        ASSERT_TRUE(dialog.Execute(nullptr));
    }
    EXPECT_EQ(win::Printer().Copies, 1);
}

// The position of each needle in text, in order; npos from the first one missing.
std::size_t findInOrder(const std::string& text, const std::vector<std::string>& needles) {
    std::size_t at = 0;
    for (const auto& n : needles) {
        at = text.find(n, at);
        if (at == std::string::npos) return at;
        at += n.size();
    }
    return at;
}

std::string withoutSpace(const std::string& s) {
    std::string out;
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    return out;
}

TEST_F(CupsPdf, PrintsLinesInOrderInTheCanvasFontAcrossPages) {
    std::string longLine;
    for (int i = 0; i < 40; ++i)
        longLine += "0123456789";
    std::vector<std::string> rows;
    for (int i = 0; i < 200; ++i)
        rows.push_back("row " + std::to_string(1000 + i));

    {
        win::TPrinterText text(win::Printer());
        text.Open(L"morvaneorder");
        EXPECT_TRUE(win::Printer().Printing());
        win::Printer().CanvasFont = chosenFont(); // after Open, as the Print command does
        text.WriteLine("Morvane print test");
        text.WriteLine("second line");
        text.WriteLine(longLine);
        for (const auto& r : rows)
            text.WriteLine(r);
        text.Close();
        EXPECT_FALSE(win::Printer().Printing());
    }
    auto pdf = waitForPdf("morvaneorder");
    ASSERT_TRUE(pdf) << "no PDF arrived";

    std::vector<std::string> all = {"Morvane print test", "second line"};
    all.insert(all.end(), rows.begin(), rows.end());
    EXPECT_NE(findInOrder(pdf->text, all), std::string::npos) << pdf->text;

    // The long line: broken (inside its digits) into several printed lines that
    // together give it back.
    auto from = pdf->text.find("second line") + 11;
    auto to = pdf->text.find("row 1000");
    ASSERT_LT(from, to);
    const std::string broken = pdf->text.substr(from, to - from);
    EXPECT_EQ(withoutSpace(broken), longLine) << broken;
    // 12 pt bold on A4: about 77 digits to a line and 55 lines to a page; a font
    // at the wrong point size gives far other counts.
    const auto pieces = std::count(broken.begin(), broken.end(), '\n');
    EXPECT_GE(pieces, 4) << broken;
    EXPECT_LE(pieces, 8) << broken;
    EXPECT_GE(pdf->pages, 3);
    EXPECT_LE(pdf->pages, 5);
    const auto lastPage = pdf->text.rfind("row 1199");
    EXPECT_NE(lastPage, std::string::npos);
    EXPECT_NE(pdf->text.rfind('\f', lastPage), std::string::npos) << "no page break before the end";
    EXPECT_NE(pdf->fonts.find("Tahoma"), std::string::npos) << pdf->fonts;
    EXPECT_GT(pdf->reddishPixels(), 50) << "the canvas font's colour is not on the page";
}

TEST_F(CupsPdf, AnotherJobWhileOneIsOpenIsRefusedAndAnAbandonedJobIsEnded) {
    {
        win::TPrinterText first(win::Printer());
        first.Open(L"morvanefirst");
        first.WriteLine("abandoned");
        win::TPrinterText second(win::Printer());
        EXPECT_EQ(errorOf([&] { second.Open(L"morvanesecond"); }), "Printing in progress");
        // first goes out of scope open, as when an error ends the command
    }
    EXPECT_FALSE(win::Printer().Printing());
    win::TPrinterText next(win::Printer());
    next.Open(L"morvanenext");
    next.WriteLine("after the abandoned job");
    next.Close();
    auto pdf = waitForPdf("morvanenext");
    ASSERT_TRUE(pdf);
    EXPECT_NE(pdf->text.find("after the abandoned job"), std::string::npos) << pdf->text;
    // Jobs are printed in turn, so the cancelled one would have come out first.
    EXPECT_FALSE(waitForPdf("morvanefirst", 0)) << "the abandoned job was printed";
}

} // namespace
