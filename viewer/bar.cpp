#include "bar.h"

#include <cstring>

#include "options.h"
#include "platform.h"

namespace kyx {

// Static: at 213 KB the table is too big for a small stack.
char filenames[max_files][13];

namespace {

// Twelve columns of a name at the cursor. With PATH a name's bytes are
// glyphs, control bytes too, so they go into the cells, not through putch.
void put_name(const char* name) {
    if (!options().modern) {
        cprintf("%-12s", name);
        return;
    }
    con::Console& c = con::active();
    size_t n = std::strlen(name);
    for (size_t i = 0; i < 12 && c.x <= con::cols; ++i, ++c.x)
        con::cell(c, c.x, c.y) = con::Cell{i < n ? uint8_t(name[i]) : uint8_t(' '), c.attr};
}

// Scrolls the list's eleven rows by one, leaving row 12 of the window alone.
void scroll_list(bool down) {
    window(35, 6, 46, 16);
    gotoxy(1, 1);
    textbackground(BLACK);
    if (down) insline();
    else delline();
    window(35, 6, 46, 17);
}

}  // namespace

// Rewrites list rows 1-11 with the names from first on, in normal colours.
void show_page(int16_t numf, int16_t first) {
    textcolor(WHITE);
    textbackground(BLACK);
    for (int r = 0; r < 11 && first + r < numf; ++r) {
        gotoxy(1, r + 1);
        put_name(filenames[first + r]);
    }
}

// The old bar's name in normal colours (unless there is none to clear),
// then the bar on the highlighted name.
void draw_bar(Bar& b) {
    if (b.showit == 1) {
        gotoxy(1, b.last);
        textcolor(WHITE);
        textbackground(BLACK);
        put_name(filenames[b.lastf]);
    } else {
        b.showit = 1;
    }
    gotoxy(1, b.where);
    textbackground(BLUE);
    put_name(filenames[b.count]);
    textbackground(BLACK);
}

void bar_up(Bar& b) {
    if (b.count == 0) {
        b.showit = 0;
    } else if (b.where > 1) {
        b.lastf = b.count;
        b.last = b.where;
        --b.where;
        --b.count;
    } else {
        b.lastf = b.count;
        --b.count;
        b.last = 2;  // the old name moves down a row with the list
        scroll_list(true);
    }
}

void bar_down(Bar& b) {
    if (b.count == b.numf - 1) {
        b.showit = 0;
    } else if (b.where <= 10) {
        b.lastf = b.count;
        b.last = b.where;
        ++b.where;
        ++b.count;
    } else {
        b.lastf = b.count;
        ++b.count;
        b.last = 10;
        scroll_list(false);
    }
}

// To the top row first; at the top, a page further up.
void page_up(Bar& b) {
    if (b.where != 1) {
        b.last = b.where;
        b.lastf = b.count;
        b.where = 1;
        b.count = int16_t(b.count + 1 - b.last);
    } else if (b.count == 0) {
        b.showit = 0;
    } else {
        b.count = b.count - 11 > 0 ? int16_t(b.count - 11) : int16_t(0);
        show_page(b.numf, b.count);
        b.lastf = b.count;
        b.last = 1;
        b.showit = 0;
    }
}

// To the bottom row (or the last name) first; there, a page further down.
void page_down(Bar& b) {
    if (b.where != 11) {
        b.last = b.where;
        b.lastf = b.count;
        int16_t to = int16_t(b.count + 11 - b.where);
        if (to > b.numf - 1) to = int16_t(b.numf - 1);
        b.where = int16_t(b.where + (to - b.count));
        b.count = to;
    } else if (b.count == b.numf - 1) {
        b.showit = 0;
    } else {
        b.count = b.count + 11 < b.numf ? int16_t(b.count + 11) : int16_t(b.numf - 1);
        show_page(b.numf, int16_t(b.count - 10));
        b.lastf = b.count;
        b.last = 11;
        b.showit = 0;
    }
}

void jump(Bar& b, int16_t to) {
    if (to < 0 || to >= b.numf) return;
    const int16_t top = int16_t(b.count - (b.where - 1));
    b.lastf = b.count;
    b.last = b.where;
    if (to >= top && to <= top + 10) {
        b.where = int16_t(to - top + 1);
        b.count = to;
        return;
    }
    int16_t first = b.numf > 11 && to > b.numf - 11 ? int16_t(b.numf - 11) : to;
    show_page(b.numf, first);
    b.count = to;
    b.where = int16_t(to - first + 1);
    b.lastf = b.count;
    b.last = b.where;
    b.showit = 0;
}

void relist(Bar& b, int16_t numf, int16_t count, int16_t where) {
    b.numf = numf;
    if (count >= numf) count = numf > 0 ? int16_t(numf - 1) : int16_t(0);
    if (where < 1) where = 1;
    if (where > 11) where = 11;
    if (where > count + 1) where = int16_t(count + 1);
    int16_t first = int16_t(count - (where - 1));
    // A page that runs out before its end while more names are above: fill it.
    if (numf >= 11 && first > numf - 11) {
        first = int16_t(numf - 11);
        where = int16_t(count - first + 1);
    }
    textcolor(WHITE);
    textbackground(BLACK);
    for (int r = 1; r <= 11; ++r) {
        gotoxy(1, r);
        put_name("");
    }
    show_page(numf, first);
    b.count = count;
    b.where = where;
    b.lastf = count;
    b.last = where;
    b.showit = 0;
}

}  // namespace kyx
