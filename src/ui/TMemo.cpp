#include "TMemo.h"

#include "Dispatch.h"
#include "TForm.h"
#include "TPopupMenu.h"

namespace ui {

TMemo::~TMemo() {
    // The view destroys its own window.
    detach();
}

void TMemo::CreateHandle() {
    view_.OnContextMenu = [this](POINT screenPoint) {
        guarded([&] {
            if (PopupMenu) PopupMenu->Popup(screenPoint.x, screenPoint.y, handle_);
        });
    };
    RECT bounds = boundsRect();
    HWND hwnd = view_.Create(parentHandle(), id_, bounds);
    if (hwnd && !visible_) ShowWindow(hwnd, SW_HIDE);
    if (hwnd && !enabled_) EnableWindow(hwnd, FALSE);
    Attach(hwnd);
}

void TMemo::ApplyFont() {
    view_.SetFont(Font.Handle(), Font.RealColor());
}

void TMemo::Loaded(const core::LayoutSection& section, TForm& owner) {
    std::string menu = section.text("popupMenu");
    if (!menu.empty()) {
        PopupMenu = owner.FindControl<TPopupMenu>(menu);
        if (!PopupMenu) throw core::LayoutError(section.name + ": no popup menu " + menu);
    }
}

} // namespace ui
