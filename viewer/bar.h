// The chooser's list window and its highlight bar: eleven rows of
// 12-column names at (35,6), moved by the arrows and the page keys.
#pragma once
#include <cstdint>

#include "dodir.h"

namespace kyx {

// The names as the list shows them, 12 columns each.
extern char filenames[max_files][13];

struct Bar {
    int16_t numf = 0;   // names in the table
    int16_t count = 0;  // the highlighted name's index
    int16_t where = 1;  // the bar's row in the window, 1-11
    int16_t lastf = 0;  // the name the bar just left, to draw again in normal colours
    int16_t last = 1;   // the row that name stands on now
    int showit = 1;     // 0: the last key redrew the page or moved nothing: no old bar to clear
};

void show_page(int16_t numf, int16_t first);
void draw_bar(Bar& b);
void bar_up(Bar& b);
void bar_down(Bar& b);
void page_up(Bar& b);
void page_down(Bar& b);
// The bar onto name to, the page moved only when to is off it.
void jump(Bar& b, int16_t to);
// A new list: every row rewritten, the bar on count at row where (kept on the page).
void relist(Bar& b, int16_t numf, int16_t count, int16_t where);

}  // namespace kyx
