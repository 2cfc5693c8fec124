#pragma once
// A control that holds other controls: aligns them when its size changes and
// hands their notifications to their objects.
#include <vector>

#include "ui/TControl.h"

namespace ui {

class TWinControl : public TControl {
  public:
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    // Lays out the aligned children in the client area less ClientInset().
    void Realign();
    // Puts the children's windows in tab order (the z-order is the tab order).
    void SortTabOrder();
    void SystemColorsChanged() override; // tells every child

  protected:
    virtual int ClientInset() const { return 0; }
    virtual void Resize() {} // after the children were aligned to a new size
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // The reflected messages and sizing, for a window procedure that handles
    // the rest itself; false when msg is none of them.
    bool HandleParentMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

  private:
    std::vector<TControl*> controls_;
    bool aligning_ = false;
};

} // namespace ui
