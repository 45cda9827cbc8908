#include "scrollback.h"

#include <cstdio>
#include <cstring>

namespace display {

namespace {

constexpr int up = 72, down = 80, pgup = 73, pgdn = 81, home = 71, end = 79;
constexpr int page = con::rows - 1;  // a page keeps one row of the last in sight
constexpr int wheel_rows = 3;
constexpr uint8_t where_attr = 0x70;

// Draws the picture from row top (0: the oldest row kept) down; saved is
// the screen as the prompt left it, saved_rgb its 24-bit colours if any.
void draw(con::Console& c, const con::Screen& saved, const con::RgbScreen* saved_rgb, int top) {
    const int kept = c.history ? c.history->count : 0;
    for (int y = 0; y < con::rows; ++y) {
        int i = top + y;
        const con::Cell* from = i < kept ? con::row(*c.history, i).data() : saved.data() + (i - kept) * con::cols;
        std::memcpy(con::row(c, y + 1), from, sizeof(con::Row));
        const con::Rgb* rgb = i < kept ? con::rgb_row(*c.history, i)
                                       : saved_rgb ? saved_rgb->data() + (i - kept) * con::cols : nullptr;
        if (rgb) {
            if (!c.rgb) {
                c.rgb_ring.fill(con::Rgb{});
                c.rgb = true;
            }
            std::memcpy(con::rgb_row(c, y + 1), rgb, sizeof(con::RgbRow));
        } else {
            con::clear_rgb(c, 1, con::cols, y + 1);
        }
    }
}

}  // namespace

int key_word(con::Console& c) {
    int k = con::getch(c);
    return k == 0 ? con::getch(c) << 8 : k;
}

bool scrolls(int scan) {
    return scan == up || scan == down || scan == pgup || scan == pgdn || scan == home || scan == end ||
           scan == mouse::wheel_up || scan == mouse::wheel_down;
}

void where_line(con::Console& c, int top, int y) {
    if (!c.history || c.history->count == 0 || y < 1 || y > con::rows) return;
    const uint64_t first = c.history->dropped + uint64_t(top) + 1;
    const uint64_t total = c.history->dropped + uint64_t(c.history->count) + con::rows;
    char s[64];
    int n = std::snprintf(s, sizeof s, " rows %llu-%llu of %llu ", static_cast<unsigned long long>(first),
                          static_cast<unsigned long long>(first + con::rows - 1),
                          static_cast<unsigned long long>(total));
    if (n < 0 || n > con::cols) return;
    con::Cell* row = con::row(c, y);
    for (int i = 0; i < n; ++i) row[con::cols - n + i] = con::Cell{uint8_t(s[i]), where_attr};
    con::clear_rgb(c, con::cols - n + 1, con::cols, y);
}

int look_back(con::Console& c, int scan) {
    const con::Screen saved = con::screen(c);
    static con::RgbScreen saved_rgb;  // 16 KB: kept off the stack
    const bool had_rgb = c.rgb;
    if (had_rgb) con::rgb_screen(c, saved_rgb);
    const int x = c.x, y = c.y, cursor = c.cursortype;
    const int bottom = c.history ? c.history->count : 0;  // the top row when the screen is as it was
    int top = bottom;
    c.cursortype = 0;
    int key = scan << 8;
    for (;;) {
        switch (key >> 8) {
        case up: top = top > 0 ? top - 1 : 0; break;
        case down: top = top < bottom ? top + 1 : bottom; break;
        case pgup: top = top > page ? top - page : 0; break;
        case pgdn: top = top + page < bottom ? top + page : bottom; break;
        case home: top = 0; break;
        case end: top = bottom; break;
        case mouse::wheel_up: top = top > wheel_rows ? top - wheel_rows : 0; break;
        case mouse::wheel_down: top = top + wheel_rows < bottom ? top + wheel_rows : bottom; break;
        default: break;
        }
        if ((key & 0xFF) != 0 || !scrolls(key >> 8)) break;
        draw(c, saved, had_rgb ? &saved_rgb : nullptr, top);
        where_line(c, top, con::rows);
        key = key_word(c);
    }
    con::set_screen(c, saved);
    if (had_rgb) con::set_rgb_screen(c, saved_rgb);
    c.x = x;
    c.y = y;
    c.cursortype = cursor;
    return key;
}

}  // namespace display
