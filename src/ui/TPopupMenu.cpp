#include "TPopupMenu.h"

#include "Dispatch.h"
#include "TForm.h"

namespace ui {

namespace {
struct MenuHandle {
    HMENU menu = CreatePopupMenu();
    ~MenuHandle() {
        if (menu) DestroyMenu(menu);
    }
};
} // namespace

void TMenuItem::Load(const core::LayoutSection& section, TForm& owner) {
    Caption = section.text("caption");
    std::string parent = section.text("parent");
    auto* menu = owner.FindControl<TPopupMenu>(parent);
    if (!menu) throw core::LayoutError(section.name + ": no menu " + parent);
    menu->Items.push_back(this);
}

void TMenuItem::Click() {
    if (OnClick) OnClick(this);
}

void TPopupMenu::Popup(int x, int y, HWND owner) {
    MenuHandle handle;
    if (!handle.menu) return;
    for (std::size_t i = 0; i < Items.size(); ++i)
        AppendMenuA(handle.menu, MF_STRING, i + 1, Items[i]->Caption.c_str());
    // The menu's window messages go to the top-level form.
    HWND form = GetAncestor(owner, GA_ROOT);
    UINT chosen = static_cast<UINT>(TrackPopupMenu(
        handle.menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
        x, y, 0, form, nullptr));
    if (chosen >= 1 && chosen <= Items.size()) Items[chosen - 1]->Click();
}

} // namespace ui
