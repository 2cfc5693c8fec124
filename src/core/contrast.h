#pragma once
// Whether a glyph's strokes stand out from the face they are drawn on, by the
// luminance contrast ratio WCAG defines, and the glyph redrawn in the text
// colour when they would not (a high-contrast scheme's black button face under
// a black letter).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace core::contrast {

// A colour as 0x00RRGGBB, the way a 32-bit bitmap holds its pixels.
using Rgb = std::uint32_t;
constexpr Rgb rgb(unsigned r, unsigned g, unsigned b) {
    return (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}

// WCAG 2 relative luminance, 0 (black) to 1 (white).
double relativeLuminance(Rgb colour);
// (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black on white.
double contrastRatio(Rgb a, Rgb b);
// Text (and the strokes of a letter) below this ratio is hard to read.
constexpr double minimumRatio = 4.5;

// Images of equal width side by side (normal, disabled), pixels row by row.
struct Glyph {
    std::size_t width = 0; // of all images together
    std::size_t height = 0;
    std::size_t images = 1;
    std::vector<Rgb> pixels;
};

// The one colour of every pixel of the first image that is not `transparent`:
// a glyph drawn in strokes, like a letter. None for a picture of several
// colours, which keeps them, and for an empty image.
std::optional<Rgb> strokeColour(const Glyph& glyph, Rgb transparent);

// A glyph of strokes takes the text colour when the system asks for high
// contrast or its strokes would not stand out from the face.
bool strokesTakeTextColour(const Glyph& glyph, Rgb transparent, Rgb face, bool highContrast);

// In each image the darkest colour (its strokes) becomes `text`; any lighter
// one (the highlight that embosses a disabled image) becomes transparent.
void drawStrokesIn(Glyph& glyph, Rgb transparent, Rgb text);

} // namespace core::contrast
