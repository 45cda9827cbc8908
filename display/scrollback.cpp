#include "scrollback.h"

#include <cstdio>
#include <cstring>

#include "host.h"

namespace display {

namespace {

constexpr int up = 72, down = 80, pgup = 73, pgdn = 81, home = 71, end = 79, left = 75, right = 77;
constexpr int pan_step = 8;  // columns a Left or Right moves
constexpr int page = con::rows - 1;  // a page keeps one row of the last in sight
constexpr int wheel_rows = 3;
constexpr uint8_t where_attr = 0x70;

// Draws the picture from row top (0: the oldest row kept) down; saved is
// the screen as the prompt left it.
void draw(con::Console& c, const con::Page& saved, int top) {
    const int kept = con::history_kept(c);
    for (int y = 0; y < con::rows; ++y) {
        int i = top + y;
        const con::Cell* from = i < kept ? con::row(*c.history, i) : saved.data() + (i - kept) * c.width;
        std::memcpy(con::row(c, y + 1), from, size_t(c.width) * sizeof(con::Cell));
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

bool pans(const con::Console& c, int scan) {
    return (scan == left || scan == right) && con::host::columns(c) < c.width;
}

void pan(con::Console& c, int scan) {
    const int most = c.width - con::host::columns(c);
    int p = c.pan + (scan == right ? pan_step : -pan_step);
    c.pan = p < 0 ? 0 : p > most ? most : p;
}

void where_line(con::Console& c, int top, int y) {
    if (y < 1 || y > con::rows) return;
    const int shown = con::host::columns(c), kept = con::history_kept(c);
    if (c.pan > c.width - shown) c.pan = c.width - shown;  // the host may have grown since
    if (c.pan < 0) c.pan = 0;
    char cols_part[48] = "", rows_part[80] = "";
    if (shown < c.width) std::snprintf(cols_part, sizeof cols_part, "columns %d-%d of %d", c.pan + 1, c.pan + shown, c.width);
    if (kept > 0) {
        const uint64_t first = c.history->dropped + uint64_t(top) + 1;
        const uint64_t total = c.history->dropped + uint64_t(kept) + con::rows;
        std::snprintf(rows_part, sizeof rows_part, "rows %llu-%llu of %llu", static_cast<unsigned long long>(first),
                      static_cast<unsigned long long>(first + con::rows - 1), static_cast<unsigned long long>(total));
    }
    if (!cols_part[0] && !rows_part[0]) return;
    char s[140];
    int n = std::snprintf(s, sizeof s, " %s%s%s ", cols_part, cols_part[0] && rows_part[0] ? "  " : "", rows_part);
    if (n < 0 || n > shown) return;
    const int end = c.pan + shown;  // the last column in sight, 1-based
    con::Cell* row = con::row(c, y);
    for (int i = 0; i < n; ++i) row[end - n + i] = con::Cell{uint8_t(s[i]), where_attr};
}

int look_back(con::Console& c, int scan) {
    static con::Page saved;
    con::screen(c, saved);
    const int x = c.x, y = c.y, cursor = c.cursortype;
    const int bottom = con::history_kept(c);  // the top row when the screen is as it was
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
        default:
            if ((key & 0xFF) == 0 && pans(c, key >> 8)) pan(c, key >> 8);
            break;
        }
        const bool stays = scrolls(key >> 8) || pans(c, key >> 8) || key >> 8 == mouse::resized;
        if ((key & 0xFF) != 0 || !stays) break;
        draw(c, saved, top);
        where_line(c, top, con::rows);
        key = key_word(c);
    }
    con::set_screen(c, saved);
    c.x = x;
    c.y = y;
    c.cursortype = cursor;
    return key;
}

}  // namespace display
