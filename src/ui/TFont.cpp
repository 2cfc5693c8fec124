#include "TFont.h"

#include <cstring>

namespace ui {

namespace {
int screenDpi() {
    static const int dpi = [] {
        HDC dc = GetDC(nullptr);
        int v = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
        if (dc) ReleaseDC(nullptr, dc);
        return v > 0 ? v : 96;
    }();
    return dpi;
}
} // namespace

// The GDI font made for one set of values; shared by copies of the TFont.
struct TFont::Cache {
    LOGFONTA key{};
    HFONT font = nullptr;
    ~Cache() {
        if (font) DeleteObject(font);
    }
};

TFont::TFont() = default;

int TFont::Size() const {
    // Height is for 96 DPI; a point is 96/72 of those pixels.
    int h = Height < 0 ? -Height : Height;
    int points = MulDiv(h, 72, 96);
    return Height < 0 ? points : -points;
}

int TFont::TextHeight() const {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Handle());
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return tm.tmHeight;
}

int TFont::TextWidth(const std::string& text) const {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Handle());
    SIZE size{};
    GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cx;
}

void TFont::SetSize(int points) {
    Height = -MulDiv(points, 96, 72);
}

COLORREF TFont::RealColor() const {
    if (Color & 0x80000000) return GetSysColor(static_cast<int>(Color & 0xFF));
    return Color;
}

LOGFONTA TFont::ToLogFont() const {
    LOGFONTA lf{};
    lf.lfHeight = MulDiv(Height, screenDpi(), 96);
    lf.lfWeight = (Style & fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (Style & fsItalic) ? TRUE : FALSE;
    lf.lfUnderline = (Style & fsUnderline) ? TRUE : FALSE;
    lf.lfStrikeOut = (Style & fsStrikeOut) ? TRUE : FALSE;
    lf.lfCharSet = Charset;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH;
    lstrcpynA(lf.lfFaceName, Name.c_str(), LF_FACESIZE);
    return lf;
}

void TFont::FromLogFont(const LOGFONTA& lf, COLORREF color) {
    Name = lf.lfFaceName;
    Height = MulDiv(lf.lfHeight, 96, screenDpi());
    Style = (lf.lfWeight >= FW_BOLD ? fsBold : 0u) | (lf.lfItalic ? fsItalic : 0u) |
            (lf.lfUnderline ? fsUnderline : 0u) | (lf.lfStrikeOut ? fsStrikeOut : 0u);
    Charset = lf.lfCharSet;
    Color = color;
}

HFONT TFont::Handle() const {
    LOGFONTA lf = ToLogFont();
    if (cache_ && memcmp(&cache_->key, &lf, sizeof lf) == 0) return cache_->font;
    // The values changed since the font was made (or it never was): a new one,
    // leaving any copy that still shares the old cache untouched.
    auto cache = std::make_shared<Cache>();
    cache->key = lf;
    cache->font = CreateFontIndirectA(&lf);
    cache_ = std::move(cache);
    return cache_->font;
}

bool TFont::operator==(const TFont& o) const {
    return Name == o.Name && Height == o.Height && Style == o.Style && Color == o.Color &&
           Charset == o.Charset;
}

} // namespace ui
