#pragma once
// The About box: product name, version, notice and author; shown without
// blocking from the main window, hidden again by OK or the close button.
#include "ui/TButton.h"
#include "ui/TForm.h"
#include "ui/TLabel.h"
#include "ui/TPanel.h"

using win::TObject;

class TAboutBox : public ui::TForm {
  public:
    ui::TPanel* Panel1;
    ui::TLabel* ProductName;
    ui::TLabel* Version;
    ui::TLabel* Copyright;
    ui::TButton* OKButton;
    ui::TLabel* Label1;

    void OKButtonClick(TObject* Sender);

    TAboutBox();
};

extern TAboutBox* AboutBox;
