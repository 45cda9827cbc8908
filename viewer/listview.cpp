/*
 * Draws the list as a table, written straight into rows of console cells. layout() divides the
 * window's lines between a preview, the heading and the entries; draw() scrolls the view until the
 * bar is in sight and fills the rows; entry_at() turns a screen row back into an entry, relying on
 * the top that the last draw() left. Frame rows count from 1 and may outnumber the console's own,
 * so frame_row() finds where each is kept.
 */
#include "listview.h"

#include <cstdio>
#include <cstring>

#include "console.h"
#include "entries.h"
#include "sauce.h"

namespace kyx::listview {

namespace {

constexpr uint8_t head_attr = 0x70, text_attr = 0x07, name_attr = 0x0F, title_attr = 0x0B, dim_attr = 0x08,
                  bar_attr = 0x1F;

// The columns: where each starts and how wide it is.
struct Column {
    const char* head;
    int x, w;
};
// x counts from 1. One blank column parts each from the next, and the last ends at column 80.
constexpr Column name_c{"name", 1, 16}, title_c{"title", 18, 17}, author_c{"author", 36, 10},
    group_c{"group", 47, 9}, date_c{"date", 57, 10}, size_c{"w x h", 68, 7}, bytes_c{"size", 76, 5};

// Bytes as glyphs into the cells of a column, cut with '~' when longer.
void put(con::Cell* row, const Column& c, const char* s, uint8_t attr) {
    // Cells past the end of the text are left alone, so the caller blanks the row first.
    const int n = int(std::strlen(s));
    for (int i = 0; i < c.w && i < n; ++i) row[c.x - 1 + i] = con::Cell{uint8_t(s[i]), attr};
    if (n > c.w) row[c.x - 1 + c.w - 1] = con::Cell{'~', dim_attr};
}

// A name longer than its column keeps its end, where the extension is.
void put_name(con::Cell* row, const char* s, uint8_t attr) {
    const int n = int(std::strlen(s)), w = name_c.w;
    if (n <= w) return put(row, name_c, s, attr);
    // 10 bytes, '~' and the last 5 fill the 16 columns; 5 holds a dot, three letters and the mark
    // of an archive.
    const int tail = 5, head = w - 1 - tail;
    for (int i = 0; i < head; ++i) row[name_c.x - 1 + i] = con::Cell{uint8_t(s[i]), attr};
    row[name_c.x - 1 + head] = con::Cell{'~', dim_attr};
    for (int i = 0; i < tail; ++i) row[name_c.x + head + i] = con::Cell{uint8_t(s[n - tail + i]), attr};
}

// The shifts round down: 9999 stays as it is, 10000 becomes 9K.
void size_text(uint64_t n, char* out, size_t cap) {
    if (n < 10'000) std::snprintf(out, cap, "%llu", static_cast<unsigned long long>(n));
    else if (n < (uint64_t(10) << 20)) std::snprintf(out, cap, "%lluK", static_cast<unsigned long long>(n >> 10));
    else std::snprintf(out, cap, "%lluM", static_cast<unsigned long long>(n >> 20));
}

void draw_entry(con::Cell* row, const entries::Entry& e, bool bar) {
    const uint8_t base = bar ? bar_attr : text_attr;
    for (int x = 0; x < con::cols; ++x) row[x] = con::Cell{' ', base};
    char name[pack::name_max + 2];
    std::snprintf(name, sizeof name, "%s%s", e.name,
                  e.kind == pack::Kind::folder ? "/" : e.kind == pack::Kind::archive ? "\\" : "");
    put_name(row, name, bar ? bar_attr : name_attr);
    if (e.kind != pack::Kind::file) return;
    put(row, title_c, e.title, bar ? bar_attr : title_attr);
    put(row, author_c, e.author, base);
    put(row, group_c, e.group, base);
    if (e.date[0]) {
        char d[sauce::date_text_max];
        put(row, date_c, sauce::date_text(e.date, d), bar ? bar_attr : dim_attr);
    }
    // The width from the art itself goes before the one from SAUCE; with rows but neither width,
    // 80 is shown.
    const int w = e.art_width ? e.art_width : e.width;
    if (w || e.height) {
        char wh[24];
        if (e.height) std::snprintf(wh, sizeof wh, "%dx%d", w ? w : 80, e.height);
        else std::snprintf(wh, sizeof wh, "%d", w);
        put(row, size_c, wh, base);
    }
    if (e.size || e.sauce != entries::Sauce::unread) {
        char n[24];
        size_text(e.size, n, sizeof n);
        const int len = int(std::strlen(n));
        Column right = bytes_c;
        // A size of 120 moves 2 columns and fills 78 to 80.
        if (len < right.w) right.x += right.w - len;  // sizes end at the right
        put(row, right, n, base);
    }
}

}  // namespace

Layout layout(int view_rows, int view_cols, int numf) {
    Layout l;
    l.lines = view_rows < con::rows ? con::rows : view_rows > con::view_rows_max ? con::view_rows_max : view_rows;
    l.side = view_cols >= side_min;
    l.width = l.side ? (view_cols > con::max_cols ? con::max_cols : view_cols) : con::cols;
    if (!l.side) {
        // The list claims at least con::rows - 1 lines, so the preview stays within the lines
        // added above the console's own. With con::rows 25, 50 lines and 10 entries, needs is 24
        // and spare 25; if that reaches preview_min, head is 26.
        const int needs = numf + 1 < con::rows - 1 ? con::rows - 1 : numf + 1;  // the columns' names and the entries
        const int spare = l.lines - 1 - needs;
        if (spare >= preview_min) l.head = spare + 1;
    }
    return l;
}

con::Cell* frame_row(con::Console& c, con::Above& above, const Layout& l, int f) {
    const int lift = l.lines - con::rows;
    return f <= lift ? con::row(above, f - 1) : con::row(c, f - lift);
}

void draw(View& v, con::Above& above, int count, int numf) {
    con::Console& c = con::active();
    const int rows = v.l.rows();
    // The order matters: the bar is brought into view, then top is held back so a long list leaves
    // no empty rows, and last it is kept from going negative. With 20 rows, 40 entries and count
    // 25, top goes from 0 to 6.
    if (count < v.top) v.top = count;
    if (count >= v.top + rows) v.top = count - rows + 1;
    if (v.top > numf - rows) v.top = numf - rows > 0 ? numf - rows : 0;
    if (v.top < 0) v.top = 0;
    con::Cell* head = frame_row(c, above, v.l, v.l.head);
    for (int x = 0; x < con::cols; ++x) head[x] = con::Cell{' ', head_attr};
    if (v.l.width > con::cols) head[con::cols] = con::Cell{' ', text_attr};
    for (const Column& col : {name_c, title_c, author_c, group_c, date_c, size_c, bytes_c}) put(head, col, col.head, head_attr);
    for (int r = 0; r < rows; ++r) {
        con::Cell* row = frame_row(c, above, v.l, v.l.head + 1 + r);
        if (v.l.width > con::cols) row[con::cols] = con::Cell{' ', text_attr};
        const int i = v.top + r;
        if (i >= numf) {
            for (int x = 0; x < con::cols; ++x) row[x] = con::Cell{' ', text_attr};
            continue;
        }
        draw_entry(row, entries::at(i), i == count);
    }
}

int entry_at(const View& v, int screen_row, int numf) {
    // With con::rows 25, 50 lines, head 26 and top 0, screen row 3 is frame row 28, which holds
    // entry 1.
    const int f = screen_row + v.l.lines - con::rows;
    if (f <= v.l.head || f >= v.l.lines) return -1;
    const int i = v.top + f - v.l.head - 1;
    return i < numf ? i : -1;
}

}  // namespace kyx::listview
