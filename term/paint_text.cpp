// Cells as text for output that is never redrawn (a file, a pipe, the line
// left behind at exit), where paint's cursor moves make no sense.
#include <cstring>

#include "cp437.h"
#include "paint.h"

namespace paint {

int text_row(Colors colors, bool ice, const con::Cell* cells, int n, char* out) {
    int len = 0;
    int pen = -1;
    bool blinking = false;
    for (int i = 0; i < n; ++i) {
        const con::Cell cell = cells[i];
        if (cell.attr != pen) {
            pen = cell.attr;
            const bool blink = (pen & 0x80) != 0;
            const int bg = ice ? pen >> 4 : (pen >> 4) & 7;
            out[len++] = '\x1b';
            out[len++] = '[';
            len += sgr_colour(colors, pen & 0x0F, false, out + len);
            out[len++] = ';';
            len += sgr_colour(colors, bg, true, out + len);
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
