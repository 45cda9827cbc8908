// Cells as text for output that is never redrawn (a file, a pipe, the line
// left behind at exit), where paint's cursor moves make no sense.
#include <cstring>

#include "cp437.h"
#include "paint.h"

namespace paint {

namespace {

int num(char* p, unsigned v) {
    char t[4];
    int n = 0;
    do {
        t[n++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0);
    for (int i = 0; i < n; ++i) p[i] = t[n - 1 - i];
    return n;
}

// One colour of the 16, as sgr writes it; backgrounds may be bright too.
int colour(Colors colors, int vga, bool bg, char* p) {
    int n = 0;
    switch (colors) {
    case Colors::rgb: {
        const uint32_t rgb = cp437::vga_rgb[vga];
        std::memcpy(p, bg ? "48;2;" : "38;2;", 5);
        n = 5;
        n += num(p + n, rgb >> 16);
        p[n++] = ';';
        n += num(p + n, (rgb >> 8) & 0xFF);
        p[n++] = ';';
        n += num(p + n, rgb & 0xFF);
        break;
    }
    case Colors::c256:
        std::memcpy(p, bg ? "48;5;" : "38;5;", 5);
        n = 5 + num(p + 5, cp437::xterm256[vga]);
        break;
    case Colors::c16:
        n = num(p, unsigned((vga < 8 ? (bg ? 40 : 30) : (bg ? 100 : 90)) + cp437::ansi_of_vga[vga & 7]));
        break;
    case Colors::mono:  // as paint draws it: bold for bright, reverse for a background
        if (bg) {
            std::memcpy(p, vga != 0 ? "7" : "27", vga != 0 ? 1 : 2);
            n = vga != 0 ? 1 : 2;
        } else {
            // dark grey is bright only in name
            std::memcpy(p, vga > 8 ? "1" : "22", vga > 8 ? 1 : 2);
            n = vga > 8 ? 1 : 2;
        }
        break;
    }
    return n;
}

}  // namespace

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
            len += colour(colors, pen & 0x0F, false, out + len);
            out[len++] = ';';
            len += colour(colors, bg, true, out + len);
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
