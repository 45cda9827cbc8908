/*
 * Clears the terminal, then draws one picture in the form the target can take. Without pixel
 * support or a known cell size, chafa turns the source straight into symbols. Otherwise the
 * picture is fitted and resampled into a static canvas, which is either deflated and sent as
 * base64 kitty chunks, or padded to whole cells in place and printed by chafa as sixel. The canvas
 * and the kitty stream are shared by all calls, so only one picture can be in the making at a
 * time.
 */
#include "image_out.h"

#include <chafa.h>
#include <zlib.h>

#include <cstring>

#include "scale.h"

namespace image_out {

namespace {

constexpr char clear[] = "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";

// Takes row and column from 0 and sends them from 1: cup(out, 0, 0) gives "1;1H".
void cup(pixels::Sink& out, int row, int col) {
    char s[32];
    int n = 0;
    s[n++] = '\x1b';
    s[n++] = '[';
    n += pixels::dec(s + n, row + 1);
    s[n++] = ';';
    n += pixels::dec(s + n, col + 1);
    s[n++] = 'H';
    pixels::put(out, s, n);
}

// The picture at its size on screen, with room for the part of a cell it
// is moved by to be centred (sixel starts on a cell's corner).
struct Canvas {
    alignas(16) uint8_t rgba[(size_t(max_shown) + 4096 * 64) * 4];
};
// About 34 MB, hence static and not on a stack.
Canvas canvas;

// kitty: RGBA rows deflated (o=z), in base64 chunks of 4,096 characters.
struct Kitty {
    z_stream z{};
    bool ready = false;
    unsigned char zout[3072 * 4];
    // A multiple of three, so a full buffer encodes to exactly 4,096 characters and "=" padding
    // can occur only in the last chunk.
    unsigned char raw[3072];
    int n = 0;
    bool first = true;
};
Kitty kitty;

constexpr char b64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Encodes and sends what is in raw, then empties it. Only the first chunk carries the full header;
// the later ones carry just m, which is 1 while more follow and 0 on the last. A single leftover
// byte 0xFF becomes "/w==".
void chunk(pixels::Sink& out, const char* head, int head_n, bool more) {
    char enc[4096 + 4];
    int e = 0;
    const int n = kitty.n;
    for (int i = 0; i < n; i += 3) {
        const uint32_t v = uint32_t(kitty.raw[i]) << 16 | (i + 1 < n ? uint32_t(kitty.raw[i + 1]) << 8 : 0) |
                           (i + 2 < n ? uint32_t(kitty.raw[i + 2]) : 0);
        enc[e++] = b64[v >> 18];
        enc[e++] = b64[(v >> 12) & 63];
        enc[e++] = i + 1 < n ? b64[(v >> 6) & 63] : '=';
        enc[e++] = i + 2 < n ? b64[v & 63] : '=';
    }
    if (kitty.first) {
        pixels::put(out, head, head_n);
        pixels::put(out, more ? ",m=1;" : ";");
    } else {
        pixels::put(out, more ? "\x1b_Gm=1,q=2;" : "\x1b_Gm=0,q=2;");
    }
    pixels::put(out, enc, e);
    pixels::put(out, "\x1b\\");
    kitty.first = false;
    kitty.n = 0;
}

void add(pixels::Sink& out, const char* head, int head_n, const unsigned char* p, size_t len) {
    while (len > 0) {
        // A full buffer is held until another byte arrives, since only then is it known not to be
        // the last. With exactly 3,072 bytes nothing is sent here, and send_kitty's closing call
        // sends them as the only chunk.
        if (kitty.n == int(sizeof kitty.raw)) chunk(out, head, head_n, true);
        const size_t k = sizeof kitty.raw - size_t(kitty.n) < len ? sizeof kitty.raw - size_t(kitty.n) : len;
        std::memcpy(kitty.raw + kitty.n, p, k);
        kitty.n += int(k);
        p += k;
        len -= k;
    }
}

// Feeds one run of input and passes on whatever zlib gives out. A completely filled zout may mean
// more is waiting, so the loop goes round again; with Z_FINISH it goes on until the stream's end
// is reported.
bool deflate_rows(pixels::Sink& out, const char* head, int head_n, const uint8_t* p, size_t n, int flush) {
    z_stream& z = kitty.z;
    z.next_in = const_cast<unsigned char*>(p);
    z.avail_in = uInt(n);
    do {
        z.next_out = kitty.zout;
        z.avail_out = sizeof kitty.zout;
        const int r = deflate(&z, flush);
        // Z_BUF_ERROR is let through: it only means a further round had nothing left to do, as
        // when the output had just fitted zout.
        if (r == Z_STREAM_ERROR) return false;
        add(out, head, head_n, kitty.zout, sizeof kitty.zout - z.avail_out);
        if (flush == Z_FINISH && r == Z_STREAM_END) return true;
    } while (z.avail_out == 0 || (flush == Z_FINISH));
    return true;
}

bool send_kitty(const images::Size& s, int col, int row, int px, int py, pixels::Sink& out) {
    if (!kitty.ready) {
        // Speed over size: the terminal is local more often than not.
        if (deflateInit(&kitty.z, 1) != Z_OK) return false;
        kitty.ready = true;
    } else if (deflateReset(&kitty.z) != Z_OK) {
        return false;
    }
    // The image is placed at the cursor's cell, so the move has to come before the first chunk; X
    // and Y then shift it within that cell.
    cup(out, row, col);
    char head[160];
    int h = 0;
    const char* keys[] = {"\x1b_Ga=T,f=32,o=z,q=2,C=1,i=", ",s=", ",v=", ",X=", ",Y="};
    const int vals[] = {int(kitty_id), int(s.w), int(s.h), px, py};
    for (int k = 0; k < 5; ++k) {
        const size_t kl = std::strlen(keys[k]);
        std::memcpy(head + h, keys[k], kl);
        h += int(kl);
        h += pixels::dec(head + h, vals[k]);
    }
    // A picture broken off by an error may have left bytes in raw, which must not lead the next
    // one.
    kitty.n = 0;
    kitty.first = true;
    const size_t row_bytes = size_t(s.w) * 4;
    for (uint32_t y = 0; y < s.h; ++y)
        if (!deflate_rows(out, head, h, canvas.rgba + y * row_bytes, row_bytes, Z_NO_FLUSH)) return false;
    if (!deflate_rows(out, head, h, nullptr, 0, Z_FINISH)) return false;
    chunk(out, head, h, false);
    return !out.failed;
}

void put_gstring(pixels::Sink& out, GString* g) {
    if (g) pixels::put(out, g->str, int(g->len));
}

ChafaCanvasMode canvas_mode(paint::Colors c) {
    switch (c) {
    case paint::Colors::rgb: return CHAFA_CANVAS_MODE_TRUECOLOR;
    case paint::Colors::c256: return CHAFA_CANVAS_MODE_INDEXED_240;  // the 16 of the theme left alone
    case paint::Colors::c16: return CHAFA_CANVAS_MODE_INDEXED_16;
    case paint::Colors::mono: return CHAFA_CANVAS_MODE_FGBG_BGFG;
    }
    return CHAFA_CANVAS_MODE_INDEXED_16;
}

// chafa draws on one thread: the host's signal mask then covers it all.
ChafaCanvas* make_canvas(int w, int h, ChafaPixelMode pm, ChafaCanvasMode cm, int cell_w, int cell_h) {
    static bool once = false;
    if (!once) {
        chafa_set_n_threads(1);
        once = true;
    }
    ChafaCanvasConfig* cfg = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(cfg, w, h);
    chafa_canvas_config_set_canvas_mode(cfg, cm);
    chafa_canvas_config_set_pixel_mode(cfg, pm);
    // With the cell size unknown, chafa keeps its own default.
    if (cell_w > 0 && cell_h > 0) chafa_canvas_config_set_cell_geometry(cfg, cell_w, cell_h);
    ChafaSymbolMap* map = nullptr;
    if (pm == CHAFA_PIXEL_MODE_SYMBOLS) {
        // Block and box-drawing glyphs, which every terminal font has, one cell wide.
        map = chafa_symbol_map_new();
        chafa_symbol_map_add_by_tags(map, ChafaSymbolTags(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_BORDER |
                                                          CHAFA_SYMBOL_TAG_SPACE));
        chafa_symbol_map_remove_by_tags(map, ChafaSymbolTags(CHAFA_SYMBOL_TAG_WIDE | CHAFA_SYMBOL_TAG_INVERTED));
        chafa_canvas_config_set_symbol_map(cfg, map);
    }
    ChafaCanvas* canvas = chafa_canvas_new(cfg);
    // The canvas has its own copy of the configuration, and the configuration its own copy of the
    // map, so both can go now. The caller releases the canvas.
    chafa_canvas_config_unref(cfg);
    if (map) chafa_symbol_map_unref(map);
    return canvas;
}

// Uses chafa's fallback sequences, not ones picked from the environment. The database is chafa's
// shared default and is not released; the returned string is the caller's to free.
GString* print(ChafaCanvas* cv) {
    ChafaTermDb* db = chafa_term_db_get_default();
    ChafaTermInfo* ti = chafa_term_db_get_fallback_info(db);
    GString* s = chafa_canvas_print(cv, ti);
    chafa_term_info_unref(ti);
    return s;
}

bool send_sixel(const images::Size& s, int col, int row, int px, int py, const Target& t, pixels::Sink& out) {
    // Whole cells, the picture moved into them by the part of a cell that
    // centres it; the rest transparent.
    // chafa's sixel is a whole number of six-pixel bands, the canvas's
    // height rounded down: what it is given is that high, so that nothing
    // is scaled on the way.
    const int cw = (px + int(s.w) + t.cell_w - 1) / t.cell_w;
    // Rounded up to whole cells, then raised until the six-pixel bands cover the picture. With
    // 16-pixel cells and py + s.h = 32, two cells give only 30 usable rows, so ch becomes 3 and H
    // 48.
    int ch = (py + int(s.h) + t.cell_h - 1) / t.cell_h;
    while (ch * t.cell_h / 6 * 6 < py + int(s.h)) ++ch;
    const size_t W = size_t(cw) * size_t(t.cell_w), H = size_t(ch * t.cell_h / 6 * 6);
    // The padding makes the picture larger than what show limited, so the room is checked before
    // anything is moved.
    if (W * H * 4 > sizeof canvas.rgba) return false;
    // The picture was drawn at the canvas's start: moved into place from the last row up.
    for (size_t y = s.h; y-- > 0;) {
        // A row's new place is never before its old one, because W is at least s.w. Going upwards,
        // neither the move nor the clearing of the margins touches a row still to be read; memmove
        // is needed as a row may overlap itself.
        uint8_t* to = canvas.rgba + ((y + size_t(py)) * W + size_t(px)) * 4;
        std::memmove(to, canvas.rgba + y * s.w * 4, size_t(s.w) * 4);
        std::memset(to - size_t(px) * 4, 0, size_t(px) * 4);
        std::memset(to + size_t(s.w) * 4, 0, (W - size_t(px) - s.w) * 4);
    }
    // Only after the loop, as these top rows held picture data until then.
    std::memset(canvas.rgba, 0, size_t(py) * W * 4);
    std::memset(canvas.rgba + (size_t(py) + s.h) * W * 4, 0, (H - size_t(py) - s.h) * W * 4);
    ChafaCanvas* cv = make_canvas(cw, ch, CHAFA_PIXEL_MODE_SIXELS, CHAFA_CANVAS_MODE_TRUECOLOR, t.cell_w, t.cell_h);
    chafa_canvas_draw_all_pixels(cv, CHAFA_PIXEL_RGBA8_UNASSOCIATED, canvas.rgba, int(W), int(H), int(W * 4));
    GString* g = print(cv);
    cup(out, row, col);
    put_gstring(out, g);
    if (g) g_string_free(g, TRUE);
    chafa_canvas_unref(cv);
    return !out.failed;
}

bool send_symbols(const con::Graphics& g, const Target& t, pixels::Sink& out) {
    gint w = t.cols, h = t.rows;
    // An unknown cell is taken as twice as high as wide. A square picture on 80 by 25 cells then
    // becomes 50 by 25 and starts at column 15, counted from 0.
    const float ratio = t.cell_w > 0 && t.cell_h > 0 ? float(t.cell_w) / float(t.cell_h) : 0.5f;
    chafa_calc_canvas_geometry(int(g.w), int(g.h), &w, &h, ratio, TRUE, FALSE);
    if (w < 1 || h < 1) return true;
    ChafaCanvas* cv = make_canvas(w, h, CHAFA_PIXEL_MODE_SYMBOLS, canvas_mode(t.colors), t.cell_w, t.cell_h);
    chafa_canvas_draw_all_pixels(cv, CHAFA_PIXEL_RGBA8_UNASSOCIATED, g.rgba, int(g.w), int(g.h), int(g.w * 4));
    GString* s = print(cv);
    chafa_canvas_unref(cv);
    if (!s) return true;
    // Row by row, each placed: in raw mode a line feed does not return the carriage.
    const int x0 = (t.cols - w) / 2, y0 = (t.rows - h) / 2;
    const char* p = s->str;
    const char* end = s->str + s->len;
    for (int row = 0; row < h && p < end; ++row) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* stop = nl ? nl : end;
        cup(out, y0 + row, x0);
        pixels::put(out, p, int(stop - p));
        p = nl ? nl + 1 : end;
    }
    pixels::put(out, "\x1b[0m");
    g_string_free(s, TRUE);
    return !out.failed;
}

}  // namespace

