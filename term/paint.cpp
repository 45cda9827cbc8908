// The renderer. Modelled on the "compare with what the terminal shows" loop
// of termbox2's tb_present and tmux's tty.c: a shadow of the cells as drawn,
// the SGR and cursor the terminal is known to have, and for every changed
// cell the cheapest way there. Differences from those:
// - the cells are code page 437 bytes; each goes out as its glyph in UTF-8,
//   so nothing from a file can reach the terminal as a control;
// - blink is drawn by us (the foreground turns to the background in the off
//   half), since many terminals ignore SGR 5; with iCE the blink bit is a
//   bright background instead, as on a VGA with blinking turned off;
// - a scroll of the whole screen is sent as a terminal scroll;
// - a console wider than the terminal shows as many columns as fit, from
//   its pan column on;
// - a terminal of 24 rows shows 24 of the 25 (the view): the bottom 24
//   while the cursor is on row 25 or row 25 was the edge written last, the
//   top 24 likewise for row 1; a line on the bottom row says for a while
//   how to get the full view, never over the cursor's row;
// - a taller terminal shows the rows the console's caller put above the
//   screen (a picture's at its prompt, the list view's), of the console's
//   width: the painted frame grows by them, and is centred as a whole;
// - bright foregrounds in 16 colours use SGR 90-97 rather than bold, which
//   some terminals draw as a heavier font instead of a brighter colour;
// - without colours, a bright foreground is bold, any background but black
//   is reverse video (the chooser's bar stays visible), and a cell whose
//   colours are the same shows as a blank, as it did in colour;
// - a cell's 24-bit colour goes out exactly to a terminal of 24-bit
//   colour, as the nearest of 256 to one of 256, and as the 16 colours the
//   file also gave (the cell's attribute) to the rest;
// - after a glyph in the terminal's last column the cursor is taken to be
//   in the pending-wrap state, and only CR, an absolute move or the next
//   glyph (drawn at the start of the row below) leave it.
#include "paint.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "cp437.h"

