#include "Main.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "About.h"
#include "core/find.h"
#include "core/text.h"
#include "ui/TApplication.h"
#include "win/AnsiText.h"
#include "win/Printer.h"
#include "win/TextFile.h"

TInterForm* InterForm = nullptr;

namespace {
// The parts of the last finger query; Enter writes them, the connected
// notification reads FingerUser.
std::string FingerQuery;
std::string FingerUser;
std::string FingerHost;

constexpr int WhoisPort = 43;
constexpr int FingerPort = 79;
constexpr int FunctionWhois = 0;
constexpr int FunctionFinger = 1;
constexpr int FunctionRdap = 2;
constexpr std::size_t MaxServersAsked = 5; // a lookup's referral chain ends at this many
const char* const LineSeparator = "\n";

// The system's upper case of every UTF-16 unit, so "Match case" off means what
// it means everywhere else in Windows, for every script.
const core::find::UpperTable& systemUpperCase() {
    static const core::find::UpperTable upper = [] {
        core::find::UpperTable u(0x10000);
        for (std::size_t c = 0; c < u.size(); ++c)
            u[c] = static_cast<char16_t>(c);
        CharUpperBuffW(reinterpret_cast<wchar_t*>(u.data()), static_cast<DWORD>(u.size()));
        return u;
    }();
    return upper;
}

} // namespace

TInterForm::TInterForm() : TForm(LayoutResource("MAIN_LAYOUT"), "InterForm") {
    Panel1 = Add<ui::TPanel>("Panel1");
    OutputWindow = Add<ui::TMemo>("OutputWindow");
    Label1 = Add<ui::TLabel>("Label1");
    IPPort1 = Own(std::make_unique<net::TIPPort>());
    QueryServer = Add<ui::TRadioGroup>("QueryServer");
    PopupMenu1 = Add<ui::TPopupMenu>("PopupMenu1");
    Clear1 = Add<ui::TMenuItem>("Clear1");
    Print1 = Add<ui::TMenuItem>("Print1");
    SaveAs1 = Add<ui::TMenuItem>("SaveAs1");
    N1 = Add<ui::TMenuItem>("N1");
    Find1 = Add<ui::TMenuItem>("Find1");
    N2 = Add<ui::TMenuItem>("N2");
    FollowReferrals1 = Add<ui::TMenuItem>("FollowReferrals1");
    FindDialog1 = Own(std::make_unique<ui::TFindDialog>());
    PrintDialog1 = Own(std::make_unique<ui::TPrintDialog>());
    SaveDialog1 = Own(std::make_unique<ui::TSaveDialog>());
    LookFunction = Add<ui::TRadioGroup>("LookFunction");
    QueryItem = Add<ui::TComboBox>("QueryItem");
    SpeedButton1 = Add<ui::TSpeedButton>("SpeedButton1");
    FontDialog1 = Own(std::make_unique<ui::TFontDialog>());
    SpeedButton2 = Add<ui::TSpeedButton>("SpeedButton2");
    RdapLookup1 = Own(std::make_unique<TRdapLookup>());
    FinishLayout();
    wireEvents();
}

