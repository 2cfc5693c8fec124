#pragma once
// The one way from a window to its object and back. A window of one of our
// classes (registered here, with the one window procedure below) has its object
// attached at WM_NCCREATE, from lpCreateParams, before any other message; a
// window of another class (a standard control) is attached after it is made,
// or subclassed so that its messages come to the object first. Either way the
// object is found through the window's user data (GWLP_USERDATA, which Windows
// leaves to the program for every class), trusted only while it names an
// object attached to that very window, so a window that is not ours (a common
// dialog, a menu) is never taken for one. Reading it costs no trip to the
// window server, which every message would otherwise pay under Wine.
//
// Every message to an object runs guarded (win/Dispatch.h): a handler that
// throws has its error reported and the message counts as handled (0), except
// in a subclassed window, whose own procedure still gets it.
#include <windows.h>

#include "win/Handles.h"

namespace win {

struct WindowClass {
    const char* name;
    UINT style = 0;
    HBRUSH background = nullptr;
    LPCSTR cursor = IDC_ARROW; // nullptr: none
    bool withIcon = false;     // the application icon on the title bar and task switcher
};

class Window {
  public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    // Destroys a window still attached to this object (a subclassed one is
    // given back its own procedure instead).
    virtual ~Window();

    HWND Handle() const { return handle_; }
    // The object attached to a window, or nullptr.
    static Window* FromHandle(HWND hwnd);

  protected:
    // Registers the class once for the process; a second call does nothing.
    static void RegisterOwnClass(const WindowClass& windowClass);
    // Makes a window of a class registered here, attached to this object.
    HWND CreateOwnWindow(DWORD exStyle, const char* className, const char* text, DWORD style,
                         const RECT& bounds, HWND parent, int id);
    // Attaches a window made elsewhere; its messages still go to its own class.
    void Attach(HWND hwnd);
    // Attaches a window of another class and takes its messages first.
    void Subclass(HWND hwnd);
    // Forgets the window (and gives a subclassed one its procedure back)
    // without destroying it.
    void Detach();

    // This object's messages; the default is DefaultProc.
    virtual LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // DefWindowProc, or a subclassed window's own procedure.
    LRESULT DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // At WM_NCDESTROY, once the window is detached.
    virtual void Destroyed() {}

    HWND handle_ = nullptr;

  private:
    static LRESULT CALLBACK StdWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    WNDPROC original_ = nullptr; // set while subclassed
};

// The WM_PAINT block: paint(dc, area) between BeginPaint and EndPaint.
template <class F> LRESULT Paint(HWND hwnd, F&& paint) {
    PaintDC dc(hwnd);
    paint(dc.get(), dc.area());
    return 0;
}

} // namespace win
