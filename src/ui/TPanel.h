#pragma once
// A container (own window class "TPanel") with up to two one-pixel bevels,
// outer then inner; its children sit inside them.
#include "ui/TWinControl.h"

namespace ui {

enum TBevel { bvNone, bvLowered, bvRaised };

class TPanel : public TWinControl {
  public:
    static constexpr const char* ClassName = "TPanel";

    void Load(const core::LayoutSection& section, TForm& owner) override;

  protected:
    void CreateHandle() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    int ClientInset() const override;

  private:
    void paint(HDC dc);
    TBevel bevelOuter_ = bvRaised;
    TBevel bevelInner_ = bvNone;
};

} // namespace ui
