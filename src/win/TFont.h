#pragma once
// A font as a value (face, height, style, colour); the GDI font is made on
// demand and shared by copies until one of them changes.
#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>

namespace win {

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

class TFont {
  public:
    TFont(); // "MS Sans Serif", height -11, regular, window text
    std::string Name = "MS Sans Serif";
    int Height = -11;   // logical units at 96 DPI; negative = character height
    unsigned Style = 0; // TFontStyle bits
    COLORREF Color = 0x80000000 | COLOR_WINDOWTEXT; // a system colour index when the top bit is set
    BYTE Charset = DEFAULT_CHARSET;

    COLORREF RealColor() const; // system colours resolved
    int TextHeight() const;     // the font's text height on the screen, 0 when unknown
    int TextWidth(const std::string& text) const; // its width on the screen, 0 when unknown
    HFONT Handle() const; // made on first use for the current values; owned by the font
    // The same font, owned also by whoever keeps the pointer.
    std::shared_ptr<std::remove_pointer_t<HFONT>> SharedHandle() const;
    LOGFONTA ToLogFont() const;
    void FromLogFont(const LOGFONTA& lf, COLORREF color);

    bool operator==(const TFont& o) const;

  private:
    struct Cache;
    mutable std::shared_ptr<Cache> cache_;
};

} // namespace win