namespace paint {

namespace {

struct Out {
    char* p;
    int n;
    int cap;
    bool over;
};

void put(Out& o, const char* s, int len) {
    if (o.over || o.n + len > o.cap) {
        o.over = true;
        return;
    }
    std::memcpy(o.p + o.n, s, size_t(len));
    o.n += len;
}
void put(Out& o, const char* s) { put(o, s, int(std::strlen(s))); }

// A small string being built, for measuring moves before choosing one.
struct Seq {
    char s[64];  // the longest, a move and both 24-bit colours, is under 50
    int n = 0;
    void add(const char* t) {
        while (*t && n < int(sizeof s)) s[n++] = *t++;
    }
    void add(char c) {
        if (n < int(sizeof s)) s[n++] = c;
    }
    void add(const char* t, int len) {
        for (int i = 0; i < len; ++i) add(t[i]);
    }
    void num(int v) {
        char d[12];
        add(d, decimal(d, v < 0 ? 0u : unsigned(v)));
    }
    // CSI with an argument left out when it is the default 1
    void csi(int v, char final) {
        add("\x1b[");
        if (v != 1) num(v);
        add(final);
    }
};

bool same(Drawn a, Drawn b) { return a.ch == b.ch && a.pen == b.pen && a.fg == b.fg && a.bg == b.bg; }
bool same_pen(Drawn a, const Term& t) { return a.pen == t.pen && a.fg == t.pen_fg && a.bg == t.pen_bg; }

Pen colours(uint8_t attr, bool blink_off, bool ice) {
    if (ice) return attr;
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    if ((attr & 0x80) && blink_off) fg = bg;
    return Pen(bg << 4 | fg);
}

// Dark grey is bright only in name: on a mono screen it stays plain.
Pen mono_of(Pen p) {
    int fg = p & 0x0F, bg = p >> 4;
    return Pen((fg > 8 ? mono_bold : 0) | (bg != 0 ? mono_reverse : 0));
}

Drawn drawn(con::Cell c, con::Rgb rgb, bool blink_off, bool ice, Colors colors) {
    Pen p = colours(c.attr, blink_off, ice);
    if (colors == Colors::rgb || colors == Colors::c256) {
        // Blinking off, the foreground is the background, whichever it is.
        if (!ice && (c.attr & 0x80) && blink_off) rgb.fg = rgb.bg;
        return Drawn{c.ch, p, rgb.fg, rgb.bg};
    }
    if (colors != Colors::mono) return Drawn{c.ch, p};
    if ((p & 0x0F) == p >> 4) return Drawn{' ', mono_of(p)};
    return Drawn{c.ch, mono_of(p)};
}

bool row_same(const Drawn* a, const Drawn* b, int w) { return std::memcmp(a, b, sizeof(Drawn) * size_t(w)) == 0; }

void colour_part(Seq& q, Colors colors, int vga, uint32_t rgb, bool bg) {
    char t[sgr_colour_max];
    const int n = rgb ? sgr_rgb(colors, rgb & 0xFFFFFF, bg, t) : 0;
    q.add(t, n > 0 ? n : sgr_colour(colors, vga, bg, t));
}

// SGR from colours `from` (or unknown) to `to`, only the colours that
// change; fg and bg are to's 24-bit colours, from_fg and from_bg from's.
void sgr_seq(Seq& q, Colors colors, Pen from, uint32_t from_fg, uint32_t from_bg, Pen to, uint32_t to_fg,
             uint32_t to_bg) {
    bool fg = from == unknown || (from & 0x0F) != (to & 0x0F) || from_fg != to_fg;
    bool bg = from == unknown || (from & 0xF0) != (to & 0xF0) || from_bg != to_bg;
    if (!fg && !bg) return;
    if (colors == Colors::mono) {
        q.add(to & mono_bold ? "\x1b[1" : "\x1b[22");
        q.add(to & mono_reverse ? ";7m" : ";27m");
        return;
    }
    q.add("\x1b[");
    if (fg) colour_part(q, colors, to & 0x0F, to_fg, false);
    if (fg && bg) q.add(';');
    if (bg) colour_part(q, colors, (to >> 4) & 0x0F, to_bg, true);
    q.add('m');
}

void set_pen(Term& t, Out& o, Pen a, uint32_t fg = 0, uint32_t bg = 0) {
    if (t.pen == a && t.pen_fg == fg && t.pen_bg == bg) return;
    Seq q;
    sgr_seq(q, t.colors, t.pen, t.pen_fg, t.pen_bg, a, fg, bg);
    put(o, q.s, q.n);
    t.pen = a;
    t.pen_fg = fg;
    t.pen_bg = bg;
}

void cup(Seq& q, int x, int y) {
    q.add("\x1b[");
    if (y > 0 || x > 0) q.num(y + 1);
    if (x > 0) {
        q.add(';');
        q.num(x + 1);
    }
    q.add('H');
}

void vertical(Seq& q, int dy) {
    if (dy == 0) return;
    if (dy == -1) q.add("\x1bM");  // RI: never at the top margin here, so never scrolls
    else if (dy < 0) q.csi(-dy, 'A');
    else if (dy <= 3) {
        for (int i = 0; i < dy; ++i) q.add('\n');  // no output processing: a bare line feed
    } else q.csi(dy, 'B');
}

void horizontal(Seq& q, int from, int to) {
    if (to == from) return;
    if (to == 0) q.add('\r');
    else if (to > from) q.csi(to - from, 'C');
    else if (from - to <= 3) {
        for (int i = 0; i < from - to; ++i) q.add('\b');
    } else q.csi(from - to, 'D');
}

void glyph(Out& o, uint8_t ch) {
    char u[4];
    put(o, u, cp437::utf8(cp437::glyph[ch], u));
}

// Moves the terminal cursor to (x, y), 0-based terminal coordinates, the
// cheapest way known. `row` is the screen row being drawn when the target
// lies in it, so that a short run of unchanged cells in the current colour
// can be rewritten instead of jumped over.
void move(Term& t, Out& o, int x, int y, const Drawn* row) {
    if (t.cx == x && t.cy == y && !t.wrap) return;
    // Past the last column of a screen as wide as the terminal, the next
    // glyph wraps to the start of the row below by itself.
    if (row && t.wrap && x == 0 && y == t.cy + 1 && t.cols == t.w && t.cy >= 0) {
        t.cx = x;
        t.cy = y;
        t.wrap = false;
        return;
    }
    Seq best;
    cup(best, x, y);
    if (t.cx >= 0 && t.cy >= 0) {
        if (!t.wrap) {
            Seq q;
            vertical(q, y - t.cy);
            horizontal(q, t.cx, x);
            if (q.n < best.n) best = q;
        }
        Seq r;
        r.add('\r');
        vertical(r, y - t.cy);
        horizontal(r, 0, x);
        if (r.n < best.n) best = r;

        // Same row, a few columns on: the glyphs in between may be cheaper.
        if (row && !t.wrap && y == t.cy && x > t.cx && x - t.cx <= 8 && t.cx >= t.ox) {
            int len = 0;
            bool ok = true;
            for (int i = t.cx; i < x && ok; ++i) {
                Drawn c = row[i - t.ox];
                ok = same_pen(c, t);
                len += cp437::utf8_len(cp437::glyph[c.ch]);
            }
            if (ok && len < best.n) {
                for (int i = t.cx; i < x; ++i) glyph(o, uint8_t(row[i - t.ox].ch));
                t.cx = x;
                return;
            }
        }
    }
    put(o, best.s, best.n);
    t.cx = x;
    t.cy = y;
    t.wrap = false;
}

void forget_cells(Term& t) {
    std::fill_n(t.shown.data(), size_t(t.w) * size_t(t.lines), Drawn{0, unknown});
}

// "\e[0m" leaves the terminal's own default colours, which are no VGA colour.
// Autowrap is set since rows drawn end to end rely on it.
void clear(Term& t, Out& o) {
    put(o, "\x1b[0m\x1b[r\x1b[?7h\x1b[H\x1b[2J");
    t.pen = unknown;
    t.cx = 0;
    t.cy = 0;
    t.wrap = false;
    forget_cells(t);
}

void line_at(Term& t, Out& o, int y, const char* s) {
    int len = int(std::strlen(s));
    if (len > t.cols) len = t.cols;
    Seq q;
    cup(q, (t.cols - len) / 2, y);
    put(o, q.s, q.n);
    // Plain ASCII only: the caller's words never act on the terminal.
    for (int i = 0; i < len; ++i) {
        const char ch = s[i] >= 0x20 && s[i] < 0x7F ? s[i] : '?';
        put(o, &ch, 1);
    }
    t.cx = -1;  // wherever it ended, the next move is absolute
    t.cy = -1;
}

bool in_view(const Term& t, int y) {
    return y >= t.top && y < t.top + t.view && !(t.hint_row >= 0 && y == t.top + t.hint_row);
}
int term_row(const Term& t, int y) { return t.oy + y - t.top; }

void forget_row(Term& t, int y) {
    std::fill_n(t.shown.data() + size_t(y) * size_t(t.w), size_t(t.w), Drawn{0, unknown});
}

int cursor_row(const con::Console& c) { return (c.y < 1 ? 1 : c.y > con::rows ? con::rows : c.y) - 1; }
int cursor_line(const Term& t, const con::Console& c) { return cursor_row(c) + t.lift; }

// Row y of the frame, 0-based, from the pan: the rows above, then the screen's.
const con::Cell* frame_row(const Term& t, const con::Console& c, int y) {
    if (y < t.lift) return con::row(*c.above, c.above->n - t.lift + y) + t.pan;
    return con::row(c, y - t.lift + 1) + t.pan;
}

// Its 24-bit colours, where it has any: the rows above have none.
const con::Rgb* frame_rgb(const Term& t, const con::Console& c, int y) {
    if (y < t.lift || !c.rgb) return nullptr;
    return con::rgb_row(c, y - t.lift + 1) + t.pan;
}

// Rows above the screen that this terminal has room for (none of another
// width than the console's), as many as the frame's store holds.
int lift_for(const Term& t, const con::Console& c) {
    if (!c.above || c.above->n <= 0 || t.rows <= con::rows || c.above->width != c.width) return 0;
    int n = c.above->n < con::above_max ? c.above->n : con::above_max;
    const int most = shown_max / columns_shown(c.width, t.cols) - con::rows;
    if (n > most) n = most;
    return n < t.rows - con::rows ? n : t.rows - con::rows;
}

void place_frame(Term& t) {
    t.lines = con::rows + t.lift;
    t.oy = t.rows > t.lines ? (t.rows - t.lines) / 2 : 0;
    t.view = t.lift > 0 ? t.lines : t.cols >= con::cols && t.rows == con::rows - 1 ? con::rows - 1 : con::rows;
    t.top = 0;
}

// The 24 rows to show: whichever edge the cursor is on, else whichever
// edge row changed alone since the last paint; both at once is a new
// screen, shown from its top; else as before.
void choose_view(Term& t, const con::Console& c) {
    constexpr int last = con::rows - 1;
    const con::Cell *top_row = con::row(c, 1), *bottom_row = con::row(c, con::rows);
    const size_t n = size_t(c.width) * sizeof(con::Cell);
    bool first = std::memcmp(top_row, t.edges[0].data(), n) != 0;
    bool bottom = std::memcmp(bottom_row, t.edges[1].data(), n) != 0;
    std::memcpy(t.edges[0].data(), top_row, n);
    std::memcpy(t.edges[1].data(), bottom_row, n);
    if (t.view >= con::rows) return;
    int y = cursor_row(c), top = t.top;
    if (y == last) top = con::rows - t.view;
    else if (y == 0) top = 0;
    else if (bottom && !first) top = con::rows - t.view;
    else if (first) top = 0;
    if (top == t.top) return;
    t.top = top;
    forget_cells(t);  // every row the terminal shows moves: drawn over in place
    t.hint_row = -1;
}

Pen pen_of(const Term& t, uint8_t attr) {
    Pen p = colours(attr, false, false);
    return t.colors == Colors::mono ? mono_of(p) : p;
}

void draw_hint(Term& t, Out& o, int row) {
    move(t, o, t.ox, t.oy + row, nullptr);
    set_pen(t, o, pen_of(t, 0x70));
    char line[con::max_cols];
    std::memset(line, ' ', size_t(t.w));
    std::memcpy(line, hint_text, sizeof hint_text - 1);
    put(o, line, t.w);
    t.cx += t.w;
    if (t.cx >= t.cols) {
        t.cx = t.cols - 1;
        t.wrap = true;
    }
    t.hint_row = row;
}

// Where the hint should be: the bottom row of the view, or its top one
// while the cursor is on the bottom; -1 when none is due.
int hint_wanted(const Term& t, const con::Console& c) {
    if (!t.hint || t.view == con::rows) return -1;
    return cursor_line(t, c) - t.top == t.view - 1 ? 0 : t.view - 1;
}

void draw_notice(Term& t, Out& o) {
    clear(t, o);
    char need[64] = "This screen needs a terminal of 80 x 25";
    char have[64] = "this one is ";
    int n = int(std::strlen(have));
    n += decimal(have + n, unsigned(t.cols));
    std::memcpy(have + n, " x ", 3);
    n += 3;
    n += decimal(have + n, unsigned(t.rows));
    have[n] = 0;
    int y = t.rows / 2 - 1;
    if (y < 0) y = 0;
    if (t.rows >= 3 && t.notice_keys && t.notice_keys[0]) {
        line_at(t, o, y, need);
        line_at(t, o, y + 1, have);
        line_at(t, o, y + 2, t.notice_keys);
    } else if (t.rows >= 2) {
        line_at(t, o, y, need);
        line_at(t, o, y + 1, have);
    } else {
        line_at(t, o, y, "80 x 25 needed");
    }
    put(o, "\x1b[?25l");
    t.cursor_on = 0;
}

// The shift k (rows up) that would leave most rows already right, and how
// many rows it saves over drawing without it.
int best_scroll(const Term& t, const Shown& eff, int& gain) {
    const int C = t.w;
    const int lo = t.top, hi = t.top + t.view;
    std::array<bool, lines_max> now{};
    for (int y = lo; y < hi; ++y) now[y] = row_same(&eff[y * C], &t.shown[y * C], C);
    int best = 0;
    gain = 0;
    for (int k = 1; k < t.view; ++k) {
        int g = 0;
        for (int y = lo; y < hi; ++y) {
            bool then = y + k < hi && row_same(&eff[y * C], &t.shown[(y + k) * C], C);
            g += int(then) - int(now[y]);
        }
        if (g > gain) {
            gain = g;
            best = k;
        }
    }
    return best;
}

void scroll_up(Term& t, Out& o, int k) {
    bool whole = t.oy == 0 && t.rows == t.view;
    Seq q;
    // The rows scrolled in take the current background across the whole
    // terminal width; around the screen that must stay the terminal's own.
    bool margins = t.cols > t.w || !whole;
    if (margins) {
        q.add("\x1b[49m");
        t.pen = unknown;
    }
    if (!whole) {
        q.add("\x1b[");
        q.num(t.oy + 1);
        q.add(';');
        q.num(t.oy + t.view);
        q.add('r');
    }
    cup(q, 0, t.oy + t.view - 1);
    if (k <= 3) {
        for (int i = 0; i < k; ++i) q.add('\n');
    } else {
        q.csi(k, 'S');
    }
    if (!whole) q.add("\x1b[r");  // resetting the margins homes the cursor
    put(o, q.s, q.n);
    t.cx = 0;
    t.cy = whole ? t.oy + t.view - 1 : 0;
    t.wrap = false;

    const int C = t.w;
    const int lo = t.top, hi = t.top + t.view;
    std::memmove(&t.shown[lo * C], &t.shown[(lo + k) * C], sizeof(Drawn) * C * (t.view - k));
    for (int y = hi - k; y < hi; ++y) forget_row(t, y);
}

void draw_row(Term& t, Out& o, const Shown& eff, int y) {
    if (!in_view(t, y)) return;
    const Drawn* row = &eff[y * t.w];
    for (int x = 0; x < t.w; ++x) {
        int i = y * t.w + x;
        if (same(eff[i], t.shown[i])) continue;
        move(t, o, t.ox + x, term_row(t, y), row);
        set_pen(t, o, eff[i].pen, eff[i].fg, eff[i].bg);
        glyph(o, uint8_t(eff[i].ch));
        t.shown[i] = eff[i];
        if (++t.cx >= t.cols) {
            t.cx = t.cols - 1;
            t.wrap = true;
        }
    }
}

// A changed row whose first change is in the colour the terminal already
// has: drawn first, it saves a colour change. A highlight bar moving over
// a list costs one colour change instead of two this way.
int first_row(const Term& t, const Shown& eff) {
    for (int y = 0; y < t.lines; ++y)
        for (int x = 0; x < t.w && in_view(t, y); ++x) {
            int i = y * t.w + x;
            if (same(eff[i], t.shown[i])) continue;
            if (same_pen(eff[i], t)) return y;
            break;
        }
    return -1;
}

// The console's columns in view: as many as the terminal has, from its pan
// on. A new view width moves the view in the terminal: cleared and drawn
// afresh; a new pan draws every cell again.
void choose_columns(Term& t, const con::Console& c, Out& o) {
    const int w = columns_shown(c.width, t.cols);
    const int pan = c.pan < 0 ? 0 : c.pan > c.width - w ? c.width - w : c.pan;
    if (w != t.w) {
        t.w = w;
        t.ox = t.cols > w ? (t.cols - w) / 2 : 0;
        clear(t, o);
        t.hint_row = -1;
    } else if (pan != t.pan) {
        forget_cells(t);
    }
    t.pan = pan;
}

void place_cursor(Term& t, Out& o, const con::Console& c) {
    const int x = (c.x < 1 ? 1 : c.x > c.width ? c.width : c.x) - t.pan;
    if (c.cursortype != 0 && in_view(t, cursor_line(t, c)) && x >= 1 && x <= t.w) {
        move(t, o, t.ox + x - 1, term_row(t, cursor_line(t, c)), nullptr);
        if (t.cursor_on != 1) put(o, "\x1b[?25h");
        t.cursor_on = 1;
    } else {
        if (t.cursor_on != 0) put(o, "\x1b[?25l");
        t.cursor_on = 0;
    }
}

}  // namespace

int decimal(char* s, unsigned v) {
    char t[10];
    int n = 0;
    do {
        t[n++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0);
    for (int i = 0; i < n; ++i) s[i] = t[n - 1 - i];
    return n;
}

int sgr_colour(Colors colors, int vga, bool bg, char* p) {
    int n = 0;
    auto add = [&](const char* t) {
        while (*t) p[n++] = *t++;
    };
    switch (colors) {
    case Colors::rgb: {
        const uint32_t rgb = cp437::vga_rgb[vga];
        add(bg ? "48;2;" : "38;2;");
        n += decimal(p + n, rgb >> 16);
        p[n++] = ';';
        n += decimal(p + n, (rgb >> 8) & 0xFF);
        p[n++] = ';';
        n += decimal(p + n, rgb & 0xFF);
        break;
    }
    case Colors::c256:
        add(bg ? "48;5;" : "38;5;");
        n += decimal(p + n, cp437::xterm256[vga]);
        break;
    case Colors::c16:  // 90-97 and 100-107: the bright ones, not bold
        n += decimal(p, unsigned((bg ? (vga < 8 ? 40 : 100) : (vga < 8 ? 30 : 90)) + cp437::ansi_of_vga[vga & 7]));
        break;
    case Colors::mono:  // bold for bright (dark grey is bright only in name), reverse for a background
        add(bg ? (vga != 0 ? "7" : "27") : (vga > 8 ? "1" : "22"));
        break;
    }
    return n;
}

bool truecolor(const char* colorterm) {
    return colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
}

void init(Term& t, Colors colors, int cols, int rows) {
    std::construct_at(&t);  // in place: a Term holds two screens' worth of cells, too much for a stack
    t.colors = colors;
    resize(t, cols, rows);
}

void resize(Term& t, int cols, int rows) {
    t.cols = cols < 1 ? 1 : cols > 9999 ? 9999 : cols;
    t.rows = rows < 1 ? 1 : rows > 9999 ? 9999 : rows;
    t.ox = t.cols > t.w ? (t.cols - t.w) / 2 : 0;
    t.lift = 0;
    place_frame(t);
    t.notice = false;
    invalidate(t);
}

void invalidate(Term& t) {
    t.full = true;
    t.hint_row = -1;
    t.cx = t.cy = -1;
    t.wrap = false;
    t.pen = unknown;
    t.cursor_on = -1;
    forget_cells(t);
}

bool fits(const Term& t) { return t.cols >= con::cols && t.rows >= t.view; }

bool has_blink(const con::Console& c) {
    if (c.ice) return false;
    for (int i = 0; i < c.width * con::rows; ++i)  // the rows in any order
        if (c.ring[size_t(i)].attr & 0x80) return true;
    return false;
}

int sgr_rgb(Colors colors, uint32_t rgb, bool bg, char* p) {
    int n = 0;
    auto add = [&](const char* t) {
        while (*t) p[n++] = *t++;
    };
    if (colors == Colors::rgb) {
        add(bg ? "48;2;" : "38;2;");
        n += decimal(p + n, rgb >> 16 & 0xFF);
        p[n++] = ';';
        n += decimal(p + n, rgb >> 8 & 0xFF);
        p[n++] = ';';
        n += decimal(p + n, rgb & 0xFF);
    } else if (colors == Colors::c256) {
        add(bg ? "48;5;" : "38;5;");
        n += decimal(p + n, cp437::nearest256(rgb));
    }
    return n;
}

int sgr(Colors colors, uint8_t a, char* out, bool ice) {
    Seq q;
    Pen p = colours(a, false, ice);
    sgr_seq(q, colors, unknown, 0, 0, colors == Colors::mono ? mono_of(p) : p, 0, 0);
    std::memcpy(out, q.s, size_t(q.n));
    return q.n;
}

int paint(Term& t, const con::Console& c, char* buf, int cap) {
    Out o{buf, 0, cap, false};
    if (!fits(t)) {
        if (!t.notice) draw_notice(t, o);
        t.notice = true;
        t.full = true;
    } else {
        // Rows above come and go with a prompt: the frame moves, all of it drawn again.
        if (int lift = lift_for(t, c); lift != t.lift) {
            t.lift = lift;
            place_frame(t);
            t.full = true;
        }
        if (t.full) {
            clear(t, o);
            t.full = false;
            t.notice = false;
            t.hint_row = -1;
        }
        choose_columns(t, c, o);
        choose_view(t, c);
        int hint = hint_wanted(t, c);
        if (t.hint_row >= 0 && t.hint_row != hint) {  // the row under it comes back
            forget_row(t, t.top + t.hint_row);
            t.hint_row = -1;
        }
        Shown& eff = t.eff;
        for (int y = 0; y < t.lines; ++y) {
            const con::Cell* r = frame_row(t, c, y);
            const con::Rgb* rr = frame_rgb(t, c, y);
            Drawn* to = eff.data() + y * t.w;
            for (int x = 0; x < t.w; ++x) to[x] = drawn(r[x], rr ? rr[x] : con::Rgb{}, t.blink_off, c.ice, t.colors);
        }

        // A terminal scroll would carry the hint along with the rows.
        int gain = 0;
        int k = t.hint_row < 0 ? best_scroll(t, eff, gain) : 0;
        if (k > 0 && gain >= 2) scroll_up(t, o, k);

        int first = first_row(t, eff);
        if (first >= 0) draw_row(t, o, eff, first);
        for (int y = 0; y < t.lines; ++y)
            if (y != first) draw_row(t, o, eff, y);
        if (hint >= 0 && t.hint_row < 0) draw_hint(t, o, hint);
        place_cursor(t, o, c);
    }
    if (o.over) {
        invalidate(t);
        return 0;
    }
    return o.n;
}

}  // namespace paint
