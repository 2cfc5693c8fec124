#pragma once
// A push button; the default one is pressed by Enter anywhere in its form.
#include <functional>

#include "ui/TControl.h"

namespace ui {

class TButton : public TControl {
  public:
    std::function<void(TObject* Sender)> OnClick;

    void Load(const core::LayoutSection& section, TForm& owner) override;
    bool Command(WORD notifyCode) override;

  protected:
    void CreateHandle() override;

  private:
    std::string caption_;
    bool default_ = false;
};

} // namespace ui
