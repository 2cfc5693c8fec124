#include "ui/TForm.h"

#include "ui/TApplication.h"
#include "win/Dispatch.h"

namespace ui {

core::LayoutData TForm::LayoutResource(const char* resourceName) {
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC info = FindResourceA(module, resourceName, reinterpret_cast<LPCSTR>(RT_RCDATA));
    HGLOBAL data = info ? LoadResource(module, info) : nullptr;
    const char* bytes = data ? static_cast<const char*>(LockResource(data)) : nullptr;
    if (!bytes) throw core::LayoutError(std::string("Layout resource missing: ") + resourceName);
    return core::LayoutData::parse(std::string_view(bytes, SizeofResource(module, info)));
}

namespace {
DWORD formStyle(TBorderStyle border) {
    if (border == bsDialog) return WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX |
           WS_CLIPCHILDREN;
}

DWORD formExStyle(TBorderStyle border) {
    DWORD ex = WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE;
    return border == bsDialog ? ex | WS_EX_DLGMODALFRAME : ex;
}
} // namespace

TForm::TForm(core::LayoutData layout, const std::string& formName)
    : layout_(std::move(layout)), section_(layout_.section(formName)) {
    Name = formName;
    caption_ = section_.text("caption");
    borderStyle_ = section_.text("borderStyle") == "dialog" ? bsDialog : bsSingle;
    centred_ = section_.text("position") == "screenCenter";
    if (auto name = section_.get("font.name")) Font.Name = *name;
    Font.Height = section_.number("font.height", Font.Height);
    const int textHeight = Font.TextHeight();
    textHeight_ = textHeight > 0 ? textHeight : 13;
    const int alphabetWidth =
        Font.TextWidth("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    alphabetWidth_ = alphabetWidth > 0 ? alphabetWidth : 323;
    auto size = section_.numbers("clientSize", 2);
    clientWidth_ = ScaleX(size[0]);
    clientHeight_ = ScaleY(size[1]);
    visible_ = false;
    CreateHandle();
}

TForm::~TForm() {
    // Children before their parents: the reverse of the order they were made in.
    while (!components_.empty())
        components_.pop_back();
}

void TForm::CreateHandle() {
    std::string className = section_.text("class", "TForm");
    // A dialog frame has no icon on its title bar.
    RegisterOwnClass(className.c_str(), 0, borderStyle_ != bsDialog);
    RECT r{0, 0, clientWidth_, clientHeight_};
    AdjustWindowRectEx(&r, formStyle(borderStyle_), FALSE, formExStyle(borderStyle_));
    width_ = r.right - r.left;
    height_ = r.bottom - r.top;
    Attach(CreateOwnWindow(formExStyle(borderStyle_), className.c_str(), caption_.c_str(),
                           formStyle(borderStyle_), RECT{0, 0, width_, height_}, nullptr, 0));
}

void TForm::FinishLayout() {
    for (std::size_t i = 0; i < components_.size(); ++i)
        if (auto* c = dynamic_cast<TComponent*>(components_[i].get()); c && sections_[i])
            c->Loaded(*sections_[i], *this);
    SortTabOrder();
    Realign();
}

TComponent* TForm::FindComponent(const std::string& name) const {
    if (name == Name) return const_cast<TForm*>(this);
    for (const auto& object : components_)
        if (auto* c = dynamic_cast<TComponent*>(object.get()); c && c->Name == name) return c;
    return nullptr;
}

int TForm::ClientWidth() const {
    RECT r;
    return handle_ && GetClientRect(handle_, &r) ? r.right : clientWidth_;
}

int TForm::ClientHeight() const {
    RECT r;
    return handle_ && GetClientRect(handle_, &r) ? r.bottom : clientHeight_;
}

bool TForm::Showing() const {
    return handle_ && IsWindowVisible(handle_);
}

TForm* TForm::FromRoot(HWND hwnd) {
    return dynamic_cast<TForm*>(FromHandle(hwnd));
}

void TForm::centre() {
    RECT r;
    GetWindowRect(handle_, &r);
    int w = r.right - r.left, h = r.bottom - r.top;
    int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    SetWindowPos(handle_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Show(int how) {
    if (!shownOnce_) {
        // Centred the first time only; after that the form keeps the place the
        // user gave it. The resize handler also sees the size it opens with.
        shownOnce_ = true;
        if (centred_) centre();
        Realign();
        Resize();
    }
    visible_ = true;
    if (!IsWindowVisible(handle_)) ShowWindow(handle_, how);
    if (how != SW_SHOWMINIMIZED && how != SW_SHOWMINNOACTIVE && how != SW_MINIMIZE) BringToFront();
}

void TForm::BringToFront() {
    if (IsIconic(handle_)) ShowWindow(handle_, SW_RESTORE);
    SetWindowPos(handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(handle_);
}

void TForm::Hide() {
    bool wasActive = GetActiveWindow() == handle_;
    visible_ = false;
    ShowWindow(handle_, SW_HIDE);
    TForm* main = Application.MainForm();
    if (wasActive && main && main != this && main->Showing()) SetForegroundWindow(main->Handle());
}

void TForm::Close() {
    if (Application.MainForm() == this)
        DestroyWindow(handle_);
    else
        Hide();
}

void TForm::Resize() {
    if (OnResize) OnResize(this);
}

bool TForm::PreviewKey(const MSG& msg) {
    // With the focus on no control, Windows sends the active form every key as a
    // system key.
    if (!KeyPreview || !OnKeyDown || (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN))
        return false;
    WORD key = static_cast<WORD>(msg.wParam);
    win::guarded([&] { OnKeyDown(this, key); });
    return key == 0;
}

void TForm::focusControl(HWND target) {
    if (!target) return;
    ::SetFocus(target);
    if (SendMessageA(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessageA(target, EM_SETSEL, 0, -1);
}

void TForm::focusNext(HWND from, bool previous) {
    if (from && !IsChild(handle_, from)) from = nullptr;
    focusControl(GetNextDlgTabItem(handle_, from, previous));
}

void TForm::restoreFocus() {
    HWND saved = savedFocus_;
    if (saved && IsWindow(saved) && IsChild(handle_, saved) && IsWindowVisible(saved) &&
        IsWindowEnabled(saved)) {
        ::SetFocus(saved);
        return;
    }
    // The first tab stop in tab order.
    focusControl(GetNextDlgTabItem(handle_, nullptr, FALSE));
}

namespace {
BOOL CALLBACK forwardToChild(HWND child, LPARAM message) {
    const auto* m = reinterpret_cast<const MSG*>(message);
    SendMessageA(child, m->message, m->wParam, m->lParam);
    return TRUE;
}
} // namespace

void TForm::colorsChanged(UINT msg, WPARAM wParam, LPARAM lParam) {
    SystemColorsChanged();
    // Only top-level windows are told; the common controls keep colours of
    // their own and learn of new ones only from their parent.
    if (msg == WM_SYSCOLORCHANGE) {
        MSG m{handle_, msg, wParam, lParam, 0, {}};
        EnumChildWindows(handle_, forwardToChild, reinterpret_cast<LPARAM>(&m));
    }
    // At once: the user sees the change as the settings apply it.
    RedrawWindow(handle_, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

LRESULT TForm::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
        colorsChanged(msg, wParam, lParam);
        return 0;
    case WM_SETTINGCHANGE:
        // Turning high contrast on or off may keep every colour (the glyph rule
        // still changes); other settings are no concern of the colours.
        if (wParam == SPI_SETHIGHCONTRAST) colorsChanged(msg, wParam, lParam);
        return DefaultProc(msg, wParam, lParam);
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(handle_, focus)) savedFocus_ = focus;
        } else if (!HIWORD(wParam)) {
            restoreFocus();
        }
        return 0;
    case WM_SETFOCUS:
        restoreFocus();
        return 0;
    case WM_NEXTDLGCTL:
        // IsDialogMessage asks for this on Tab and the arrow keys; a plain window
        // has no dialog procedure to do it.
        if (LOWORD(lParam))
            focusControl(reinterpret_cast<HWND>(wParam));
        else
            focusNext(GetFocus(), wParam != 0);
        return 0;
    case DM_GETDEFID:
        return defaultButtonId_ ? MAKELRESULT(defaultButtonId_, DC_HASDEFID) : 0;
    case WM_CLOSE:
        Close();
        return 0;
    case WM_DESTROY:
        if (Application.MainForm() == this) PostQuitMessage(0);
        return 0;
    default:
        return TWinControl::WndProc(msg, wParam, lParam);
    }
}

} // namespace ui
