/*
 * Fills the About form from its layout resource and hides it on OK instead of destroying it, so
 * the AboutBox pointer stays usable.
 */
#include "About.h"

#include "morvane_version.h"

TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox() : TForm(LayoutResource("ABOUT_LAYOUT"), "AboutBox") {
    Panel1 = Add<ui::TPanel>("Panel1");
    ProductName = Add<ui::TLabel>("ProductName");
    Version = Add<ui::TLabel>("Version");
    Copyright = Add<ui::TLabel>("Copyright");
    OKButton = Add<ui::TButton>("OKButton");
    Label1 = Add<ui::TLabel>("Label1");
    // Joined at compile time, so MORVANE_VERSION_SHORT must be a string literal.
    Version->SetCaption("Version " MORVANE_VERSION_SHORT);
    FinishLayout();
    OKButton->OnClick = [this](TObject* s) { OKButtonClick(s); };
}

void TAboutBox::OKButtonClick(TObject*) {
    Hide();
}
