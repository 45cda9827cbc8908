#include "on_console.h"

#include "formats.h"

namespace formats {

void draw_on(con::Console& c, const Picture& p) {
    const std::array<uint8_t, 16> vga = nearest_vga(p);
    const bool wide = p.font.height > 0 && p.font.count == 512;  // bit 3 picks a glyph bank, not a colour
    c.ice = p.ice;
    con::window(c, 1, 1, c.width, con::rows);
    con::textattr(c, 0x07);
    con::clrscr(c);
    if (c.history) con::clear(*c.history, c.width);  // rows of the console's width from here
    const int w = p.width < c.width ? p.width : c.width;
    for (int y = 0; y < p.rows; ++y) {
        int line = y + 1;
        if (y >= con::rows) {
            con::scroll(c, 1, 1, c.width, con::rows, 1, 0x07);
            line = con::rows;
        }
        const con::Cell* from = row(p, y);
        con::Cell* to = con::row(c, line);
        for (int x = 0; x < w; ++x) {
            const uint8_t a = from[x].attr;
            uint8_t fg = vga[a & (wide ? 0x07 : 0x0F)];
            uint8_t bg = vga[p.ice ? a >> 4 : (a >> 4) & 7];
            uint8_t blink = p.ice ? 0 : a & 0x80;
            if (!p.ice && bg >= 8) bg = uint8_t(bg - 8);  // no bright background without iCE
            to[x] = con::Cell{from[x].ch, uint8_t(blink | (bg & 0x0F) << 4 | fg)};
        }
    }
    // Past a screen the look-back is in use anyway: the prompt gets a row of
    // its own, as after an ANSI file's last line feed. A screen's worth is
    // kept whole, under the prompt.
    if (p.rows > con::rows) con::scroll(c, 1, 1, c.width, con::rows, 1, 0x07);
    con::gotoxy(c, 1, p.rows < con::rows ? p.rows + 1 : con::rows);
}

}  // namespace formats