void TInterForm::wireEvents() {
    OnResize = [this](TObject* s) { FormResize(s); };
    // Esc must reach the form wherever the focus is, and while the query box is
    // disabled the focus is often on no control at all.
    KeyPreview = true;
    OnKeyDown = [this](TObject* s, WORD& k) { FormKeyDown(s, k); };
    QueryItem->OnKeyPress = [this](TObject* s, char& k) { QueryItemKeyPress(s, k); };
    IPPort1->OnConnected = [this](TObject* s, int code, const std::string& d) {
        IPPort1Connected(s, code, d);
    };
    IPPort1->OnDataIn = [this](TObject* s, const std::string& text, bool eol) {
        IPPort1DataIn(s, text, eol);
    };
    IPPort1->OnDisconnected = [this](TObject* s, int code, const std::string& d) {
        IPPort1Disconnected(s, code, d);
    };
    IPPort1->OnError = [this](TObject* s, int code, const std::string& d) {
        IPPort1Error(s, code, d);
    };
    RdapLookup1->OnLine = [this](TObject* s, const std::string& l) { RdapLookup1Line(s, l); };
    RdapLookup1->OnReferral = [this](TObject* s, const std::string& u) {
        RdapLookup1Referral(s, u);
    };
    RdapLookup1->OnEnd = [this](TObject* s, bool answered) { RdapLookup1End(s, answered); };
    Clear1->OnClick = [this](TObject* s) { Clear1Click(s); };
    Print1->OnClick = [this](TObject* s) { Print1Click(s); };
    SaveAs1->OnClick = [this](TObject* s) { SaveAs1Click(s); };
    Find1->OnClick = [this](TObject* s) { Find1Click(s); };
    FollowReferrals1->OnClick = [this](TObject* s) { FollowReferrals1Click(s); };
    FindDialog1->OnFind = [this] { FindDialog1Find(FindDialog1); };
    SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
    SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
}

void TInterForm::FormResize(TObject*) {
    // Keeps the pane's top 75 designed pixels down, whatever the height; scaled
    // like every other position, so at any DPI it stays below the top strip.
    Panel1->SetHeight(Panel1->Height() + Panel1->Top() - ScaleY(75));
}

// Ctrl+F opens Find, F3 finds the next match and Shift+F3 the previous one,
// wherever the focus is in the window.
// A lookup runs while the query box is disabled; Esc ends it, for a server that
// never closes. The query stays in the box for another try, out of the history.
// Alt+Esc stays the system's.
void TInterForm::FormKeyDown(TObject* Sender, WORD& Key) {
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0;
    if (Key == 'F' && ctrl && !alt) {
        Key = 0;
        Find1Click(Sender);
        return;
    }
    if (Key == VK_F3 && !ctrl && !alt) {
        Key = 0;
        FindInOutput(GetKeyState(VK_SHIFT) >= 0);
        return;
    }
    if (Key != VK_ESCAPE || GetKeyState(VK_MENU) < 0 || QueryItem->Enabled()) return;
    Key = 0;
    if (RdapLookup1->Busy())
        RdapLookup1->Cancel(); // an answer is shown only once it is whole: none of it shows
    else
        IPPort1->Close(); // a line still arriving is shown as far as it came
    OutputWindow->Lines.Add(" ");
    OutputWindow->Lines.Add("-Lookup stopped.-");
    QueryItem->SetEnabled(true);
    QueryItem->SetFocus();
}

void TInterForm::QueryItemKeyPress(TObject*, char& Key) {
    if (Key != '\r') return;
    if (LookFunction->ItemIndex() == FunctionRdap) {
        StartRdap();
        Key = 0;
        return;
    }
    auto& Lines = OutputWindow->Lines;
    if (QueryItem->Text().find('@') == std::string::npos &&
        LookFunction->ItemIndex() == FunctionFinger) {
        Lines.Add("Error:  You must enter a query in user@host format to use finger.");
        QueryItem->SetText("");
        return;
    }
    Lines.Add("Looking up host information.");
    IPPort1->SetWinsockLoaded(true);
    // The radio item's caption is the server's host name. Setting it resolves
    // it, so a finger lookup leaves it alone: it would wait for a server it
    // never uses, and fail where that name does not resolve.
    const std::string server = QueryServer->Items(QueryServer->ItemIndex() == 1 ? 1 : 0);
    if (LookFunction->ItemIndex() != FunctionFinger) IPPort1->SetRemoteHost(server);
    if (LookFunction->ItemIndex() == FunctionWhois) IPPort1->SetRemotePort(WhoisPort);
    // A referral chain starts at the selected server; finger follows nothing.
    ServersAsked.clear();
    ReplyScan = {};
    if (LookFunction->ItemIndex() == FunctionWhois) ServersAsked.push_back({server, WhoisPort});
    if (LookFunction->ItemIndex() == FunctionFinger) {
        IPPort1->SetRemotePort(FingerPort);
        core::FingerParts parts = core::splitFingerQuery(QueryItem->Text());
        FingerQuery = parts.query;
        FingerUser = parts.user;
        FingerHost = parts.host;
        IPPort1->SetRemoteHost(FingerHost);
    }
    IPPort1->SetEOL(LineSeparator);
    bool failed = false;
    try {
        IPPort1->SetConnected(true);
    } catch (const net::EIPPort& e) {
        Lines.Add(std::string("Winsock error: ") + e.what());
        failed = true;
    }
    // A failed attempt gets no notification that would enable the box again,
    // so the box stays enabled (with its text) for the user to try again.
    if (!failed) QueryItem->SetEnabled(false);
    Lines.Add("Connecting to " + IPPort1->RemoteHost() + "...");
    Key = 0;
}

