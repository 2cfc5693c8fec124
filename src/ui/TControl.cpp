#include "ui/TControl.h"

#include "core/layout_data.h"
#include "ui/TForm.h"
#include "ui/TWinControl.h"

namespace ui {

namespace {
unsigned parseStyle(const std::string& text) {
    unsigned style = 0;
    if (text.find("bold") != std::string::npos) style |= win::fsBold;
    if (text.find("italic") != std::string::npos) style |= win::fsItalic;
    if (text.find("underline") != std::string::npos) style |= win::fsUnderline;
    if (text.find("strikeout") != std::string::npos) style |= win::fsStrikeOut;
    return style;
}

TAlign parseAlign(const std::string& text) {
    if (text == "top") return alTop;
    if (text == "bottom") return alBottom;
    if (text == "client") return alClient;
    return alNone;
}
} // namespace

TControl::~TControl() {
    if (parent_) parent_->RemoveControl(this);
}

TControl* TControl::FromHandle(HWND hwnd) {
    return dynamic_cast<TControl*>(win::Window::FromHandle(hwnd));
}

void TControl::Load(const core::LayoutSection& section, TForm& owner) {
    id_ = section.number("id");
    std::string parentName = section.text("parent");
    parent_ = parentName.empty() ? &owner : owner.FindControl<TWinControl>(parentName);
    if (!parent_) throw core::LayoutError(section.name + ": no parent " + parentName);
    Font = parent_->Font;
    if (auto name = section.get("font.name")) Font.Name = *name;
    Font.Height = section.number("font.height", Font.Height);
    if (auto style = section.get("font.style")) Font.Style = parseStyle(*style);
    if (section.get("bounds")) {
        auto b = section.numbers("bounds", 4);
        left_ = owner.ScaleX(b[0]);
        top_ = owner.ScaleY(b[1]);
        width_ = owner.ScaleX(b[2]);
        height_ = owner.ScaleY(b[3]);
    }
    align_ = parseAlign(section.text("align"));
    tabOrder_ = section.number("tabOrder", -1);
    enabled_ = section.text("enabled", "true") != "false";
    visible_ = section.text("visible", "true") != "false";
    CreateHandle();
    parent_->InsertControl(this);
}

void TControl::Attach(HWND hwnd) {
    if (!hwnd) throw std::runtime_error("Error creating window " + Name);
    win::Window::Attach(hwnd);
    ApplyFont();
}

void TControl::ApplyFont() {
    if (handle_) SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font.Handle()), TRUE);
}

void TControl::SetFont(const win::TFont& font) {
    Font = font;
    ApplyFont();
}

HWND TControl::parentHandle() const {
    return parent_ ? parent_->Handle() : nullptr;
}

DWORD TControl::baseStyle() const {
    return WS_CHILD | (visible_ ? WS_VISIBLE : 0) | (enabled_ ? 0 : WS_DISABLED);
}

void TControl::readBoundsFromWindow() {
    RECT r;
    if (!handle_ || !GetWindowRect(handle_, &r)) return;
    MapWindowPoints(nullptr, parentHandle(), reinterpret_cast<POINT*>(&r), 2);
    left_ = r.left;
    top_ = r.top;
    width_ = r.right - r.left;
    height_ = r.bottom - r.top;
}

void TControl::SetBounds(int left, int top, int width, int height) {
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (handle_) MoveWindow(handle_, left, top, width, height, TRUE);
    // A new size of an aligned control moves it back to its edge.
    if (align_ != alNone && parent_) parent_->Realign();
}

void TControl::SetEnabled(bool value) {
    enabled_ = value;
    if (!handle_) return;
    // Disabling the focused control leaves the focus nowhere; give it back when
    // the control is enabled again, unless the user has put it elsewhere since.
    HWND focus = GetFocus();
    if (!value) refocusOnEnable_ = focus && (focus == handle_ || IsChild(handle_, focus));
    EnableWindow(handle_, value);
    if (value && refocusOnEnable_) {
        refocusOnEnable_ = false;
        HWND now = GetFocus();
        if (!now && GetActiveWindow() == GetAncestor(handle_, GA_ROOT)) ::SetFocus(handle_);
    }
}

void TControl::SetVisible(bool value) {
    visible_ = value;
    if (handle_) ShowWindow(handle_, value ? SW_SHOW : SW_HIDE);
}

void TControl::SetFocus() {
    if (handle_) ::SetFocus(handle_);
}

bool TControl::Command(WORD) {
    return false;
}
HBRUSH TControl::CtlColor(HDC) {
    return nullptr;
}
void TControl::DrawItem(const DRAWITEMSTRUCT&) {}

void TControl::RegisterOwnClass(const char* className, UINT classStyle, bool withIcon) {
    win::Window::RegisterOwnClass(win::WindowClass{
        className, classStyle, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), IDC_ARROW, withIcon});
}

} // namespace ui
