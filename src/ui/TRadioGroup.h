#pragma once
// A captioned frame (own window class "TRadioGroup") holding one auto radio
// button per item in one column. Only the selected button is a tab stop, so Tab
// lands on it; the arrow keys move between the buttons.
#include <string>
#include <vector>

#include "ui/TWinControl.h"

namespace ui {

class TRadioGroup : public TWinControl {
  public:
    static constexpr const char* ClassName = "TRadioGroup";

    int Count() const { return static_cast<int>(items_.size()); }
    std::string Items(int index) const { return items_.at(static_cast<std::size_t>(index)); }
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);

    void Load(const core::LayoutSection& section, TForm& owner) override;

  protected:
    void CreateHandle() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void ApplyFont() override;

  private:
    void arrangeButtons();
    void paint(HDC dc);

    std::string caption_;
    std::vector<std::string> items_;
    std::vector<int> itemIds_;
    std::vector<HWND> buttons_;
    int itemIndex_ = -1;
};

} // namespace ui
