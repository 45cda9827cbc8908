// Sixel: each changed rectangle, widened to start on a terminal cell (a
// sixel image starts at the cursor's cell, nowhere else), goes out as one
// image in the 16 VGA colours, registers in percent (pixels::percent), and
// 24-bit colours in the registers of pixels::sixel_register.
// Every pixel is painted in its colour, so what lay beneath never shows.
// A band of six pixel rows goes colour by colour, each a run-length coded
// line ended by "$"; the band ends with "-". After a long run of images
// the whole screen is sent again as one.
#include <algorithm>
#include <cstring>

#include "cp437.h"
#include "pixels.h"

namespace pixels::detail {

namespace {

constexpr int max_w = max_px;
// Images over the last whole screen before it is sent again. xterm keeps
// each image as an object of its own (300 and more were seen to stay), so
// this only bounds what a terminal holds for a long session.
constexpr int max_partial = 250;

// A band's pixel rows (up to six), unscaled horizontally then widened.
uint8_t band_px[6][max_w];
// The six bits of each column for each colour register.
uint8_t bits[sixel_registers][max_w];

// A register's colour in percent.
void register_rgb(int c, int& r, int& g, int& b) {
    if (c < 16) {
        const uint32_t rgb = cp437::vga_rgb[size_t(c)];
        r = percent(int(rgb >> 16));
        g = percent(int((rgb >> 8) & 0xFF));
        b = percent(int(rgb & 0xFF));
    } else {
        const int n = c - 16;
        r = n / 36 * 20;
        g = n / 6 % 6 * 20;
        b = n % 6 * 20;
    }
}

struct Line {
    Sink* out;
    char run_ch = 0;
    int run = 0;
    void flush() {
        if (run == 0) return;
        char s[16];
        int n = 0;
        if (run > 3) {
            s[n++] = '!';
            n += dec(s + n, run);
            s[n++] = run_ch;
        } else {
            for (int i = 0; i < run; ++i) s[n++] = run_ch;
        }
        put(*out, s, n);
        run = 0;
    }
    void add(char ch) {
        if (run > 0 && ch == run_ch) {
            ++run;
            return;
        }
        flush();
        run_ch = ch;
        run = 1;
    }
};

// One rectangle of screen pixels: x from px0 (on a cell edge) to px1, y
// likewise, both in scaled pixels of the picture.
bool send_image(const State& s, int px0, int py0, int px1, int py1, Sink& out) {
    const Geometry& g = s.g;
    const int sc = g.scale, fh = s.font.height, cw = g.dot * sc, chh = fh * sc;
    const int w = px1 - px0, h = py1 - py0;
    if (w <= 0 || h <= 0 || w > max_w) return false;

    char t[64];
    int n = 0;
    t[n++] = '\x1b';
    t[n++] = '[';
    n += dec(t + n, g.oy + py0 / g.cell_h + 1);
    t[n++] = ';';
    n += dec(t + n, g.ox + px0 / g.cell_w + 1);
    t[n++] = 'H';
    // P2 = 1: pixels not painted stay as they were; square pixels.
    std::memcpy(t + n, "\x1bP0;1;0q\"1;1;", 13);
    n += 13;
    n += dec(t + n, w);
    t[n++] = ';';
    n += dec(t + n, h);
    put(out, t, n);

    // The cells the rectangle touches.
    const int cx0 = px0 / cw, cx1 = (px1 + cw - 1) / cw;
    static uint8_t cells_px[con::max_cols * 9];
    bool used_any[sixel_registers] = {};

    for (int by = py0; by < py1; by += 6) {
        const int rows = py1 - by < 6 ? py1 - by : 6;
        bool used[sixel_registers] = {};
        int order[sixel_registers];  // the registers used, in the order met
        int n_used = 0;
        for (int k = 0; k < rows; ++k) {
            const int y = by + k;
            draw_line(s, cx0, cx1, y / chh, (y % chh) / sc, cells_px);
            for (int x = 0; x < w; ++x) {
                const int sx = (px0 + x) / sc - cx0 * g.dot;
                band_px[k][x] = cells_px[sx];
            }
        }
        for (int k = 0; k < rows; ++k)
            for (int x = 0; x < w; ++x) {
                const uint8_t c = band_px[k][x];
                bits[c][x] = uint8_t(bits[c][x] | (1 << k));
                if (!used[c]) used[c] = true, order[n_used++] = c;
            }
        // The 16 first, in their order, as before there were more.
        std::sort(order, order + n_used);
        for (int u = 0; u < n_used; ++u) {
            const int c = order[u];
            if (!used_any[c]) {
                // The register is set where first used.
                used_any[c] = true;
                int pr, pg, pb;
                register_rgb(c, pr, pg, pb);
                n = 0;
                t[n++] = '#';
                n += dec(t + n, c);
                std::memcpy(t + n, ";2;", 3);
                n += 3;
                n += dec(t + n, pr);
                t[n++] = ';';
                n += dec(t + n, pg);
                t[n++] = ';';
                n += dec(t + n, pb);
                put(out, t, n);
            }
            n = 0;
            t[n++] = '#';
            n += dec(t + n, c);
            put(out, t, n);
            // Trailing columns without this colour are left out.
            int end = w;
            while (end > 0 && bits[c][end - 1] == 0) --end;
            Line line{&out};
            for (int x = 0; x < end; ++x) line.add(char('?' + bits[c][x]));
            line.flush();
            put(out, "$");
            std::memset(bits[c], 0, size_t(w));  // clean for the next band
        }
        put(out, "-");
    }
    put(out, "\x1b\\");
    return !out.failed;
}

}  // namespace

bool encode_sixel(State& s, const Changes& ch, Sink& out) {
    const Geometry& g = s.g;
    const int cw = g.dot * g.scale, chh = s.font.height * g.scale;
    const int W = g.cols * cw, H = con::rows * chh;
    if (ch.n < 0 || s.since_full + ch.n > max_partial) {
        s.since_full = 0;
        return send_image(s, 0, 0, W, H, out);
    }
    for (int k = 0; k < ch.n; ++k) {
        const Rect& r = ch.r[size_t(k)];
        // Back to the terminal cell the rectangle starts in.
        const int px0 = r.x0 * cw / g.cell_w * g.cell_w, py0 = r.y0 * chh / g.cell_h * g.cell_h;
        if (!send_image(s, px0, py0, r.x1 * cw, r.y1 * chh, out)) return false;
        ++s.since_full;
    }
    return true;
}

}  // namespace pixels::detail
