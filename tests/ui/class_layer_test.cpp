// The class layer's own behaviour under Wine: forms built from layout text,
// tab order, alignment, the combo box's key handler, radio groups, default
// buttons, the error report and the application title.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ui/TApplication.h"
#include "ui/TButton.h"
#include "ui/TComboBox.h"
#include "ui/TForm.h"
#include "ui/TLabel.h"
#include "ui/TPanel.h"
#include "ui/TRadioGroup.h"
#include "win/Dispatch.h"

namespace {

// The ids are the numbers the tests look for. OK has no tabOrder and is expected after the
// controls that have one. Caption (104) lies inside Panel1 and the two radio buttons (1031, 1032)
// inside Group, so they are not direct children of the form.
const char* const Layout = R"(
[Form]
class = TClassLayerTestForm
caption = "Test"
clientSize = 300, 200
font.name = "MS Sans Serif"
font.height = -11

# Made in this order, but tab order puts Box0 first.
[Box2]
id = 102
bounds = 8, 8, 100, 21
tabOrder = 1

[Box0]
id = 101
bounds = 8, 40, 100, 21
tabOrder = 0

[Group]
id = 103
bounds = 120, 8, 100, 49
caption = "Group"
item0 = "first"
item0.id = 1031
item1 = "second"
item1.id = 1032
itemIndex = 0
tabOrder = 2

[Panel1]
id = 100
bounds = 0, 100, 300, 100
align = bottom
tabOrder = 3

[Caption]
id = 104
parent = Panel1
bounds = 8, 8, 60, 13
caption = "Label & text"

[OK]
id = 110
bounds = 230, 8, 60, 25
caption = "OK"
default = true
)";

// Builds the controls from Layout: the name given to Add is the section's name, so the two must
// change together. Panel1 is added before Caption, whose section names it as parent, and
// FinishLayout comes after the last Add.
class TestForm : public ui::TForm {
  public:
    TestForm() : TForm(core::LayoutData::parse(Layout), "Form") {
        Box2 = Add<ui::TComboBox>("Box2");
        Box0 = Add<ui::TComboBox>("Box0");
        Group = Add<ui::TRadioGroup>("Group");
        Panel1 = Add<ui::TPanel>("Panel1");
        Caption = Add<ui::TLabel>("Caption");
        OK = Add<ui::TButton>("OK");
        FinishLayout();
    }
    ui::TComboBox* Box2;
    ui::TComboBox* Box0;
    ui::TRadioGroup* Group;
    ui::TPanel* Panel1;
    ui::TLabel* Caption;
    ui::TButton* OK;
};

// Lists the direct children from the top of the Z order down, the order in which dialog navigation
// steps through them with Tab.
std::vector<int> childIds(HWND parent) {
    std::vector<int> ids;
    for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        ids.push_back(GetDlgCtrlID(h));
    return ids;
}

// The combo box's typing field is a window of its own inside it, and keyboard and mouse messages
// for the text go there. Null if the box has no such child.
HWND editOf(ui::TComboBox& box) {
    return FindWindowExA(box.Handle(), nullptr, "Edit", nullptr);
}

// The error report is set before the form is built and cleared after it is destroyed, so errors
// from either step are collected too. The report captures this, so it must not outlive the
// fixture.
class ClassLayer : public ::testing::Test {
  protected:
    void SetUp() override {
        win::setErrorReport([this](const std::string& m) { reports.push_back(m); });
        form = std::make_unique<TestForm>();
    }
    void TearDown() override {
        form.reset();
        win::setErrorReport(nullptr);
    }
    std::unique_ptr<TestForm> form;
    std::vector<std::string> reports;
};

TEST_F(ClassLayer, ZOrderFollowsTabOrderNotCreationOrder) {
    EXPECT_EQ(childIds(form->Handle()), (std::vector<int>{101, 102, 103, 100, 110}));
}

