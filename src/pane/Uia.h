#pragma once
// The output pane in UI Automation: a Document named "Output" with the Text
// pattern over the text as shown. UIAutomationCore.dll is loaded from the
// system folder when a client first asks. Ranges are pairs of positions in the
// lines, so every call costs what its range covers, never the whole pane.
#include <windows.h>

#include "core/line_store.h"
#include "core/pane_text.h"
#include "pane/Accessible.h"

namespace ui::memo {

// What the provider reads from and asks of the pane, on the pane's thread.
class UiaSource : public AccessibleSource {
  public:
    virtual const core::LineStore& shownLines() const = 0;
    virtual core::pane::Pos selectionAnchor() const = 0;
    virtual core::pane::Pos selectionCaret() const = 0;
    virtual std::size_t firstVisibleLine() const = 0;
    virtual std::size_t visibleRows() const = 0;
    // A position's left edge in client coordinates, and the rows' height.
    virtual POINT clientPointOf(core::pane::Pos p) const = 0;
    virtual int rowHeight() const = 0;
    virtual core::pane::Pos positionAt(POINT client) const = 0;
    virtual void selectRange(core::pane::Pos from, core::pane::Pos to) = 0;
    virtual void scrollLineIntoView(std::size_t line, bool toTop) = 0;

  protected:
    ~UiaSource() = default;
};

class UiaPane; // the provider; it may outlive the window

// Owned by the pane: makes the provider on the first WM_GETOBJECT, raises its
// events (text appended or cleared, coalesced; selection moved) once a client has asked,
// and cuts it loose when the window goes.
class UiaHost {
  public:
    explicit UiaHost(UiaSource& source) : source_(source) {}
    ~UiaHost();
    UiaHost(const UiaHost&) = delete;
    UiaHost& operator=(const UiaHost&) = delete;

    bool getObject(WPARAM wp, LPARAM lp, LRESULT& result);
    void textChanged();
    void selectionMaybeChanged();
    void onTimer();
    void detach();

  private:
    UiaSource& source_;
    UiaPane* provider_ = nullptr;
    bool textPending_ = false;
    core::pane::Pos anchor_, caret_;
};

constexpr UINT_PTR uiaEventTimer = 3; // a text-changed event put off to coalesce appends
constexpr UINT uiaEventMs = 250;      // so at most four a second while a reply streams

} // namespace ui::memo
