#include "ui/TMemo.h"

#include "ui/TForm.h"
#include "ui/TPopupMenu.h"

namespace ui {

TMemo::~TMemo() {
    // The window is the view's, attached to it and destroyed by it.
    handle_ = nullptr;
}

void TMemo::CreateHandle() {
    view_.OnContextMenu = [this](POINT screenPoint) {
        if (PopupMenu) PopupMenu->Popup(screenPoint.x, screenPoint.y, handle_);
    };
    // The font first, so the view measures only that one (see MemoView::Impl::metrics).
    ApplyFont();
    HWND hwnd = view_.Create(parentHandle(), id_, boundsRect());
    if (!visible_) ShowWindow(hwnd, SW_HIDE);
    if (!enabled_) EnableWindow(hwnd, FALSE);
    handle_ = hwnd;
}

void TMemo::ApplyFont() {
    view_.SetFont(Font.SharedHandle(), Font.RealColor());
}

// A text colour of the scheme's follows it; one chosen in the Font dialog stays.
void TMemo::SystemColorsChanged() {
    view_.SetFontColor(Font.RealColor());
}

void TMemo::Loaded(const core::LayoutSection& section, TForm& owner) {
    std::string menu = section.text("popupMenu");
    if (!menu.empty()) {
        PopupMenu = owner.FindControl<TPopupMenu>(menu);
        if (!PopupMenu) throw core::LayoutError(section.name + ": no popup menu " + menu);
    }
}

} // namespace ui