TEST_F(ClassLayer, BottomAlignedPanelKeepsToTheBottomEdge) {
    // Confirms the scaled layout height first, since the positions below are worked out from
    // ClientHeight.
    ASSERT_EQ(form->ClientHeight(), form->ScaleY(200));
    // The height is in pixels, not layout units. On an unscaled form 200 high the top moves from
    // 100 to 150, while the bottom edge stays at 200.
    form->Panel1->SetHeight(50);
    EXPECT_EQ(form->Panel1->Top(), form->ClientHeight() - 50);
    RECT r;
    GetWindowRect(form->Panel1->Handle(), &r);
    // Passing 2 converts the rectangle's two corners together, from screen to form client
    // coordinates.
    MapWindowPoints(nullptr, form->Handle(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.top, form->ClientHeight() - 50);
    EXPECT_EQ(r.right - r.left, form->ClientWidth());
}

TEST_F(ClassLayer, LabelShowsItsCaptionVerbatimInItsParent) {
    EXPECT_EQ(GetParent(form->Caption->Handle()), form->Panel1->Handle());
    char text[64] = {};
    GetWindowTextA(form->Caption->Handle(), text, sizeof text);
    EXPECT_STREQ(text, "Label & text");
    // The text reads back with its "&" whether or not the label draws it; this style is what stops
    // the static control from taking it as a shortcut mark.
    EXPECT_TRUE(GetWindowLongA(form->Caption->Handle(), GWL_STYLE) & SS_NOPREFIX);
}

TEST_F(ClassLayer, KeyPressSeesEveryCharacterAndCanSwallowOrReplaceIt) {
    std::string seen;
    // The handler gets the key by reference and may change it: 'x' goes through, 'a' arrives as
    // 'b', and '\r' set to 0 is dropped. The key is recorded before the change, so seen holds
    // "xa\r" while the box holds "xb".
    form->Box0->OnKeyPress = [&](win::TObject* sender, char& key) {
        EXPECT_EQ(sender, form->Box0);
        seen += key;
        if (key == '\r') key = 0;
        if (key == 'a') key = 'b';
    };
    HWND edit = editOf(*form->Box0);
    ASSERT_NE(edit, nullptr);
    for (char c : std::string("xa\r"))
        SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 0);
    EXPECT_EQ(seen, "xa\r");
    EXPECT_EQ(form->Box0->Text(), "xb");
}

TEST_F(ClassLayer, EnterReachesTheKeyHandlerPastDialogNavigation) {
    MSG msg{};
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_RETURN;
    msg.hwnd = editOf(*form->Box0);
    // Dialog navigation asks the focused control this question, with the pending message in
    // lParam, before it acts on Enter. Without DLGC_WANTALLKEYS in the answer, Enter would press
    // the default button and not reach OnKeyPress.
    LRESULT code = SendMessageA(msg.hwnd, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&msg));
    EXPECT_TRUE(code & DLGC_WANTALLKEYS);
}

