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
    if (glyph_) makeTransparent();
    Attach(CreateOwnWindow(0, ClassName, "", baseStyle(), boundsRect(), parentHandle(), id_));
}

// TransparentBlt would need MSIMG32.DLL, which is no KnownDLL and could be
// planted beside the exe. Instead, once: the glyph copied to a bitmap of the
// screen's kind (its raster operations then work on colours, not on palette
// indices), a mask of its olive pixels, and those pixels made black. Painting
// is then two plain blits.
void TSpeedButton::makeTransparent() {
    BITMAP bm{};
    GetObjectA(glyph_.get(), sizeof bm, &bm);
    const int w = bm.bmWidth, h = bm.bmHeight;
    win::Bitmap colour(CreateCompatibleBitmap(win::WindowDC().get(), w, h));
    win::Bitmap mask(CreateBitmap(w, h, 1, 1, nullptr));
    if (!colour || !mask) {
        glyph_.reset();
        return;
    }
    {
        win::DC source(CreateCompatibleDC(nullptr)), copy(CreateCompatibleDC(nullptr)),
            bits(CreateCompatibleDC(nullptr));
        win::Selected fromGlyph(source.get(), glyph_.get()), toColour(copy.get(), colour.get()),
            toMask(bits.get(), mask.get());
        BitBlt(copy.get(), 0, 0, w, h, source.get(), 0, 0, SRCCOPY);
        // Colour to monochrome: the source's background colour becomes white.
        SetBkColor(copy.get(), TransparentColor);
        BitBlt(bits.get(), 0, 0, w, h, copy.get(), 0, 0, SRCCOPY);
        // Monochrome to colour: white takes the background colour, black the text colour.
        SetBkColor(copy.get(), RGB(0, 0, 0));
        SetTextColor(copy.get(), RGB(255, 255, 255));
        BitBlt(copy.get(), 0, 0, w, h, bits.get(), 0, 0, SRCAND);
    }
    glyph_ = std::move(colour);
    mask_ = std::move(mask);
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
    // Black where the glyph goes, the face kept where it was olive; then the glyph
    // ORed into the black.
    COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255)), oldText = SetTextColor(dc, RGB(0, 0, 0));
    {
        win::Selected mask(memory.get(), mask_.get());
        BitBlt(dc, x, y, w, h, memory.get(), image * w, 0, SRCAND);
    }
    {
        win::Selected glyph(memory.get(), glyph_.get());
        BitBlt(dc, x, y, w, h, memory.get(), image * w, 0, SRCPAINT);
    }
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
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
