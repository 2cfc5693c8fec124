#include "TSpeedButton.h"

#include <windowsx.h>

#include "TForm.h"

namespace ui {

TSpeedButton::~TSpeedButton() {
    if (glyph_) DeleteObject(glyph_);
    if (mask_) DeleteObject(mask_);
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
    if (glyph_) makeTransparent();
    Attach(CreateWindowExA(0, ClassName, "", baseStyle(), left_, top_, width_, height_,
                           parentHandle(), reinterpret_cast<HMENU>(INT_PTR(id_)), instance, this));
}

// TransparentBlt would need MSIMG32.DLL, which is no KnownDLL and could be
// planted beside the exe. Instead, once: the glyph copied to a bitmap of the
// screen's kind (its raster operations then work on colours, not on palette
// indices), a mask of its olive pixels, and those pixels made black. Painting
// is then two plain blits.
void TSpeedButton::makeTransparent() {
    BITMAP bm{};
    GetObjectA(glyph_, sizeof bm, &bm);
    int w = bm.bmWidth, h = bm.bmHeight;
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
    if (!colour || !mask) {
        if (colour) DeleteObject(colour);
        if (mask) DeleteObject(mask);
        DeleteObject(glyph_);
        glyph_ = nullptr;
        return;
    }
    HDC source = CreateCompatibleDC(nullptr), copy = CreateCompatibleDC(nullptr),
        bits = CreateCompatibleDC(nullptr);
    HGDIOBJ oldSource = SelectObject(source, glyph_), oldCopy = SelectObject(copy, colour),
            oldBits = SelectObject(bits, mask);
    BitBlt(copy, 0, 0, w, h, source, 0, 0, SRCCOPY);
    // Colour to monochrome: the source's background colour becomes white.
    SetBkColor(copy, TransparentColor);
    BitBlt(bits, 0, 0, w, h, copy, 0, 0, SRCCOPY);
    // Monochrome to colour: white takes the background colour, black the text colour.
    SetBkColor(copy, RGB(0, 0, 0));
    SetTextColor(copy, RGB(255, 255, 255));
    BitBlt(copy, 0, 0, w, h, bits, 0, 0, SRCAND);
    SelectObject(source, oldSource);
    SelectObject(copy, oldCopy);
    SelectObject(bits, oldBits);
    DeleteDC(source);
    DeleteDC(copy);
    DeleteDC(bits);
    DeleteObject(glyph_);
    glyph_ = colour;
    mask_ = mask;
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
    HGDIOBJ old = SelectObject(memory, mask_);
    // Black where the glyph goes, the face kept where it was olive; then the glyph
    // ORed into the black.
    COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255)), oldText = SetTextColor(dc, RGB(0, 0, 0));
    BitBlt(dc, x, y, w, h, memory, image * w, 0, SRCAND);
    SelectObject(memory, glyph_);
    BitBlt(dc, x, y, w, h, memory, image * w, 0, SRCPAINT);
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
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
