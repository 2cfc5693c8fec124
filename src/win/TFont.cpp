/*
 * Turns a font's plain values into a GDI font on demand and measures text with it on a screen DC.
 * Handle() builds a LOGFONTA from the values at every call and compares it with the cached key, so
 * the public fields can be edited without telling the cache. Heights are stored for 96 DPI and
 * scaled on the way to a LOGFONTA and back.
 */
#include "win/TFont.h"

#include <cstring>

#include "win/Handles.h"

namespace win {

namespace {
int screenDpi() {
    static const int dpi = [] {
        win::WindowDC screen;
        int v = screen.get() ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 96;
        return v > 0 ? v : 96;
    }();
    return dpi;
}
} // namespace

// The GDI font made for one set of values; shared by copies of the TFont.
struct TFont::Cache {
    LOGFONTA key{};
    win::Font font;
};

TFont::TFont() = default;

int TFont::TextHeight() const {
    win::WindowDC screen;
    win::Selected font(screen.get(), Handle());
    TEXTMETRICA tm{};
    GetTextMetricsA(screen.get(), &tm);
    return tm.tmHeight;
}

int TFont::TextWidth(const std::string& text) const {
    win::WindowDC screen;
    win::Selected font(screen.get(), Handle());
    SIZE size{};
    GetTextExtentPoint32A(screen.get(), text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

COLORREF TFont::RealColor() const {
    // The low byte is the system colour index: the default 0x80000008 asks for index 8,
    // COLOR_WINDOWTEXT.
    if (Color & 0x80000000) return GetSysColor(static_cast<int>(Color & 0xFF));
    return Color;
}

LOGFONTA TFont::ToLogFont() const {
    LOGFONTA lf{};
    // At 120 DPI, -11 becomes -13.75, rounded to -14; FromLogFont turns -14 into -11.2, rounded
    // back to -11.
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
    // Weights from 700 up count as bold, so 600 becomes regular and 900 comes back as 700.
    Style = (lf.lfWeight >= FW_BOLD ? fsBold : 0u) | (lf.lfItalic ? fsItalic : 0u) |
            (lf.lfUnderline ? fsUnderline : 0u) | (lf.lfStrikeOut ? fsStrikeOut : 0u);
    Charset = lf.lfCharSet;
    Color = color;
}

HFONT TFont::Handle() const {
    LOGFONTA lf = ToLogFont();
    // memcmp sees every byte, so it relies on ToLogFont zero-filling the struct, face name tail
    // included.
    if (cache_ && memcmp(&cache_->key, &lf, sizeof lf) == 0) return cache_->font.get();
    // The values changed since the font was made (or it never was): a new one,
    // leaving any copy that still shares the old cache untouched.
    auto cache = std::make_shared<Cache>();
    cache->key = lf;
    cache->font.reset(CreateFontIndirectA(&lf));
    cache_ = std::move(cache);
    return cache_->font.get();
}

std::shared_ptr<std::remove_pointer_t<HFONT>> TFont::SharedHandle() const {
    // Handle() may replace cache_, so it runs first; the result keeps the whole Cache alive but
    // points at its font.
    HFONT font = Handle();
    return {cache_, font};
}

bool TFont::operator==(const TFont& o) const {
    return Name == o.Name && Height == o.Height && Style == o.Style && Color == o.Color &&
           Charset == o.Charset;
}

} // namespace win