void TInterForm::IPPort1Connected(TObject*, int StatusCode, const std::string& Description) {
    if (StatusCode != 0) {
        // The attempt failed: nothing to send, and no disconnected notification
        // follows, so the lookup ends here. At the first server the query is
        // kept for another try; at a referred one the earlier servers answered.
        OutputWindow->Lines.Add("Winsock error: " + Description);
        if (ServersAsked.size() > 1)
            EndLookup();
        else
            QueryItem->SetEnabled(true);
        return;
    }
    OutputWindow->Lines.Add("Looking up: " + QueryItem->Text());
    OutputWindow->Lines.Add(" ");
    if (LookFunction->ItemIndex() == FunctionFinger)
        IPPort1->SetDataToSend(core::wireLine(FingerUser));
    else
        IPPort1->SetDataToSend(core::wireLine(QueryItem->Text()));
}

void TInterForm::IPPort1DataIn(TObject*, const std::string& Text, bool) {
    ReplyScan.addLine(Text);
    OutputWindow->Lines.Add(core::paneLine(Text));
}

void TInterForm::IPPort1Disconnected(TObject*, int, const std::string&) {
    if (!FollowReferral()) EndLookup();
}

bool TInterForm::FollowReferral() {
    const auto next = ReplyScan.referral();
    ReplyScan = {};
    if (ServersAsked.empty() || !FollowReferrals1->Checked || !next ||
        ServersAsked.size() >= MaxServersAsked ||
        std::find(ServersAsked.begin(), ServersAsked.end(), *next) != ServersAsked.end())
        return false;
    ServersAsked.push_back(*next);
    AddReferralLines(core::serverText(*next));
    OutputWindow->Lines.Add("Looking up host information.");
    try {
        IPPort1->SetRemoteHost(next->host);
        IPPort1->SetRemotePort(next->port);
        IPPort1->SetConnected(true);
    } catch (const net::EIPPort& e) {
        // The reply named this server, not the user: a line, no message box.
        OutputWindow->Lines.Add(std::string("Winsock error: ") + e.what());
        return false;
    }
    OutputWindow->Lines.Add("Connecting to " + IPPort1->RemoteHost() + "...");
    return true;
}

void TInterForm::AddReferralLines(const std::string& target) {
    OutputWindow->Lines.Add(" ");
    OutputWindow->Lines.Add("Following referral to " + target + ".");
}

void TInterForm::EndLookup() {
    QueryItem->SetEnabled(true);
    QueryItem->Items.Add(QueryItem->Text());
    QueryItem->SetText("");
    OutputWindow->Lines.Add(" ");
    OutputWindow->Lines.Add("-End of information.-");
}

void TInterForm::IPPort1Error(TObject*, int, const std::string& Description) {
    OutputWindow->Lines.Add("Winsock error: " + Description);
}

