// Cells as text for output that is never redrawn (a file, a pipe, the line
// left behind at exit), where paint's cursor moves make no sense.
#include <cstring>

#include "cp437.h"
#include "paint.h"

namespace paint {

int text_row(Colors colors, bool ice, const con::Cell* cells, int n, char* out, const con::Rgb* rgb) {
    int len = 0;
    int pen = -1;
    con::Rgb pen_rgb;
    bool blinking = false;
    // The 24-bit colour where it is given and the terminal takes it, else the attribute's.
    auto colour = [&](int vga, uint32_t v, bool bg) {
        const int k = v ? sgr_rgb(colors, v & 0xFFFFFF, bg, out + len) : 0;
        len += k > 0 ? k : sgr_colour(colors, vga, bg, out + len);
    };
    for (int i = 0; i < n; ++i) {
        const con::Cell cell = cells[i];
        const con::Rgb cr = rgb && (colors == Colors::rgb || colors == Colors::c256) ? rgb[i] : con::Rgb{};
        if (cell.attr != pen || !(cr == pen_rgb)) {
            pen = cell.attr;
            pen_rgb = cr;
            const bool blink = (pen & 0x80) != 0;
            const int bg = ice ? pen >> 4 : (pen >> 4) & 7;
            out[len++] = '\x1b';
            out[len++] = '[';
            colour(pen & 0x0F, cr.fg, false);
            out[len++] = ';';
            colour(bg, cr.bg, true);
            // Blink must be turned off too, or it runs on into later cells.
            if (!ice && blink != blinking) {
                std::memcpy(out + len, blink ? ";5" : ";25", blink ? 2 : 3);
                len += blink ? 2 : 3;
                blinking = blink;
            }
            out[len++] = 'm';
        }
        // Without colours a glyph in its own background would show: it is blank.
        const bool hidden = colors == Colors::mono && (pen & 0x0F) == (ice ? pen >> 4 : (pen >> 4) & 7);
        len += cp437::utf8(cp437::glyph[hidden ? ' ' : cell.ch], out + len);
    }
    return len;
}

}  // namespace paint
