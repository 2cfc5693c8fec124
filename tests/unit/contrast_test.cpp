/*
 * Checks the contrast ratio of two colours, the decision whether a glyph's strokes take the text
 * colour, and the recolouring itself. The glyphs are drawn as rows of letters, with olive passed
 * as the transparent colour. The decision depends on the glyph, the face behind it and the high
 * contrast flag, while the recolouring changes the glyph's pixels in place.
 */
#include "core/contrast.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using core::contrast::Glyph;
using core::contrast::rgb;
using core::contrast::Rgb;

constexpr Rgb olive = rgb(128, 128, 0), black = rgb(0, 0, 0), white = rgb(255, 255, 255),
              grey = rgb(128, 128, 128), silver = rgb(192, 192, 192), red = rgb(255, 0, 0),
              yellow = rgb(255, 255, 0);

// The lighter luminance goes on top, each with 0.05 added, so swapping the colours changes nothing
// and the range is 1 to 21. White on black gives 1.05 / 0.05 = 21; red, with luminance 0.2126,
// gives 0.2626 / 0.05 = 5.25.
TEST(ContrastRatio, AsWcagComputesIt) {
    const struct {
        Rgb a, b;
        double ratio;
    } cases[] = {
        {black, white, 21.0},
        {white, black, 21.0},
        {silver, silver, 1.0},
        {rgb(0x77, 0x77, 0x77), white, 4.48}, // the classic just-too-light grey
        {rgb(0x76, 0x76, 0x76), white, 4.54},
        {black, silver, 11.54},
        {red, black, 5.25},
        {yellow, black, 19.56},
    };
    // The two near-identical greys differ by 0.06 in ratio, so a tolerance of 0.01 still tells
    // them apart.
    for (const auto& c : cases)
        EXPECT_NEAR(core::contrast::contrastRatio(c.a, c.b), c.ratio, 0.01)
            << std::hex << c.a << " on " << c.b;
}

// Two 3 x 2 images side by side, from rows of letters: o olive, k black,
// g grey, w white, r red, y yellow.
Glyph glyphOf(std::initializer_list<const char*> rows) {
    Glyph g;
    g.images = 2;
    for (const char* row : rows) {
        // The width spans both images, so "okoogo" gives 6, not 3. Rows must be equally long,
        // because the last one sets the width for all the pixels.
        g.width = std::char_traits<char>::length(row);
        ++g.height;
        for (const char* c = row; *c; ++c)
            g.pixels.push_back(*c == 'k'   ? black
                               : *c == 'g' ? grey
                               : *c == 'w' ? white
                               : *c == 'r' ? red
                               : *c == 'y' ? yellow
                                           : olive);
    }
    return g;
}

TEST(StrokesTakeTextColour, OnlyAOneColourGlyphThatWouldNotStandOut) {
    const Glyph letter = glyphOf({"okoogo", "kokgwg"});
    const Glyph picture = glyphOf({"ryrogo", "kyogog"});
    const Glyph empty = glyphOf({"oooooo", "oooooo"});
    // The expected answers put the limit between two ratios: black on rgb(80, 80, 80) has about
    // 2.6 and takes the text colour, while black on silver has 11.54 and keeps its own. High
    // contrast overrides the face, but not the need for a glyph drawn in one colour.
    const struct {
        const char* what;
        const Glyph& glyph;
        Rgb face;
        bool highContrast, takes;
    } cases[] = {
        {"black letter on the standard face", letter, rgb(240, 240, 240), false, false},
        {"black letter on a silver face", letter, silver, false, false},
        {"black letter on a black face", letter, black, false, true},
        {"black letter on a dark grey face", letter, rgb(80, 80, 80), false, true},
        {"high contrast, whatever the face", letter, white, true, true},
        {"a picture keeps its colours on black", picture, black, false, false},
        {"a picture keeps them under high contrast", picture, black, true, false},
        {"nothing drawn", empty, black, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::contrast::strokesTakeTextColour(c.glyph, olive, c.face, c.highContrast),
                  c.takes)
            << c.what;
    // Only the normal image decides: the disabled one's grey and white do not
    // make the letter a picture.
    EXPECT_EQ(core::contrast::strokeColour(letter, olive), black);
}

TEST(DrawStrokesIn, TheDarkestColourOfEachImageTakesTheTextColour) {
    Glyph g = glyphOf({"okoogo", "kokgwg"});
    // Pixels run row by row across both images, so indices 0 to 2 are the normal image's top row
    // and 3 to 5 the disabled one's.
    core::contrast::drawStrokesIn(g, olive, white);
    // Normal image: black strokes now white. Disabled: grey strokes white, the
    // white highlight gone to the face.
    EXPECT_EQ(g.pixels, (std::vector<Rgb>{olive, white, olive, olive, white, olive, //
                                          white, olive, white, white, olive, white}));
}

// Strokes painted in exactly the transparent colour would vanish, so the result must differ from
// olive yet look the same, which the ratio below 1.01 checks.
TEST(DrawStrokesIn, TextInTheTransparentColourStaysVisible) {
    Glyph g = glyphOf({"okoooo", "oooooo"});
    core::contrast::drawStrokesIn(g, olive, olive);
    EXPECT_NE(g.pixels[1], olive);
    EXPECT_LT(core::contrast::contrastRatio(g.pixels[1], olive), 1.01);
}

} // namespace