void TInterForm::StartRdap() {
    QueryItem->SetEnabled(false);
    if (RdapLookup1->Start(QueryItem->Text(), FollowReferrals1->Checked)) return;
    QueryItem->SetEnabled(true); // not a query: nothing was sent
    QueryItem->SetFocus();
}

void TInterForm::RdapLookup1Line(TObject*, const std::string& Line) {
    OutputWindow->Lines.Add(Line);
}

void TInterForm::RdapLookup1Referral(TObject*, const std::string& Url) {
    AddReferralLines(Url);
}

// Failed before any answer: the query stays in the box for another try.
void TInterForm::RdapLookup1End(TObject*, bool Answered) {
    if (Answered)
        EndLookup();
    else
        QueryItem->SetEnabled(true);
}

void TInterForm::Clear1Click(TObject*) {
    OutputWindow->Lines.Clear();
}

void TInterForm::Print1Click(TObject*) {
    if (!PrintDialog1->Execute(Handle())) return;
    win::TPrinterText output(win::Printer());
    output.Open(ui::Application.Title());
    win::Printer().CanvasFont = OutputWindow->Font;
    // Lines that arrive while the job is printed are not part of it.
    const int count = OutputWindow->Lines.Count();
    for (int i = 0; i < count; ++i)
        output.WriteLine(OutputWindow->Lines[i],
                         OutputWindow->Lines.Store().utf8(static_cast<std::size_t>(i)));
    output.Close();
}

void TInterForm::SaveAs1Click(TObject*) {
    SaveDialog1->FileName = L"lookup.txt"; // offered every time, whatever was chosen before
    if (!SaveDialog1->Execute(Handle())) return;
    win::SaveLinesToFile(SaveDialog1->FileName, OutputWindow->Lines.Store());
}

void TInterForm::Find1Click(TObject*) {
    FindDialog1->Execute(Handle());
}

void TInterForm::FindDialog1Find(TObject*) {
    FindInOutput(FindDialog1->Down);
}

// Checked at start; the choice lasts for the run.
void TInterForm::FollowReferrals1Click(TObject*) {
    FollowReferrals1->Checked = !FollowReferrals1->Checked;
}

void TInterForm::FindInOutput(bool down) {
    if (FindDialog1->FindText.empty()) {
        FindDialog1->Execute(Handle()); // nothing searched yet: ask what
        return;
    }
    ui::MemoView& view = OutputWindow->View();
    const auto [first, last] = view.Selection();
    // No selection: the whole text, from the top down or from the end up.
    core::pane::Pos from = down ? core::pane::Pos{} : core::pane::Pos{SIZE_MAX, 0};
    if (first != last) from = down ? last : first;
    const core::find::Options options{FindDialog1->MatchCase, FindDialog1->WholeWord, down};
    // The lines present now: a reply still arriving adds more behind the search.
    const auto match =
        core::find::findText(OutputWindow->Lines.Store(), OutputWindow->Lines.Store().count(), from,
                             FindDialog1->FindText, options, win::ansiTable(), systemUpperCase());
    if (match) {
        view.Select(match->begin, match->end);
        return;
    }
    // Over the dialog when it is open, which stays open for another try.
    HWND owner = FindDialog1->Handle() ? FindDialog1->Handle() : Handle();
    ui::Application.ShowMessage(owner, u"Cannot find \"" + FindDialog1->FindText + u"\"",
                                MB_ICONINFORMATION);
}

LRESULT TInterForm::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (FindDialog1 && FindDialog1->Notify(msg, lParam)) return 0;
    return TForm::WndProc(msg, wParam, lParam);
}

void TInterForm::SpeedButton1Click(TObject*) {
    FontDialog1->Font = OutputWindow->Font;
    if (FontDialog1->Execute(Handle())) OutputWindow->SetFont(FontDialog1->Font);
}

void TInterForm::SpeedButton2Click(TObject*) {
    AboutBox->Show();
}
