#pragma once
// A control with a window: bounds, alignment, enabled/visible state, tab order
// and font. Its window maps back to it (win::Window), so a parent can hand its
// children's notifications (WM_COMMAND, WM_CTLCOLOR*, WM_DRAWITEM) to the
// child's object.
#include <windows.h>

#include <string>

#include "ui/TComponent.h"
#include "win/TFont.h"
#include "win/Window.h"

namespace ui {

class TWinControl;

enum TAlign { alNone, alTop, alBottom, alClient };

class TControl : public TComponent, public win::Window {
  public:
    TControl() = default;
    ~TControl() override; // leaves the parent; win::Window destroys the window

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetBounds(int left, int top, int width, int height);
    void SetHeight(int height) { SetBounds(left_, top_, width_, height); }
    TAlign Align() const { return align_; }

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    void SetFocus();
    int TabOrder() const { return tabOrder_; }

    win::TFont Font; // from the parent unless the layout sets one of its own
    void SetFont(const win::TFont& font);

    // Reads id, parent, bounds, align, tabOrder, enabled, visible and font.*; the
    // bounds are scaled by the form. Then creates the window.
    void Load(const core::LayoutSection& section, TForm& owner) override;

    // The object of a window made by this layer, or nullptr.
    static TControl* FromHandle(HWND hwnd);

    // A notification of this control reflected by its parent (WM_COMMAND code).
    virtual bool Command(WORD notifyCode);
    // WM_CTLCOLOR* for this control; nullptr leaves the default colours.
    virtual HBRUSH CtlColor(HDC dc);
    // WM_DRAWITEM for this control.
    virtual void DrawItem(const DRAWITEMSTRUCT& item);
    // The system's colours, theme or high-contrast mode changed: drop anything
    // made for the old ones. The form repaints everything afterwards.
    virtual void SystemColorsChanged() {}

  protected:
    // Makes the window (class, style, caption) under parentHandle() at the bounds.
    virtual void CreateHandle() = 0;
    // Adopts a window just made: maps it to this object and gives it the font.
    void Attach(HWND hwnd);
    // One of the layer's own classes (button-face background); withIcon for a form.
    static void RegisterOwnClass(const char* className, UINT classStyle = 0, bool withIcon = false);
    virtual void ApplyFont();
    HWND parentHandle() const;
    DWORD baseStyle() const; // WS_CHILD plus WS_VISIBLE / WS_DISABLED as set

    // Bounds as created (scaled pixels, relative to the parent's client area).
    RECT boundsRect() const { return {left_, top_, left_ + width_, top_ + height_}; }
    // After the window has settled its own size (a combo box picks its height).
    void readBoundsFromWindow();

    TWinControl* parent_ = nullptr;
    int id_ = 0;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TAlign align_ = alNone;
    bool enabled_ = true, visible_ = true;
    bool refocusOnEnable_ = false; // it had the focus when it was disabled
    int tabOrder_ = -1;
};

} // namespace ui
