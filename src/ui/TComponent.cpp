#include "ui/TComponent.h"

namespace ui {

void TComponent::Load(const core::LayoutSection&, TForm&) {}
void TComponent::Loaded(const core::LayoutSection&, TForm&) {}

} // namespace ui
