#include "ui/TPopupMenu.h"

#include "ui/TForm.h"
#include "win/Handles.h"

namespace ui {

void TMenuItem::Load(const core::LayoutSection& section, TForm& owner) {
    Caption = section.text("caption");
    Checked = section.text("checked") == "true";
    std::string parent = section.text("parent");
    auto* menu = owner.FindControl<TPopupMenu>(parent);
    if (!menu) throw core::LayoutError(section.name + ": no menu " + parent);
    menu->Items.push_back(this);
}

void TMenuItem::Click() {
    if (OnClick) OnClick(this);
}

void TPopupMenu::Popup(int x, int y, HWND owner) {
    win::Menu menu(CreatePopupMenu());
    if (!menu) return;
    for (std::size_t i = 0; i < Items.size(); ++i)
        if (Items[i]->Caption == "-")
            AppendMenuA(menu.get(), MF_SEPARATOR, 0, nullptr);
        else
            AppendMenuA(menu.get(), MF_STRING | (Items[i]->Checked ? MF_CHECKED : MF_UNCHECKED),
                        i + 1, Items[i]->Caption.c_str());
    // The menu's window messages go to the top-level form.
    HWND form = GetAncestor(owner, GA_ROOT);
    UINT chosen = static_cast<UINT>(TrackPopupMenu(
        menu.get(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
        x, y, 0, form, nullptr));
    if (chosen >= 1 && chosen <= Items.size()) Items[chosen - 1]->Click();
}

} // namespace ui
