/*
 * Draws a framed box of help lines into the console's own cells, waits for a key, then puts back
 * the saved cells, 24-bit colours and cursor type. The saved screens are static, so a second call
 * must not begin while one is waiting.
 */
#include "keyhelp.h"

#include <cstring>

#include "host.h"
#include "scrollback.h"

namespace display {

namespace {

constexpr uint8_t frame_attr = 0x1F, text_attr = 0x17, title_attr = 0x1E;
constexpr int max_w = 60, max_lines = 20;

void put(con::Console& c, int x, int y, uint8_t ch, uint8_t attr) {
    // Clips cell by cell, so a box wider than the screen loses its edges instead of writing
    // outside the row.
    if (x >= 1 && x <= c.width && y >= 1 && y <= con::rows) con::cell(c, x, y) = con::Cell{ch, attr};
}

}  // namespace

void key_help(con::Console& c, const char* title, const char* const* lines, int n) {
    if (n > max_lines) n = max_lines;
    int w = int(std::strlen(title)) + 2;
    for (int i = 0; i < n; ++i) {
        int l = int(std::strlen(lines[i]));
        if (l > w) w = l;
    }
    if (w > max_w) w = max_w;
    const int bw = w + 4, bh = n + 4;  // a blank column and the frame each side
    // In the middle of the columns in sight.
    const int x0 = c.pan + (con::host::columns(c) - bw) / 2 + 1, y0 = (con::rows - bh) / 2 + 1;
    static con::Page saved;
    con::screen(c, saved);
    static con::RgbScreen saved_rgb;  // kept off the stack
    const bool had_rgb = c.rgb;
    if (had_rgb) con::rgb_screen(c, saved_rgb);
    for (int y = 0; y < bh; ++y) con::clear_rgb(c, x0, x0 + bw - 1, y0 + y);  // the box in its own colours
    const int cursor = c.cursortype;
    c.cursortype = 0;
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x) {
            uint8_t ch = ' ';
            const bool top = y == 0, bottom = y == bh - 1, left = x == 0, right = x == bw - 1;
            // Double-line frame characters of code page 437.
            if ((top || bottom) && (left || right)) ch = top ? (left ? 0xC9 : 0xBB) : (left ? 0xC8 : 0xBC);
            else if (top || bottom) ch = 0xCD;
            else if (left || right) ch = 0xBA;
            put(c, x0 + x, y0 + y, ch, frame_attr);
        }
    // The title in the top edge, the lines inside.
    const int tl = int(std::strlen(title));
    for (int i = 0; i < tl && i < w; ++i) put(c, x0 + 2 + i, y0, uint8_t(title[i]), title_attr);
    for (int i = 0; i < n; ++i)
        for (int j = 0; lines[i][j] && j < w; ++j) put(c, x0 + 2 + j, y0 + 2 + i, uint8_t(lines[i][j]), text_attr);
    // A resize arrives as a key too, but must not close the box.
    while (key_word(c) == mouse::resized << 8) {
    }
    con::set_screen(c, saved);
    if (had_rgb) con::set_rgb_screen(c, saved_rgb);
    c.cursortype = cursor;
}

}  // namespace display
