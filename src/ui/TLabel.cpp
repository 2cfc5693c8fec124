#include "ui/TLabel.h"

#include "ui/TForm.h"

namespace ui {

void TLabel::Load(const core::LayoutSection& section, TForm& owner) {
    caption_ = section.text("caption");
    TControl::Load(section, owner);
    fitCaption();
}

// A label grows to show its whole caption (never shrinks below its layout),
// whatever face the font falls back to at this DPI.
void TLabel::fitCaption() {
    const int needed = Font.TextWidth(caption_);
    if (needed > width_) SetBounds(left_, top_, needed, height_);
}

void TLabel::CreateHandle() {
    Attach(CreateWindowExA(0, "Static", caption_.c_str(),
                           baseStyle() | SS_LEFTNOWORDWRAP | SS_NOPREFIX, left_, top_, width_,
                           height_, parentHandle(), reinterpret_cast<HMENU>(INT_PTR(id_)),
                           GetModuleHandleA(nullptr), nullptr));
}

void TLabel::SetCaption(const std::string& text) {
    caption_ = text;
    if (handle_) SetWindowTextA(handle_, text.c_str());
    fitCaption();
}

} // namespace ui
