#pragma once
// How the output pane shows itself to screen readers and magnifiers through
// MSAA: a read-only text object named "Output" whose value is the line at the
// caret, never the whole text (the default proxy would hand out WM_GETTEXT, all
// of a million-line reply, as the name). oleacc.dll, oleaut32.dll and ole32.dll
// are loaded from the system folder when a client first asks, so start-up does
// not pay for them.
#include <windows.h>

#include <string>
#include <string_view>

namespace ui::memo {

// What the accessible object reads from the pane; the pane answers these on
// its own thread, where every call to the object arrives.
class AccessibleSource {
  public:
    virtual HWND window() const = 0;
    virtual std::wstring caretLineShown() const = 0;

  protected:
    ~AccessibleSource() = default;
};

// A line's text as the pane shows it: decoded UTF-8 for the lines shown so,
// the ANSI code page for the others, NUL bytes as the placeholder. A part of a
// line, [from, to) in bytes at character boundaries, is shown as in the line.
std::wstring shownText(std::string_view line, std::size_t from = 0,
                       std::size_t to = std::string_view::npos);

// COM on the pane's thread, started once when the first client asks, since
// the objects handed out are marshalled to it; false when it cannot be.
bool startCom();

class PaneAccessible; // the COM object; it may outlive the window

// Owned by the pane: makes the object on the first WM_GETOBJECT, and cuts it
// loose when the window goes, after which it answers that it is gone.
class AccessibleHost {
  public:
    explicit AccessibleHost(const AccessibleSource& source) : source_(source) {}
    ~AccessibleHost();
    AccessibleHost(const AccessibleHost&) = delete;
    AccessibleHost& operator=(const AccessibleHost&) = delete;

    // WM_GETOBJECT: true with the answer for the objects the pane serves.
    bool getObject(WPARAM wp, LPARAM lp, LRESULT& result);
    void detach();

  private:
    const AccessibleSource& source_;
    PaneAccessible* object_ = nullptr;
};

} // namespace ui::memo
