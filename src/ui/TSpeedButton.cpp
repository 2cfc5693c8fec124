#include "ui/TSpeedButton.h"

#include <windowsx.h>

#include "ui/TForm.h"

namespace ui {

void TSpeedButton::Load(const core::LayoutSection& section, TForm& owner) {
    glyphName_ = section.text("glyph");
    numGlyphs_ = section.number("numGlyphs", 1);
    if (numGlyphs_ < 1) numGlyphs_ = 1;
    TControl::Load(section, owner);
}

void TSpeedButton::CreateHandle() {
    RegisterOwnClass(ClassName);
    if (!glyphName_.empty())
        glyph_.reset(static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), glyphName_.c_str(),
                                                     IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    Attach(CreateOwnWindow(0, ClassName, "", baseStyle(), boundsRect(), parentHandle(), id_));
}

void TSpeedButton::paint(HDC dc) {
    RECT r;
    GetClientRect(handle_, &r);
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed_ ? DFCS_PUSHED : 0));
    if (!glyph_) return;
    BITMAP bm{};
    GetObjectA(glyph_.get(), sizeof bm, &bm);
    int w = bm.bmWidth / numGlyphs_, h = bm.bmHeight;
    int image = (!enabled_ && numGlyphs_ > 1) ? 1 : 0;
    int shift = pressed_ ? 1 : 0; // the glyph sinks with the button
    int x = (r.right - w) / 2 + shift, y = (r.bottom - h) / 2 + shift;
    win::DC memory(CreateCompatibleDC(dc));
    win::Selected glyph(memory.get(), glyph_.get());
    TransparentBlt(dc, x, y, w, h, memory.get(), image * w, 0, w, h, TransparentColor);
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
    case WM_PAINT:
        return win::Paint(handle_, [this](HDC dc, const RECT&) { paint(dc); });
    case WM_LBUTTONDOWN:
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
        return win::Window::WndProc(msg, wParam, lParam);
    }
}

} // namespace ui
