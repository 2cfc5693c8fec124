#pragma once
// A named part of a form that the form owns and can set up from its layout
// section (controls, menus, menu items).
#include <string>

#include "win/TObject.h"

namespace core {
struct LayoutSection;
}

namespace ui {

using win::TObject;

class TForm;

class TComponent : public TObject {
  public:
    std::string Name;
    // Takes the component's settings from its layout section; called once, by the
    // owning form, right after construction.
    virtual void Load(const core::LayoutSection& section, TForm& owner);
    // Called once every component of the form exists, so links between them
    // (a control's popup menu) can be made.
    virtual void Loaded(const core::LayoutSection& section, TForm& owner);
};

} // namespace ui
