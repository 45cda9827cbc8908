// What both pixel encoders share: the fit of the picture, the looks of the
// cells, the rectangles that changed, and the glyphs drawn a pixel row at a
// time. The VGA drew text 9 pixels wide, the ninth column blank except for
// the line-drawing range 0xC0-0xDF, where it repeats the eighth.
#include "pixels.h"

#include <cstring>

#include "cp437.h"

namespace pixels {

namespace {

bool repeats_eighth(uint8_t ch) { return ch >= 0xC0 && ch <= 0xDF; }

int scale_for(int cells, int dot, int font_h, int w, int h) {
    if (w > max_px) w = max_px;
    int s = 0;
    while (s < max_scale && cells * dot * (s + 1) <= w && con::rows * font_h * (s + 1) <= h) ++s;
    return s;
}

}  // namespace

bool fit(Geometry& g, int cols, int rows, int cell_w, int cell_h, int font_h, int width) {
    if (cell_w <= 0 || cell_h <= 0 || cols <= 0 || rows <= 0 || font_h <= 0) return false;
    if (cols > 0xFFFF || rows > 0xFFFF || cell_w > 0x7FFF || cell_h > 0x7FFF) return false;  // no overflow
    width = con::clamp_width(width);
    const int w = cols * cell_w, h = rows * cell_h;
    int s9 = scale_for(width, 9, font_h, w, h), s8 = scale_for(width, 8, font_h, w, h);
    int shown = width;
    if (s9 == 0 && s8 == 0) {
        // Too wide to draw whole: at scale 1, as many columns as fit.
        s9 = scale_for(con::cols, 9, font_h, w, h) > 0 ? 1 : 0;
        s8 = scale_for(con::cols, 8, font_h, w, h) > 0 ? 1 : 0;
        if (s9 == 0 && s8 == 0) return false;
        shown = (w < max_px ? w : max_px) / (s9 ? 9 : 8);
    }
    g.dot = s9 >= s8 ? 9 : 8;
    g.scale = s9 >= s8 ? s9 : s8;
    g.cell_w = cell_w;
    g.cell_h = cell_h;
    g.cols = shown;
    g.width = width;
    g.term_cols = cols;
    g.term_rows = rows;
    // Centred, on a cell edge: sixel can start nowhere else.
    g.ox = (w - shown * g.dot * g.scale) / 2 / cell_w;
    g.oy = (h - con::rows * font_h * g.scale) / 2 / cell_h;
    return true;
}

void put(Sink& s, const char* p, int n) {
    while (n > 0 && !s.failed) {
        if (s.n == s.cap) {
            if (!s.flush || !s.flush(s.ctx, s.buf, s.n)) {
                s.failed = true;
                return;
            }
            s.n = 0;
        }
        int k = s.cap - s.n < n ? s.cap - s.n : n;
        std::memcpy(s.buf + s.n, p, size_t(k));
        s.n += k;
        p += k;
        n -= k;
    }
}

void put(Sink& s, const char* text) { put(s, text, int(std::strlen(text))); }

bool drain(Sink& s) {
    if (s.failed) return false;
    if (s.n > 0 && s.flush) {
        if (!s.flush(s.ctx, s.buf, s.n)) s.failed = true;
        s.n = 0;
    }
    return !s.failed;
}

int dec(char* out, int v) {
    char t[12];
    int n = 0;
    if (v < 0) v = 0;
    do {
        t[n++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0 && n < 11);
    for (int i = 0; i < n; ++i) out[i] = t[n - 1 - i];
    return n;
}

Look look(con::Cell cell, con::Rgb rgb, bool ice, bool blink_off) {
    const uint32_t bg = rgb.bg ? rgb.bg : ice ? uint32_t(cell.attr >> 4) : uint32_t(cell.attr >> 4) & 7;
    uint32_t fg = rgb.fg ? rgb.fg : cell.attr & 0x0Fu;
    if (!ice && (cell.attr & 0x80) && blink_off) fg = bg;
    return Look(cell.ch) | Look(fg) << 8 | Look(bg) << 33;
}

void init(State& s, Mode mode, const Font& font, const Geometry& g) {
    const Font f = font;  // may be s's own
    const Geometry at = g;
    s = State{};
    s.mode = mode;
    s.font = f;
    s.g = at;
}

void invalidate(State& s) {
    s.full = true;
    s.shown.fill(unknown);
}

Changes take_changes(State& s, const con::Console& c, bool blink_off) {
    Changes ch;
    int changed = 0;
    // Of a wider console, the columns drawn from its pan on.
    const int cols = s.g.cols < c.width ? s.g.cols : c.width;
    const int pan = c.pan < 0 ? 0 : c.pan > c.width - cols ? c.width - cols : c.pan;
    if (pan != s.pan) s.full = true;
    s.pan = pan;
    for (int y = 0; y < con::rows; ++y) {
        int first = -1, last = -1;
        const con::Cell* line = con::row(c, y + 1) + pan;
        const con::Rgb* rgb = c.rgb ? con::rgb_row(c, y + 1) + pan : nullptr;
        for (int x = 0; x < s.g.cols; ++x) {
            const int i = y * s.g.cols + x;
            // Columns past a console narrower than the fit: blank.
            const Look l = x < cols ? look(line[x], rgb ? rgb[x] : con::Rgb{}, c.ice, blink_off)
                                    : look(con::Cell{' ', 0}, con::Rgb{}, c.ice, blink_off);
            if (l == s.shown[size_t(i)] && !s.full) continue;
            s.shown[size_t(i)] = l;
            if (first < 0) first = x;
            last = x;
            ++changed;
        }
        if (first < 0 || ch.n < 0) continue;
        Rect r{first, y, last + 1, y + 1};
        // Rows changed over the same columns go as one rectangle.
        if (ch.n > 0) {
            Rect& p = ch.r[size_t(ch.n - 1)];
            if (p.y1 == y && p.x0 == r.x0 && p.x1 == r.x1) {
                p.y1 = y + 1;
                continue;
            }
        }
        if (ch.n == max_rects) ch.n = -1;
        else ch.r[size_t(ch.n++)] = r;
    }
    // Most of the screen: one picture of it all costs less than its pieces.
    if (s.full || changed * 3 > s.g.cols * con::rows * 2) ch.n = -1;
    s.full = false;
    return ch;
}

namespace {
uint8_t index_of(uint32_t colour) {
    return uint8_t(colour & con::rgb_set ? sixel_register(colour) : colour & 0x0F);
}
uint32_t rgb_of(uint32_t colour) { return colour & con::rgb_set ? colour & 0xFF'FFFF : cp437::vga_rgb[colour & 0x0F]; }
}  // namespace

void draw_line(const State& s, int x0, int x1, int cy, int gy, uint8_t* out) {
    const int dot = s.g.dot;
    const uint8_t* rows = s.font.rows;
    const int h = s.font.height;
    for (int x = x0; x < x1; ++x, out += dot) {
        const Look l = s.shown[size_t(cy * s.g.cols + x)];
        const uint8_t ch = uint8_t(l & 0xFF), fg = index_of(look_fg(l)), bg = index_of(look_bg(l));
        const uint8_t bits = rows ? rows[ch * h + gy] : 0;
        for (int b = 0; b < 8; ++b) out[b] = (bits >> (7 - b)) & 1 ? fg : bg;
        if (dot == 9) out[8] = repeats_eighth(ch) && (bits & 1) ? fg : bg;
    }
}

void draw_line_rgb(const State& s, int x0, int x1, int cy, int gy, uint8_t* out) {
    const int dot = s.g.dot;
    const uint8_t* rows = s.font.rows;
    const int h = s.font.height;
    for (int x = x0; x < x1; ++x) {
        const Look l = s.shown[size_t(cy * s.g.cols + x)];
        const uint8_t ch = uint8_t(l & 0xFF);
        const uint32_t fg = rgb_of(look_fg(l)), bg = rgb_of(look_bg(l));
        const uint8_t bits = rows ? rows[ch * h + gy] : 0;
        for (int b = 0; b < dot; ++b, out += 3) {
            const bool on = b < 8 ? (bits >> (7 - b)) & 1 : repeats_eighth(ch) && (bits & 1);
            const uint32_t v = on ? fg : bg;
            out[0] = uint8_t(v >> 16);
            out[1] = uint8_t(v >> 8);
            out[2] = uint8_t(v);
        }
    }
}

bool encode(State& s, const con::Console& c, bool blink_off, Sink& out) {
    if (s.mode == Mode::off || !s.font.rows) return true;
    if (c.width != s.g.width && s.g.term_cols > 0) {
        // Another width: fitted again to the same terminal.
        Geometry g;
        if (fit(g, s.g.term_cols, s.g.term_rows, s.g.cell_w, s.g.cell_h, s.font.height, c.width)) {
            const Geometry& o = s.g;
            const bool moved = g.dot != o.dot || g.scale != o.scale || g.ox != o.ox || g.oy != o.oy || g.cols != o.cols;
            s.g = g;
            invalidate(s);
            // Kitty's whole screen deletes every image first; sixel's would
            // leave the edges of a larger picture standing.
            if (moved && s.mode == Mode::sixel) put(out, "\x1b[H\x1b[2J");
        }
    }
    Changes ch = take_changes(s, c, blink_off);
    bool ok = s.mode == Mode::kitty ? detail::encode_kitty(s, ch, out) : detail::encode_sixel(s, ch, out);
    if (!ok || out.failed) {
        invalidate(s);
        return false;
    }
    return true;
}

const char* leave_text(Mode mode) {
    switch (mode) {
    // The string terminator first: a frame cut short may have left a
    // command open.
    case Mode::kitty: return "\x1b\\\x1b_Ga=d,d=A,q=2\x1b\\";
    case Mode::sixel: return "\x1b\\\x1b[?8452l\x1b[H\x1b[2J";
    case Mode::off: break;
    }
    return "";
}

}  // namespace pixels
