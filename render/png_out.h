// A picture as an indexed PNG of 16 colours, drawn in a bitmap font; or,
// when a cell of the console has a 24-bit colour, indexed in the colours
// it shows (4 or 8 bits), and past 256 of them an 8-bit truecolour (RGB)
// PNG; the other cells in the 16 colours.
#pragma once
#include "art.h"
#include "font.h"
#include "picture.h"

namespace render {

// What a PNG is drawn from: the console's rows (80 columns), or a picture
// of its own width; its 16 colours; the blink bit as a bright background
// or not. With a 512-glyph font, bit 3 of the foreground picks the second
// 256 glyphs and the foreground has 8 colours.
struct Sheet {
    const Picture* console = nullptr;
    const formats::Picture* art = nullptr;
    int width = 0, rows = 0;
    bool ice = false;
    bool banks = false;  // bit 3 of the foreground picks the glyph bank of a 512-glyph font
    bool rgb = false;    // some cell of the console has a 24-bit colour: the PNG is in the colours it shows
    bool pieces = true;  // a large picture may be compressed on two threads (not when -j shares out many)
    std::array<uint32_t, 16> palette{};
};
Sheet sheet(const Picture& console);  // the VGA palette
Sheet sheet(const formats::Picture& art);

// Over a regular file or a new name, writes to a temporary name beside it
// and renames that into place, so a failure or a signal never leaves a
// partial file under path. A FIFO or a device is written directly, as is
// standard output for "-"; a terminal is refused. False with errno-style
// text in why.
bool write_png(const char* path, const Sheet& s, const Font& font, bool nine, const char*& why);
inline bool write_png(const char* path, const Picture& console, const Font& font, bool nine, const char*& why) {
    return write_png(path, sheet(console), font, nine, why);
}

}  // namespace render
