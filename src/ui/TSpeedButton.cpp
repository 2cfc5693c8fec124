#include "ui/TSpeedButton.h"

#include <windowsx.h>

#include <algorithm>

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
    loadGlyph();
    makeImages();
    Attach(CreateOwnWindow(0, ClassName, "", baseStyle(), boundsRect(), parentHandle(), id_));
}

void TSpeedButton::SystemColorsChanged() {
    makeImages();
    if (handle_) InvalidateRect(handle_, nullptr, TRUE);
}

namespace {

// A 32-bit top-down bitmap's layout: one 0x00RRGGBB word a pixel.
BITMAPINFO pixelFormat(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

core::contrast::Rgb toRgb(COLORREF c) {
    return core::contrast::rgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

bool highContrastOn() {
    HIGHCONTRASTA hc{};
    hc.cbSize = sizeof hc;
    return SystemParametersInfoA(SPI_GETHIGHCONTRAST, sizeof hc, &hc, 0) &&
           (hc.dwFlags & HCF_HIGHCONTRASTON);
}

} // namespace

void TSpeedButton::loadGlyph() {
    if (glyphName_.empty()) return;
    win::Bitmap loaded(static_cast<HBITMAP>(LoadImageA(
        GetModuleHandleA(nullptr), glyphName_.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    BITMAP bm{};
    if (!loaded || !GetObjectA(loaded.get(), sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return;
    core::contrast::Glyph g;
    g.width = static_cast<std::size_t>(bm.bmWidth);
    g.height = static_cast<std::size_t>(bm.bmHeight);
    g.images = static_cast<std::size_t>(numGlyphs_);
    g.pixels.resize(g.width * g.height);
    BITMAPINFO info = pixelFormat(bm.bmWidth, bm.bmHeight);
    if (GetDIBits(win::WindowDC().get(), loaded.get(), 0, static_cast<UINT>(bm.bmHeight),
                  g.pixels.data(), &info, DIB_RGB_COLORS) != bm.bmHeight)
        return;
    for (auto& p : g.pixels)
        p &= 0xFFFFFF;
    source_ = std::move(g);
}

void TSpeedButton::makeImages() {
    glyph_.reset();
    mask_.reset();
    if (source_.pixels.empty()) return;
    core::contrast::Glyph g = source_;
    const core::contrast::Rgb olive = toRgb(TransparentColor);
    if (core::contrast::strokesTakeTextColour(g, olive, toRgb(GetSysColor(COLOR_BTNFACE)),
                                              highContrastOn()))
        core::contrast::drawStrokesIn(g, olive, toRgb(GetSysColor(COLOR_BTNTEXT)));
    const int w = static_cast<int>(g.width), h = static_cast<int>(g.height);
    BITMAPINFO info = pixelFormat(w, h);
    void* bits = nullptr;
    win::Bitmap pixels(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!pixels || !bits) return;
    std::copy(g.pixels.begin(), g.pixels.end(), static_cast<core::contrast::Rgb*>(bits));
    makeTransparent(pixels.get());
}

// TransparentBlt would need MSIMG32.DLL, which is no KnownDLL and could be
// planted beside the exe. Instead, once for each set of colours: the glyph
// copied to a bitmap of the screen's kind (its raster operations then work on
// colours, not on palette indices), a mask of its olive pixels, and those
// pixels made black. Painting is then two plain blits.
void TSpeedButton::makeTransparent(HBITMAP glyph) {
    BITMAP bm{};
    GetObjectA(glyph, sizeof bm, &bm);
    const int w = bm.bmWidth, h = bm.bmHeight;
    win::Bitmap colour(CreateCompatibleBitmap(win::WindowDC().get(), w, h));
    win::Bitmap mask(CreateBitmap(w, h, 1, 1, nullptr));
    if (!colour || !mask) return;
    {
        win::DC source(CreateCompatibleDC(nullptr)), copy(CreateCompatibleDC(nullptr)),
            bits(CreateCompatibleDC(nullptr));
        win::Selected fromGlyph(source.get(), glyph), toColour(copy.get(), colour.get()),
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
