#pragma once
// A line of text on a form: a STATIC child, no word wrap, '&' shown as is.
#include "ui/TControl.h"

namespace ui {

class TLabel : public TControl {
  public:
    void SetCaption(const std::string& text);
    void Load(const core::LayoutSection& section, TForm& owner) override;

  protected:
    void CreateHandle() override;

  private:
    void fitCaption();
    std::string caption_;
};

} // namespace ui
