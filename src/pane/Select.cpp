// Selecting a range from outside the pane (Find), kept apart from the keyboard
// and mouse code.
#include "pane/ViewImpl.h"

namespace ui {

std::pair<core::pane::Pos, core::pane::Pos> MemoView::Selection() const {
    return std::minmax(impl_->anchor, impl_->caret);
}

void MemoView::Select(core::pane::Pos from, core::pane::Pos to) {
    Impl& m = *impl_;
    m.applyFollow(); // the view as it is on screen, lines that arrived included
    // The start into view first, then the end: a match wider than the pane shows
    // its end, where the caret is.
    m.caret = m.clampPos(from);
    m.scrollToCaret();
    m.anchor = m.caret;
    m.caret = m.clampPos(to);
    m.scrollToCaret();
    m.preferredX = -1;
    m.viewMoved();
    m.changed();
}

} // namespace ui
