#pragma once
// A popup menu and its items; Popup shows it at a screen point and runs the
// chosen item's OnClick.
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "ui/TComponent.h"

namespace ui {

class TMenuItem : public TComponent {
  public:
    std::string Caption;  // "-": a separator
    bool Checked = false; // shown with a check mark
    std::function<void(TObject* Sender)> OnClick;
    // Reads the caption and check mark and joins the menu named by `parent`.
    void Load(const core::LayoutSection& section, TForm& owner) override;
    void Click();
};

class TPopupMenu : public TComponent {
  public:
    std::vector<TMenuItem*> Items; // in menu order; owned by the form
    void Popup(int x, int y, HWND owner);
};

} // namespace ui
