#pragma once
// The main window: the query row, the two radio groups, the font and About
// buttons, and the output pane; the lookups run from its handlers.
#include <vector>

#include "core/referral.h"
#include "net/TIPPort.h"
#include "ui/Dialogs.h"
#include "ui/TComboBox.h"
#include "ui/TForm.h"
#include "ui/TLabel.h"
#include "ui/TMemo.h"
#include "ui/TPanel.h"
#include "ui/TPopupMenu.h"
#include "ui/TRadioGroup.h"
#include "ui/TSpeedButton.h"

using win::TObject;

class TInterForm : public ui::TForm {
  public:
    ui::TPanel* Panel1;
    ui::TMemo* OutputWindow;
    ui::TLabel* Label1;
    net::TIPPort* IPPort1;
    ui::TRadioGroup* QueryServer;
    ui::TPopupMenu* PopupMenu1;
    ui::TMenuItem* Clear1;
    ui::TMenuItem* Print1;
    ui::TMenuItem* SaveAs1;
    ui::TMenuItem* N1;
    ui::TMenuItem* Find1;
    ui::TMenuItem* N2;
    ui::TMenuItem* FollowReferrals1;
    ui::TFindDialog* FindDialog1 = nullptr; // null until made: WndProc asks it
    ui::TPrintDialog* PrintDialog1;
    ui::TSaveDialog* SaveDialog1;
    ui::TRadioGroup* LookFunction;
    ui::TComboBox* QueryItem;
    ui::TSpeedButton* SpeedButton1;
    ui::TFontDialog* FontDialog1;
    ui::TSpeedButton* SpeedButton2;

    void FormResize(TObject* Sender);
    void FormKeyDown(TObject* Sender, WORD& Key);
    void QueryItemKeyPress(TObject* Sender, char& Key);
    void IPPort1Connected(TObject* Sender, int StatusCode, const std::string& Description);
    void IPPort1DataIn(TObject* Sender, const std::string& Text, bool EOL);
    void IPPort1Disconnected(TObject* Sender, int StatusCode, const std::string& Description);
    void IPPort1Error(TObject* Sender, int ErrorCode, const std::string& Description);
    void Clear1Click(TObject* Sender);
    void Print1Click(TObject* Sender);
    void SaveAs1Click(TObject* Sender);
    void Find1Click(TObject* Sender);
    void FindDialog1Find(TObject* Sender);
    void FollowReferrals1Click(TObject* Sender);
    void SpeedButton1Click(TObject* Sender);
    void SpeedButton2Click(TObject* Sender);

    TInterForm();

  protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  private:
    void wireEvents();
    // " " and "Following referral to TARGET.": how a lookup says it goes on to
    // a server that a reply named.
    void AddReferralLines(const std::string& target);
    // The servers this whois lookup has asked, the selected one first; empty
    // for finger, which follows nothing.
    std::vector<core::WhoisServer> ServersAsked;
    core::ReferralScan ReplyScan; // what the rules need of the current reply
    // Goes on at the server the reply names, if there is one to ask; false
    // when the lookup ends here.
    bool FollowReferral();
    // After the last server: the box back, the query into the history, the end line.
    void EndLookup();
    // Searches the pane from its selection with the last text; a match is
    // selected, none is reported.
    void FindInOutput(bool down);
};

extern TInterForm* InterForm;