bool show(const con::Graphics& g, const Target& t, pixels::Sink& out) {
    if (t.mode == pixels::Mode::kitty) pixels::put(out, "\x1b_Ga=d,d=A,q=2\x1b\\");
    pixels::put(out, clear);
    if (!g.rgba || !g.w || !g.h) return !out.failed;
    const bool px = t.mode != pixels::Mode::off && t.cell_w > 0 && t.cell_h > 0;
    if (!px) return send_symbols(g, t, out);

    uint32_t bw = uint32_t(t.cols * t.cell_w), bh = uint32_t(t.rows * t.cell_h);
    images::Size s = images::fit(g.w, g.h, bw, bh);
    // Shrinks the box, not the picture, so that fit works out the size afresh each time. A picture
    // filling 5120 by 2880 is over the limit; one round makes the box 3840 by 2160, exactly
    // max_shown, and the loop ends.
    for (int k = 0; k < 32 && (uint64_t(s.w) * s.h > max_shown || s.w > 16384); ++k) {
        bw = bw * 3 / 4;
        bh = bh * 3 / 4;
        s = images::fit(g.w, g.h, bw, bh);
    }
    // Nothing drawable is not a failure: the screen stays cleared.
    if (!s.w || !s.h || uint64_t(s.w) * s.h > max_shown) return !out.failed;
    images::resample(g.rgba, g.w, g.h, canvas.rgba, s.w, s.h, s.w * 4);
    // Centred in the whole window even if the box was shrunk. The margin splits into whole cells
    // and a rest: 83 pixels with 10-pixel cells is column 8, offset 3.
    const int left = (t.cols * t.cell_w - int(s.w)) / 2, top = (t.rows * t.cell_h - int(s.h)) / 2;
    const int col = left / t.cell_w, row = top / t.cell_h;
    const int px_off = left % t.cell_w, py_off = top % t.cell_h;
    if (t.mode == pixels::Mode::kitty) return send_kitty(s, col, row, px_off, py_off, out);
    return send_sixel(s, col, row, px_off, py_off, t, out);
}

const char* hide_text(pixels::Mode mode) {
    // The number is kitty_id in decimal, and the two must change together. Unlike show, this
    // deletes that one image only, and it does not turn the cursor back on.
    if (mode == pixels::Mode::kitty) return "\x1b_Ga=d,d=I,i=2147483392,q=2\x1b\\\x1b[0m\x1b[H\x1b[2J";
    return "\x1b[0m\x1b[H\x1b[2J";
}

}  // namespace image_out
