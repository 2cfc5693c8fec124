#pragma once
// The read-only multi-line text control of the output pane: a MemoView window
// with the pane's line list (Lines), its font and its popup menu.
#include <string>
#include <string_view>

#include "pane/View.h"
#include "ui/TControl.h"

namespace ui {

class TPopupMenu;

// The lines of a TMemo; a text added becomes exactly one new last line.
class TMemoLines {
  public:
    explicit TMemoLines(MemoView& view) : view_(view) {}
    void Add(std::string_view text) { view_.Append(text); }
    int Count() const { return static_cast<int>(view_.Lines().count()); }
    // Valid until the lines are cleared.
    std::string_view Strings(int index) const {
        return view_.Lines().line(static_cast<std::size_t>(index));
    }
    std::string_view operator[](int index) const { return Strings(index); }
    void Clear() { view_.Clear(); }
    const core::LineStore& Store() const { return view_.Lines(); }

  private:
    MemoView& view_;
};

class TMemo : public TControl {
    MemoView view_; // first: Lines refers to it

  public:
    TMemo() : Lines(view_) {}
    ~TMemo() override;

    TMemoLines Lines;
    MemoView& View() { return view_; }
    TPopupMenu* PopupMenu = nullptr; // shown for a right click or the menu key

    void Loaded(const core::LayoutSection& section, TForm& owner) override;
    void SystemColorsChanged() override;

  protected:
    void CreateHandle() override;
    void ApplyFont() override;
};

} // namespace ui
