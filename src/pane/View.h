#pragma once
// The output pane's window: a read-only text view over a LineStore that draws
// only the visible lines. Appending is constant time; scroll bars and the
// screen catch up when the message queue is idle (at WM_PAINT), never per line.
// Outside it looks like a multi-line read-only edit control: class name "TMemo",
// ES_MULTILINE | ES_READONLY style bits, WM_GETTEXT / WM_GETTEXTLENGTH /
// EM_GETLINECOUNT answered from the lines (joined by CR LF).
#include <windows.h>

#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "core/line_store.h"
#include "core/pane_text.h"
#include "win/Handles.h"

namespace ui {

class MemoView {
  public:
    static constexpr const char* ClassName = "TMemo";

    MemoView();
    ~MemoView();
    MemoView(const MemoView&) = delete;
    MemoView& operator=(const MemoView&) = delete;

    // Creates the child window (WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL |
    // WS_HSCROLL | ES_MULTILINE | ES_READONLY), with control id `id`.
    HWND Create(HWND parent, int id, const RECT& bounds);
    HWND Handle() const;

    // The line model; read it freely. Change it only through Append/Clear so the
    // view stays in step.
    const core::LineStore& Lines() const;
    void Append(std::string_view line);
    void Clear();

    // The selection's ends in order, as byte positions (equal ends: none).
    std::pair<core::pane::Pos, core::pane::Pos> Selection() const;
    // Selects [from, to) and scrolls it into view, down and across (a found match).
    void Select(core::pane::Pos from, core::pane::Pos to);

    // The view keeps its share of the font while it is set; null: DEFAULT_GUI_FONT.
    void SetFont(win::SharedFont font, COLORREF textColor);
    // The same font in another colour.
    void SetFontColor(COLORREF textColor);

    // Called for a right click (screen point of the click) and for the keyboard's
    // context-menu key or Shift+F10 (a point near the caret), instead of any
    // built-in menu.
    std::function<void(POINT screenPoint)> OnContextMenu;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace ui
