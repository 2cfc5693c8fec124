#include "ui/TButton.h"

#include "ui/TForm.h"

namespace ui {

void TButton::Load(const core::LayoutSection& section, TForm& owner) {
    caption_ = section.text("caption");
    default_ = section.text("default") == "true";
    TControl::Load(section, owner);
    if (default_) owner.SetDefaultButton(id_);
}

void TButton::CreateHandle() {
    DWORD style = baseStyle() | WS_TABSTOP | (default_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    Attach(CreateWindowExA(0, "Button", caption_.c_str(), style, left_, top_, width_, height_,
                           parentHandle(), reinterpret_cast<HMENU>(INT_PTR(id_)),
                           GetModuleHandleA(nullptr), nullptr));
}

bool TButton::Command(WORD notifyCode) {
    if (notifyCode != BN_CLICKED) return false;
    if (OnClick) OnClick(this);
    return true;
}

} // namespace ui
