/*
 * Measures the contrast between colours and recolours glyph strokes with the result.
 * strokesTakeTextColour judges by the first image alone, while drawStrokesIn rewrites the pixels
 * of each image in place. Neither calls the other, so the caller tests first and then draws.
 */
#include "core/contrast.h"

#include <algorithm>
#include <cmath>

namespace core::contrast {

namespace {

double linear(unsigned channel) {
    const double c = channel / 255.0;
    // The sRGB curve is a straight line near black and a power above it: channel 10 (0.039) still
    // takes the line, 11 (0.043) the power.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::size_t imageWidth(const Glyph& glyph) {
    // Zero images give width 0, which callers treat as nothing to scan, instead of a division by
    // zero.
    return glyph.images ? glyph.width / glyph.images : 0;
}

} // namespace

double relativeLuminance(Rgb colour) {
    return 0.2126 * linear(colour >> 16 & 0xFF) + 0.7152 * linear(colour >> 8 & 0xFF) +
           0.0722 * linear(colour & 0xFF);
}

double contrastRatio(Rgb a, Rgb b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    // Taking max and min makes the order of the arguments irrelevant, and 0.05 keeps the divisor
    // above zero for black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::optional<Rgb> strokeColour(const Glyph& glyph, Rgb transparent) {
    const std::size_t w = imageWidth(glyph);
    if (glyph.pixels.size() < glyph.width * glyph.height) return std::nullopt;
    std::optional<Rgb> seen;
    for (std::size_t y = 0; y < glyph.height; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            // A row spans all images, so the step between rows is the full width, not w.
            const Rgb p = glyph.pixels[y * glyph.width + x];
            if (p == transparent) continue;
            if (seen && *seen != p) return std::nullopt;
            seen = p;
        }
    return seen;
}

bool strokesTakeTextColour(const Glyph& glyph, Rgb transparent, Rgb face, bool highContrast) {
    const auto strokes = strokeColour(glyph, transparent);
    // Without a single stroke colour the answer is false, even in high contrast. Black strokes on
    // a black face have ratio 1 and are redrawn.
    return strokes && (highContrast || contrastRatio(*strokes, face) < minimumRatio);
}

void drawStrokesIn(Glyph& glyph, Rgb transparent, Rgb text) {
    // Strokes in the transparent colour itself would vanish: the next colour
    // looks the same.
    if (text == transparent) text ^= 1;
    const std::size_t w = imageWidth(glyph);
    if (w == 0 || glyph.pixels.size() < glyph.width * glyph.height) return;
    for (std::size_t image = 0; image < glyph.images; ++image) {
        const auto pixel = [&](std::size_t x, std::size_t y) -> Rgb& {
            // With two images in a width of 32, w is 16, and pixel (3, 2) of the second is at 2 *
            // 32 + 16 + 3 = 83.
            return glyph.pixels[y * glyph.width + image * w + x];
        };
        std::optional<Rgb> darkest;
        for (std::size_t y = 0; y < glyph.height; ++y)
            for (std::size_t x = 0; x < w; ++x)
                if (const Rgb p = pixel(x, y);
                    p != transparent &&
                    (!darkest || relativeLuminance(p) < relativeLuminance(*darkest)))
                    darkest = p;
        if (!darkest) continue;
        // A second pass, because the darkest colour is known only after the whole image has been
        // read.
        for (std::size_t y = 0; y < glyph.height; ++y)
            for (std::size_t x = 0; x < w; ++x)
                if (Rgb& p = pixel(x, y); p != transparent) p = p == *darkest ? text : transparent;
    }
}

} // namespace core::contrast
