// A bitmap font as PNGs are drawn in: glyphs 8 pixels wide, one byte a
// pixel row with bit 7 the leftmost pixel, glyph after glyph in character
// order. Any height from 1 to 32 rows, 256 or 512 glyphs.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace render {

inline constexpr int font_height_max = 32;
inline constexpr int font_glyphs_max = 512;

struct Font {
    int height = 0;  // pixel rows a glyph
    int count = 0;   // glyphs held
    bool runs_on = true;  // in 9-pixel cells 0xC0-0xDF repeat their eighth column, as code page 437's lines did on the VGA
    std::array<uint8_t, size_t(font_glyphs_max) * font_height_max> bytes{};  // glyph g's row y at g * height + y
};

// Glyph ch's rows; ch below count.
inline const uint8_t* glyph(const Font& f, int ch) { return f.bytes.data() + size_t(ch) * size_t(f.height); }

}  // namespace render
