// The text console. Every operation works on the cells directly; nothing here
// knows how the screen is shown or where keys come from (see host.h).
#include "console.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "host.h"

namespace con {

// Keeps the screen's cells in a ring of rows, where `first` names the slot of the top row, so a
// full-screen scroll turns the ring and moves no cells. Text enters through putch, which pulls the
// cursor into the window, writes a cell and scrolls at the window's bottom edge; block calls copy
// rectangles row by row. 24-bit colour sits in a parallel ring that counts only while the rgb flag
// is set. The forms without a Console argument act on the console last given to bind, so bind must
// come before them.
int directvideo = 1;

namespace {
// Null until bind is called, and active() dereferences it unchecked. It is not owned: the console
// must outlive its use here.
Console* bound = nullptr;

Cell blank(uint8_t attr) { return Cell{' ', attr}; }

// Moves the cursor past a glyph just written, within the window, scrolling
// the window up when the cursor leaves its bottom row.
void advance(Console& c) {
    // The wrap comes at once, not with the next glyph: in a window ending at column 80, a glyph at
    // 80 makes x 81, so the cursor goes straight to the left edge of the next row. A glyph in the
    // bottom right corner therefore scrolls immediately.
    if (++c.x > c.right) {
        c.x = c.left;
        if (++c.y > c.bottom) {
            c.y = c.bottom;
            scroll(c, c.left, c.top, c.right, c.bottom, 1, c.attr);
        }
    }
}
}  // namespace

Console make_console() {
    Console c;
    fill(c, blank(0x07));
    return c;
}

// Field by field: a whole fresh Console would clear all its max_cells of
// ring first, where only the cells in use need blanking.
void reset(Console& c) {
    // Set before the fill below, which blanks width * rows cells.
    c.width = cols;
    c.first = 0;
    c.left = 1, c.top = 1, c.right = cols, c.bottom = rows;
    c.x = 1, c.y = 1;
    c.attr = 0x07;
    c.cursortype = 2;
    c.keys = KeyBuf{};
    // -1 means no scan code is waiting; 0 would count as one.
    c.pending_scan = -1;
    c.clock_us = 0;
    c.unpaced_us = 0;
    c.bell = false;
    c.ice = false;
    c.byte_cost_us = ansi_byte_cost_us;
    c.history = nullptr;
    c.pan = 0;
    c.graphics = Graphics{};
    c.above = nullptr;
    c.view_rows = rows;
    c.view_cols = cols;
    c.click_above = 0;
    c.lays_out = false;
    fill(c, blank(0x07));  // and no 24-bit colour
}

// Unrolls the ring into screen order. With first = 3 at 80 columns, head is 240: the cells from
// 240 on come first, then the 240 before them. At another width only the first cols columns of
// each row are taken.
Screen screen(const Console& c) {
    Screen s;
    if (c.width == cols) {
        const size_t head = size_t(c.first) * cols;
        std::memcpy(s.data(), c.ring.data() + head, (cells_n - head) * sizeof(Cell));
        std::memcpy(s.data() + (cells_n - head), c.ring.data(), head * sizeof(Cell));
        return s;
    }
    for (int y = 1; y <= rows; ++y) std::memcpy(s.data() + (y - 1) * cols, row(c, y), cols * sizeof(Cell));
    return s;
}

void set_screen(Console& c, const Screen& s) {
    // The new cells carry no 24-bit colour, so the old colours must not show through them.
    c.rgb = false;
    if (c.width == cols) {
        std::memcpy(c.ring.data(), s.data(), sizeof s);
        c.first = 0;
        return;
    }
    for (int y = 1; y <= rows; ++y) std::memcpy(row(c, y), s.data() + (y - 1) * cols, cols * sizeof(Cell));
}

void screen(const Console& c, Page& to) {
    const size_t n = size_t(c.width) * rows, head = size_t(c.first) * size_t(c.width);
    std::memcpy(to.data(), c.ring.data() + head, (n - head) * sizeof(Cell));
    std::memcpy(to.data() + (n - head), c.ring.data(), head * sizeof(Cell));
}

// The page must be packed at the console's present width, so any set_width comes before this.
void set_screen(Console& c, const Page& from) {
    std::memcpy(c.ring.data(), from.data(), size_t(c.width) * rows * sizeof(Cell));
    c.first = 0;
    c.rgb = false;
}

void fill(Console& c, Cell with) {
    // At 80 columns with a constant count, which the compiler makes a few wide stores.
    if (c.width == cols) std::fill_n(c.ring.data(), cells_n, with);
    else std::fill_n(c.ring.data(), size_t(c.width) * rows, with);
    c.first = 0;
    // The colour ring itself is not wiped; clearing the flag is enough, as its contents are
    // ignored while it is off.
    c.rgb = false;
}

void rgb_screen(const Console& c, RgbScreen& out) {
    const size_t n = size_t(c.width) * rows, head = size_t(c.first) * size_t(c.width);
    // With the flag off the ring may hold stale colours, so blanks are given instead.
    if (!c.rgb) {
        std::fill_n(out.data(), n, Rgb{});
        return;
    }
    std::memcpy(out.data(), c.rgb_ring.data() + head, (n - head) * sizeof(Rgb));
    std::memcpy(out.data() + (n - head), c.rgb_ring.data(), head * sizeof(Rgb));
}

void set_rgb_screen(Console& c, const RgbScreen& s) {
    for (int y = 1; y <= rows; ++y)
        std::memcpy(rgb_row(c, y), s.data() + size_t(y - 1) * size_t(c.width), size_t(c.width) * sizeof(Rgb));
    // Set only after each visible row has been overwritten, so no stale colour comes to life.
    c.rgb = true;
}

void clear_rgb_live(Console& c, int left, int right, int y) {
    Rgb* r = rgb_row(c, y);
    for (int x = left; x <= right; ++x) r[x - 1] = Rgb{};
}

void set_width(Console& c, int width, int from) {
    width = clamp_width(width);
    if (from < 1) from = 1;
    static Page was;  // the rows as they were, in screen order
    static RgbScreen was_rgb;
    const int old = c.width;
    // Must run before the width changes: the copy is read by the old layout, and the new rows are
    // then written over the same ring.
    screen(c, was);
    const bool rgb = c.rgb;
    if (rgb) rgb_screen(c, was_rgb);
    // Columns kept, starting at old column `from`. From 132 to 80 with from = 41, 92 remain and 80
    // are kept (41 to 120); from 80 to 132 with from = 1, 80 are kept and 52 blanked.
    const int keep = from > old ? 0 : (old - from + 1 < width ? old - from + 1 : width);
    c.width = width;
    c.first = 0;
    for (int y = 0; y < rows; ++y) {
        Cell* r = c.ring.data() + size_t(y) * size_t(width);
        if (keep > 0) std::memcpy(r, was.data() + size_t(y) * size_t(old) + size_t(from - 1), size_t(keep) * sizeof(Cell));
        std::fill_n(r + keep, size_t(width - keep), blank(0x07));
        if (!rgb) continue;
        Rgb* g = c.rgb_ring.data() + size_t(y) * size_t(width);
        if (keep > 0) std::memcpy(g, was_rgb.data() + size_t(y) * size_t(old) + size_t(from - 1), size_t(keep) * sizeof(Rgb));
        std::fill_n(g + keep, size_t(width - keep), Rgb{});
    }
    c.left = 1, c.top = 1, c.right = width, c.bottom = rows;
    // The cursor is only clamped, not shifted by `from`.
    if (c.x > width) c.x = width;
    c.pan = 0;
    if (c.history) clear(*c.history, width);
}

void bind(Console& c) { bound = &c; }
Console& active() { return *bound; }

// Takes 1-based, inclusive screen coordinates. A bad rectangle changes nothing; a good one also
// sends the cursor to its top left corner.
bool window(Console& c, int left, int top, int right, int bottom) {
    if (left < 1 || top < 1 || right > c.width || bottom > rows || right < left || bottom < top)
        return false;
    c.left = left;
    c.top = top;
    c.right = right;
    c.bottom = bottom;
    c.x = left;
    c.y = top;
    return true;
}

// Coordinates are relative to the window, and those outside it are ignored, not clamped. In a
// window of columns 10 to 20, x = 11 is screen column 20 and x = 12 does nothing.
void gotoxy(Console& c, int x, int y) {
    if (x < 1 || y < 1 || x > c.right - c.left + 1 || y > c.bottom - c.top + 1) return;
    c.x = c.left + x - 1;
    c.y = c.top + y - 1;
}

// May fall outside the window's range while the cursor stands outside the window.
int wherex(const Console& c) { return c.x - c.left + 1; }
int wherey(const Console& c) { return c.y - c.top + 1; }

void textcolor(Console& c, int color) { c.attr = uint8_t((c.attr & 0xF0) | (color & 0x0F)); }
void textbackground(Console& c, int color) {
    // Keeps the foreground and bit 7, and uses three bits of the colour: 9 counts as 1, so
    // attribute 0x07 becomes 0x17.
    c.attr = uint8_t((c.attr & 0x8F) | ((color & 0x07) << 4));
}
void textattr(Console& c, int attr) { c.attr = uint8_t(attr); }

void putch(Console& c, int ch) {
    // The cursor may stand outside the window after standard output moved
    // it; bring it back in before writing, as the console library did.
    if (c.x < c.left || c.x > c.right || c.y < c.top || c.y > c.bottom) {
        c.x = c.x < c.left ? c.left : (c.x > c.right ? c.right : c.x);
        c.y = c.y < c.top ? c.top : (c.y > c.bottom ? c.bottom : c.y);
    }
    switch (uint8_t(ch)) {
    case '\a': c.bell = true; return;
    // Moves without erasing, and stops at the left edge instead of going up a row.
    case '\b': if (c.x > c.left) --c.x; return;
    case '\r': c.x = c.left; return;
    case '\n':
        // Goes down only and keeps the column; a new line needs CR as well.
        if (++c.y > c.bottom) {
            c.y = c.bottom;
            scroll(c, c.left, c.top, c.right, c.bottom, 1, c.attr);
        }
        return;
    default:
        // Cell and colour are settled before advance, which may scroll and so move this row.
        cell(c, c.x, c.y) = Cell{uint8_t(ch), c.attr};
        clear_rgb(c, c.x, c.x, c.y);
        advance(c);
    }
}

void clrscr(Console& c) {
    for (int y = c.top; y <= c.bottom; ++y) {
        Cell* r = row(c, y);
        for (int x = c.left; x <= c.right; ++x) r[x - 1] = blank(c.attr);
        clear_rgb(c, c.left, c.right, y);
    }
    c.x = c.left;
    c.y = c.top;
}

void clear(History& h) {
    h.head = 0;
    h.count = 0;
    h.dropped = 0;
}

void clear(History& h, int width) {
    clear(h);
    h.width = clamp_width(width);
    // The store's size is fixed, so wider rows mean fewer of them: twice the width halves the
    // capacity.
    h.capacity = history_cells / h.width;
}

// Row 0 is the oldest kept; i must be below count, which is not checked here. With capacity 100
// and head 98, row 3 is in slot 1.
const Cell* row(const History& h, int i) {
    return h.cells.data() + size_t((h.head + i) % h.capacity) * size_t(h.width);
}

const Rgb* rgb_row(const History& h, int i) {
    const size_t slot = size_t((h.head + i) % h.capacity);
    return h.has_rgb[slot] ? h.rgb.data() + slot * size_t(h.width) : nullptr;
}

namespace {
void keep_row(History& h, const Cell* top, const Rgb* rgb, int width) {
    if (h.width != width) clear(h, width);  // rows of two widths do not make one picture
    // When full, this is the oldest row's slot: capacity 4, head 1, count 4 gives slot 1, which is
    // overwritten while head moves on to 2.
    int slot = (h.head + h.count) % h.capacity;
    if (h.count == h.capacity) {
        h.head = (h.head + 1) % h.capacity;
        ++h.dropped;
    } else {
        ++h.count;
    }
    Cell* to = h.cells.data() + size_t(slot) * size_t(width);
    if (width == cols) std::memcpy(to, top, cols * sizeof(Cell));
    else std::memcpy(to, top, size_t(width) * sizeof(Cell));
    // Written for plain rows too, or a reused slot would show the colours of the row it held
    // before.
    h.has_rgb[size_t(slot)] = rgb != nullptr;
    if (rgb) std::memcpy(h.rgb.data() + size_t(slot) * size_t(width), rgb, size_t(width) * sizeof(Rgb));
}
}  // namespace

void scroll(Console& c, int left, int top, int right, int bottom, int dir, uint8_t attr) {
    const bool whole = left == 1 && right == c.width && top == 1 && bottom == rows;
    // Must precede the turn of the ring, after which row 1 is a different row. Partial windows and
    // downward scrolls leave nothing in the history.
    if (c.history && dir > 0 && whole) keep_row(*c.history, row(c, 1), c.rgb ? rgb_row(c, 1) : nullptr, c.width);
    if (whole) {  // the ring turns: no row moves
        // Going up, the old top row's slot becomes the bottom row, still holding its old text
        // until it is blanked below.
        c.first = dir > 0 ? (c.first + 1 == rows ? 0 : c.first + 1) : (c.first == 0 ? rows - 1 : c.first - 1);
    } else if (dir > 0) {  // narrow windows, the fade's columns above all: row by row
        const size_t w = size_t(right - left + 1) * sizeof(Cell);
        // Runs from the top down so that each row is read before it is overwritten; the downward
        // scroll runs the other way for the same reason.
        for (int y = top; y < bottom; ++y) std::memcpy(row(c, y) + left - 1, row(c, y + 1) + left - 1, w);
        if (c.rgb)
            for (int y = top; y < bottom; ++y)
                std::memcpy(rgb_row(c, y) + left - 1, rgb_row(c, y + 1) + left - 1, w / sizeof(Cell) * sizeof(Rgb));
    } else {
        const size_t w = size_t(right - left + 1) * sizeof(Cell);
        for (int y = bottom; y > top; --y) std::memcpy(row(c, y) + left - 1, row(c, y - 1) + left - 1, w);
        if (c.rgb)
            for (int y = bottom; y > top; --y)
                std::memcpy(rgb_row(c, y) + left - 1, rgb_row(c, y - 1) + left - 1, w / sizeof(Cell) * sizeof(Rgb));
    }
    Cell* r = row(c, dir > 0 ? bottom : top);
    if (left == 1 && right == cols) std::fill_n(r, cols, blank(attr));  // the 80-column row: constant, so fast
    else std::fill_n(r + left - 1, size_t(right - left + 1), blank(attr));
    clear_rgb(c, left, right, dir > 0 ? bottom : top);
}

namespace {
// The cursor row, if it lies in the window: line operations act on it.
bool cursor_row(const Console& c, int& y) {
    y = c.y;
    return y >= c.top && y <= c.bottom;
}
}  // namespace

void insline(Console& c) {
    int y;
    if (!cursor_row(c, y)) return;
    scroll(c, c.left, y, c.right, c.bottom, -1, c.attr);
    c.clock_us += scroll_cost_us;
    host::spend(c, scroll_cost_us);
}

void delline(Console& c) {
    int y;
    if (!cursor_row(c, y)) return;
    // With the cursor on row 1 of a full-screen window this is a whole-screen scroll, so the
    // deleted row goes to the history if there is one.
    scroll(c, c.left, y, c.right, c.bottom, 1, c.attr);
    c.clock_us += scroll_cost_us;
    host::spend(c, scroll_cost_us);
}

namespace {
bool rect_ok(const Console& c, int left, int top, int right, int bottom) {
    return left >= 1 && top >= 1 && right <= c.width && bottom <= rows && left <= right && top <= bottom;
}
}  // namespace

// Uses screen coordinates, not the window's. The buffer must hold one Cell for each position, row
// after row; a bad rectangle leaves it untouched.
void gettext(const Console& c, int left, int top, int right, int bottom, void* buf) {
    if (!rect_ok(c, left, top, right, bottom)) return;
    auto* out = static_cast<Cell*>(buf);
    const size_t w = size_t(right - left + 1);
    for (int y = top; y <= bottom; ++y, out += w) std::memcpy(out, row(c, y) + left - 1, w * sizeof(Cell));
}

void puttext(Console& c, int left, int top, int right, int bottom, const void* buf) {
    if (!rect_ok(c, left, top, right, bottom)) return;
    const auto* in = static_cast<const Cell*>(buf);
    const size_t w = size_t(right - left + 1);
    // The whole screen put back leaves no 24-bit colour at all.
    if (left == 1 && top == 1 && right == cols && bottom == rows) c.rgb = false;
    for (int y = top; y <= bottom; ++y, in += w) {
        std::memcpy(row(c, y) + left - 1, in, w * sizeof(Cell));
        clear_rgb(c, left, right, y);
    }
}

void setcursortype(Console& c, int t) { c.cursortype = t; }

bool push_key(KeyBuf& kb, uint16_t key) {
    // When full, the new key is refused and the older ones stay.
    if (kb.count == int(kb.k.size())) return false;
    kb.k[(kb.head + kb.count) % kb.k.size()] = key;
    ++kb.count;
    return true;
}

bool pop_key(KeyBuf& kb, uint16_t& key) {
    if (kb.count == 0) return false;
    key = kb.k[kb.head];
    kb.head = (kb.head + 1) % int(kb.k.size());
    --kb.count;
    return true;
}

int getch(Console& c) {
    // Comes before the buffer, so that the second half of a key is never split from its first by a
    // later key.
    if (c.pending_scan >= 0) {
        int s = c.pending_scan;
        c.pending_scan = -1;
        return s;
    }
    uint16_t k = 0;
    while (!pop_key(c.keys, k))
        if (!host::wait_key(c)) host::quit(c, 0);
    // A key with a zero low byte takes two calls: 0x3B00 gives 0, then 0x3B. A key such as 0x1E61
    // gives 0x61 at once, and its high byte is dropped.
    if ((k & 0xFF) == 0) {
        c.pending_scan = k >> 8;
        return 0;
    }
    return k & 0xFF;
}

bool kbhit(Console& c) { return c.pending_scan >= 0 || c.keys.count > 0; }

bool poll(Console& c) {
    // The host is called before the look at the buffer, so a key it pushes during the call is
    // seen.
    host::spend(c, 0);
    return kbhit(c);
}

void delay(Console& c, unsigned ms) {
    // Widened before multiplying: 5,000,000 ms is 5,000,000,000 us, too much for 32 bits.
    c.clock_us += uint64_t(ms) * 1000;
    host::sleep_ms(c, ms);
}

// The plain forms.
int window(int left, int top, int right, int bottom) { return window(active(), left, top, right, bottom) ? 1 : 0; }
void gotoxy(int x, int y) { gotoxy(active(), x, y); }
void textcolor(int color) { textcolor(active(), color); }
void textbackground(int color) { textbackground(active(), color); }
int putch(int ch) {
    putch(active(), ch);
    return ch & 0xFF;
}
int vformat(char* buf, int cap, const char* fmt, va_list ap) {
    int n = std::vsnprintf(buf, size_t(cap), fmt, ap);
    // vsnprintf returns the length the whole text would have had, so it is cut to what was stored:
    // 300 with cap 256 gives 255. Errors stay negative; cap must be at least 1.
    return n < 0 ? n : n > cap - 1 ? cap - 1 : n;
}
int cprintf(const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    int n = vformat(buf, int(sizeof buf), fmt, ap);
    va_end(ap);
    // Output past 255 characters is lost, and a negative n prints nothing and is returned as it
    // is.
    for (int i = 0; i < n; ++i) putch(active(), uint8_t(buf[i]));
    return n;
}
void clrscr() { clrscr(active()); }
void insline() { insline(active()); }
void delline() { delline(active()); }
int gettext(int left, int top, int right, int bottom, void* buf) {
    gettext(active(), left, top, right, bottom, buf);
    // The call above returns nothing, so the same check is made again to report whether it copied.
    return rect_ok(active(), left, top, right, bottom) ? 1 : 0;
}
int puttext(int left, int top, int right, int bottom, const void* buf) {
    puttext(active(), left, top, right, bottom, buf);
    return rect_ok(active(), left, top, right, bottom) ? 1 : 0;
}
void _setcursortype(int t) { setcursortype(active(), t); }
int getch() { return getch(active()); }
void delay(unsigned ms) { delay(active(), ms); }

}  // namespace con
