#include "TSpeedButton.h"

#include <windowsx.h>

#include "TForm.h"

namespace ui {

TSpeedButton::~TSpeedButton() {
    if (glyph_) DeleteObject(glyph_);
}

void TSpeedButton::Load(const core::LayoutSection& section, TForm& owner) {
    glyphName_ = section.text("glyph");
    numGlyphs_ = section.number("numGlyphs", 1);
    if (numGlyphs_ < 1) numGlyphs_ = 1;
    TControl::Load(section, owner);
}

void TSpeedButton::CreateHandle() {
    RegisterOwnClass(ClassName, 0, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!glyphName_.empty())
        glyph_ = static_cast<HBITMAP>(
            LoadImageA(instance, glyphName_.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    Attach(CreateWindowExA(0, ClassName, "", baseStyle(), left_, top_, width_, height_,
                           parentHandle(), reinterpret_cast<HMENU>(INT_PTR(id_)), instance, this));
}

void TSpeedButton::paint(HDC dc) {
    RECT r;
    GetClientRect(handle_, &r);
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed_ ? DFCS_PUSHED : 0));
    if (!glyph_) return;
    BITMAP bm{};
    GetObjectA(glyph_, sizeof bm, &bm);
    int w = bm.bmWidth / numGlyphs_, h = bm.bmHeight;
    int image = (!enabled_ && numGlyphs_ > 1) ? 1 : 0;
    int shift = pressed_ ? 1 : 0; // the glyph sinks with the button
    int x = (r.right - w) / 2 + shift, y = (r.bottom - h) / 2 + shift;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, glyph_);
    TransparentBlt(dc, x, y, w, h, memory, image * w, 0, w, h, TransparentColor);
    SelectObject(memory, old);
    DeleteDC(memory);
}

void TSpeedButton::setPressed(bool pressed) {
    if (pressed == pressed_) return;
    pressed_ = pressed;
    InvalidateRect(handle_, nullptr, TRUE);
}

bool TSpeedButton::pointInside(LPARAM lParam) const {
    RECT r;
    GetClientRect(handle_, &r);
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    return PtInRect(&r, p) != 0;
}

LRESULT TSpeedButton::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(handle_, &ps);
        paint(dc);
        EndPaint(handle_, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!enabled_) return 0;
        tracking_ = true;
        SetCapture(handle_);
        setPressed(true);
        return 0;
    case WM_MOUSEMOVE:
        if (tracking_) setPressed(pointInside(lParam));
        return 0;
    case WM_LBUTTONUP: {
        if (!tracking_) return 0;
        bool click = pointInside(lParam);
        tracking_ = false;
        setPressed(false);
        ReleaseCapture();
        UpdateWindow(handle_);
        if (click && OnClick) OnClick(this);
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (tracking_ && reinterpret_cast<HWND>(lParam) != handle_) {
            tracking_ = false;
            setPressed(false);
        }
        return 0;
    case WM_ENABLE:
        InvalidateRect(handle_, nullptr, TRUE);
        return 0;
    default:
        return TControl::WndProc(msg, wParam, lParam);
    }
}

} // namespace ui