TEST_F(ClassLayer, DoubleClickFocusesTheBoxWhenItsFirstClickCameWhileDisabled) {
    form->Show();
    HWND edit = editOf(*form->Box0);
    // Starts with the focus in the other box, so the final check can pass only if the double click
    // moved it.
    SetFocus(editOf(*form->Box2));
    // A double click whose first press was lost arrives as the second message alone.
    SendMessageA(edit, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageA(edit, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(GetFocus(), edit);
}

TEST_F(ClassLayer, ComboItemsOnlyGrowByAppending) {
    // The second "b" and the empty string must be kept, and "b" must stay ahead of "a": neither
    // sorting nor dropping duplicates is allowed.
    for (const char* text : {"b", "a", "b", ""})
        form->Box0->Items.Add(text);
    ASSERT_EQ(form->Box0->Items.Count(), 4);
    std::vector<std::string> items;
    for (int i = 0; i < 4; ++i)
        items.push_back(form->Box0->Items[i]);
    EXPECT_EQ(items, (std::vector<std::string>{"b", "a", "b", ""}));
}

TEST_F(ClassLayer, OnlyTheSelectedRadioButtonIsATabStop) {
    HWND first = GetDlgItem(form->Group->Handle(), 1031);
    HWND second = GetDlgItem(form->Group->Handle(), 1032);
    // Gives four flags: first button checked, first a tab stop, second checked, second a tab stop.
    // Checked and tab stop must move together, so that Tab enters the group at the selected
    // button.
    auto state = [&] {
        auto tab = [](HWND h) { return (GetWindowLongA(h, GWL_STYLE) & WS_TABSTOP) != 0; };
        return std::vector<bool>{SendMessageA(first, BM_GETCHECK, 0, 0) == BST_CHECKED, tab(first),
                                 SendMessageA(second, BM_GETCHECK, 0, 0) == BST_CHECKED,
                                 tab(second)};
    };
    EXPECT_EQ(form->Group->ItemIndex(), 0);
    EXPECT_EQ(state(), (std::vector<bool>{true, true, false, false}));
    form->Group->SetItemIndex(1);
    EXPECT_EQ(state(), (std::vector<bool>{false, false, true, true}));
    // A click (the user's, or an arrow key's) selects too.
    SendMessageA(form->Group->Handle(), WM_COMMAND, MAKEWPARAM(1031, BN_CLICKED),
                 reinterpret_cast<LPARAM>(first));
    // Only the notification was sent, to the group and not to the button, so the new check mark
    // and tab stop come from the group's own handling.
    EXPECT_EQ(form->Group->ItemIndex(), 0);
    EXPECT_EQ(state(), (std::vector<bool>{true, true, false, false}));
}

TEST_F(ClassLayer, DefaultButtonIsAnsweredAndAFailingClickIsReportedOnly) {
    // Dialog navigation sends this to learn which button Enter presses: the id is in the low word,
    // and DC_HASDEFID in the high word says there is one.
    LRESULT def = SendMessageA(form->Handle(), DM_GETDEFID, 0, 0);
    EXPECT_EQ(HIWORD(def), DC_HASDEFID);
    EXPECT_EQ(LOWORD(def), 110);
    int clicks = 0;
    // Throws on the first click alone. The second click shows that the form still works after a
    // failure, and the single entry in reports shows that the error reached the handler set in
    // SetUp instead of leaving the window procedure.
    form->OK->OnClick = [&](win::TObject*) {
        if (++clicks == 1) throw std::runtime_error("first click fails");
    };
    for (int i = 0; i < 2; ++i)
        SendMessageA(form->Handle(), WM_COMMAND, MAKEWPARAM(110, BN_CLICKED),
                     reinterpret_cast<LPARAM>(form->OK->Handle()));
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(reports, (std::vector<std::string>{"first click fails"}));
}

TEST_F(ClassLayer, ClosingAFormThatIsNotTheMainOneHidesIt) {
    form->Show();
    EXPECT_TRUE(form->Showing());
    SendMessageA(form->Handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(form->Showing());
    // The window survives the close, so the same form can be shown again.
    EXPECT_TRUE(IsWindow(form->Handle()));
}

TEST(ApplicationTitle, FileNameWithoutExtensionLowerCasedAfterTheFirstLetter) {
    // Both kinds of slash end the folder part, and only the last extension is cut:
    // "WhoIs.Tool.exe" becomes "WhoIs.Tool" and then "Whois.tool". The first letter keeps its
    // case, so "morvane.exe" is not capitalised.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"C:\\Program Files\\Morvane\\MORVANE.EXE", L"Morvane"},
        {L"morvane.exe", L"morvane"},
        {L"Z:/tmp/WhoIs.Tool.exe", L"Whois.tool"},
        {L"NOEXT", L"Noext"},
        // Outside code page 1252, in the folder and the name.
        {L"C:\\\u0410\u043b\u0435\u043a\u0441\u0435\u0439\\\u041f\u041e\u0418\u0421\u041a.EXE",
         L"\u041f\u043e\u0438\u0441\u043a"},
    };
    for (const auto& [path, title] : cases)
        EXPECT_TRUE(ui::TitleFromFileName(path) == title)
            << testing::PrintToString(std::wstring(path));
}

} // namespace
