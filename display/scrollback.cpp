/*
 * Shows earlier rows by treating the history and the live screen as one page, numbered from the
 * oldest kept row. look_back saves the screen, moves first through that page as keys arrive, and
 * redraws the console's rows from it; rows of a view taller than the screen go to c.above. On the
 * first key that neither scrolls, pans nor resizes, it restores the screen and returns that key
 * for the caller to handle. Its saved screens are static, so it can't be entered twice at once.
 */
#include "scrollback.h"

#include <cstdio>
#include <cstring>

#include "host.h"

namespace display {

namespace {

constexpr int up = 72, down = 80, pgup = 73, pgdn = 81, home = 71, end = 79, left = 75, right = 77;
constexpr int pan_step = 8;  // columns a Left or Right moves
constexpr int wheel_rows = 3;
constexpr uint8_t where_attr = 0x70;

int kept(const con::Console& c) { return con::history_kept(c); }
int total(const con::Console& c) { return kept(c) + con::rows; }

// Row i of the page: the history's rows, then the screen as the prompt left it.
const con::Cell* page_row(const con::Console& c, const con::Page& saved, int i) {
    // With 100 rows kept, page row 103 is row 3 of the saved screen, counted from 0.
    return i < kept(c) ? con::row(*c.history, i) : saved.data() + (i - kept(c)) * c.width;
}

// Its 24-bit colours, where it has any; saved_rgb the screen's, if any.
const con::Rgb* page_rgb(const con::Console& c, const con::RgbScreen* saved_rgb, int i) {
    if (i < kept(c)) return con::rgb_row(*c.history, i);
    return saved_rgb ? saved_rgb->data() + (i - kept(c)) * c.width : nullptr;
}

// Screen row 1 shows page row first + view - 25: rows above take the
// rest of a tall view, and a short one leaves row 1 out of sight.
void draw(con::Console& c, const con::Page& saved, const con::RgbScreen* saved_rgb, int first) {
    // A view of 50 from first = 10 gives s = 35: the screen takes rows 35 to 59 and c.above rows
    // 10 to 34. A view of 20 from first = 0 gives s = -5, so five blank rows come first.
    const int s = first + view_rows(c) - con::rows;
    const size_t w = size_t(c.width);
    for (int y = 0; y < con::rows; ++y) {
        con::Cell* to = con::row(c, y + 1);
        if (s + y < 0) {
            for (size_t x = 0; x < w; ++x) to[x] = con::Cell{' ', 0x07};
            con::clear_rgb(c, 1, c.width, y + 1);
            continue;
        }
        std::memcpy(to, page_row(c, saved, s + y), w * sizeof(con::Cell));
        if (const con::Rgb* rgb = page_rgb(c, saved_rgb, s + y)) {
            if (!c.rgb) {
                // The colours are blanked before they are switched on, or rows not yet drawn could
                // show old ones.
                std::fill_n(c.rgb_ring.data(), w * con::rows, con::Rgb{});
                c.rgb = true;
            }
            std::memcpy(con::rgb_row(c, y + 1), rgb, w * sizeof(con::Rgb));
        } else {
            con::clear_rgb(c, 1, c.width, y + 1);
        }
    }
    fill_above(c, first);
}

}  // namespace

int key_word(con::Console& c) {
    int k = con::getch(c);
    // A special key comes as 0 and then its scan code: Up becomes 72 << 8, while a plain key stays
    // in the low byte. Callers tell the two apart by that.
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
    // Held between 0 and most: with 132 columns and 80 in sight, a step right from 48 stops at 52,
    // not 56.
    c.pan = p < 0 ? 0 : p > most ? most : p;
}

int view_rows(const con::Console& c) {
    int v = c.view_rows < 1 ? 1 : c.view_rows > con::view_rows_max ? con::view_rows_max : c.view_rows;
    // A tall view can't exceed what exists: 50 rows asked for with 10 kept gives 35.
    return v > con::rows && v > total(c) ? total(c) : v;
}

int prompt_first(const con::Console& c, int y) {
    const int v = view_rows(c);
    // A short view starts at the top of the live screen while the cursor is above the bottom row,
    // and otherwise shows the last v rows.
    return v < con::rows && y < con::rows ? kept(c) : total(c) - v;
}

void fill_above(con::Console& c, int first) {
    if (!c.above) return;
    const int n = view_rows(c) - con::rows;
    // Emptied first, so the early return leaves no stale rows to be shown.
    c.above->n = 0;
    c.above->width = c.width;
    if (n <= 0 || !c.history) return;
    // first is at most total - view here, so first + n doesn't pass kept and the n rows are all
    // filled; the second test guards the history's end.
    for (int j = 0; j < n && first + j < kept(c); ++j)
        std::memcpy(con::row(*c.above, j), con::row(*c.history, first + j), size_t(c.width) * sizeof(con::Cell));
    c.above->n = n;
}

void empty_above(con::Console& c) {
    if (c.above) c.above->n = 0;
}

void where_line(con::Console& c, int first, int y) {
    if (y < 1 || y > con::rows) return;
    const int shown = con::host::columns(c);
    if (c.pan > c.width - shown) c.pan = c.width - shown;  // the host may have grown since
    if (c.pan < 0) c.pan = 0;
    char cols_part[48] = "", rows_part[80] = "";
    if (shown < c.width) std::snprintf(cols_part, sizeof cols_part, "columns %d-%d of %d", c.pan + 1, c.pan + shown, c.width);
    if (kept(c) > 0) {
        // Rows already dropped still count, so numbers don't shift as old rows go: with 1000
        // dropped, first = 0 is row 1001.
        const uint64_t from = c.history->dropped + uint64_t(first) + 1;
        const uint64_t all = c.history->dropped + uint64_t(total(c));
        std::snprintf(rows_part, sizeof rows_part, "rows %llu-%llu of %llu", static_cast<unsigned long long>(from),
                      static_cast<unsigned long long>(from + uint64_t(view_rows(c)) - 1),
                      static_cast<unsigned long long>(all));
    }
    if (!cols_part[0] && !rows_part[0]) return;
    char s[140];
    int n = std::snprintf(s, sizeof s, " %s%s%s ", cols_part, cols_part[0] && rows_part[0] ? "  " : "", rows_part);
    if (n < 0 || n > shown) return;
    const int end = c.pan + shown;  // the last column in sight, 1-based
    con::Cell* row = con::row(c, y);
    // Set against the right edge in sight: with end = 80 and n = 20, indexes 60 to 79 are written,
    // which are columns 61 to 80.
    for (int i = 0; i < n; ++i) row[end - n + i] = con::Cell{uint8_t(s[i]), where_attr};
    con::clear_rgb(c, end - n + 1, end, y);
}

int look_back(con::Console& c, int scan) {
    static con::Page saved;
    con::screen(c, saved);
    static con::RgbScreen saved_rgb;  // kept off the stack
    const bool had_rgb = c.rgb;
    if (had_rgb) con::rgb_screen(c, saved_rgb);
    const int x = c.x, y = c.y, cursor = c.cursortype;
    const int v = view_rows(c);
    const int bottom = total(c) - v;  // the first row with the screen as it was
    const int page = v - 1;           // a page keeps one row of the last in sight
    int first = prompt_first(c, y);
    c.cursortype = 0;
    c.y = con::rows;  // a 24-row host follows the bottom row, where the view is said
    // The opening scan code takes the form key_word returns, so the loop treats it like any later
    // key.
    int key = scan << 8;
    for (;;) {
        switch (key >> 8) {
        case up: first = first > 0 ? first - 1 : 0; break;
        case down: first = first < bottom ? first + 1 : bottom; break;
        case pgup: first = first > page ? first - page : 0; break;
        case pgdn: first = first + page < bottom ? first + page : bottom; break;
        case home: first = 0; break;
        case end: first = bottom; break;
        case mouse::wheel_up: first = first > wheel_rows ? first - wheel_rows : 0; break;
        case mouse::wheel_down: first = first + wheel_rows < bottom ? first + wheel_rows : bottom; break;
        default:
            if ((key & 0xFF) == 0 && pans(c, key >> 8)) pan(c, key >> 8);
            break;
        }
        const bool stays = scrolls(key >> 8) || pans(c, key >> 8) || key >> 8 == mouse::resized;
        // A plain character or any other special key leaves before drawing. A resize changes
        // nothing in first but falls through to a redraw at the new size.
        if ((key & 0xFF) != 0 || !stays) break;
        draw(c, saved, had_rgb ? &saved_rgb : nullptr, first);
        where_line(c, first, con::rows);
        key = key_word(c);
    }
    con::set_screen(c, saved);
    if (had_rgb) con::set_rgb_screen(c, saved_rgb);
    c.x = x;
    c.y = y;
    c.cursortype = cursor;
    // c.above still holds rows of the scrolled view; it is refilled for the restored cursor row.
    fill_above(c, prompt_first(c, y));
    return key;
}

}  // namespace display
