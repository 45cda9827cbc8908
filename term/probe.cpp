// The answers' parser follows the shape of a VT500 parser: C0 bytes inside
// a sequence do not end it, CAN and SUB abort it, ESC starts over. Only
// three sequences are read, everything else of a known shape is skipped;
// numbers are clamped as they are read, and strings are cut to their
// buffer, so no answer can make it use more than its fixed state.
#include "probe.h"

#include <cstdio>
#include <cstring>

namespace probe {

namespace {

constexpr int num_max = 99'999;

void keep(Parser& ps, uint8_t b) {
    if (ps.rest_n < int(ps.rest.size())) ps.rest[size_t(ps.rest_n++)] = b;
}

void end_csi(Parser& ps, uint8_t final) {
    if (ps.bad) return;
    const int n = ps.np;
    if (final == 'c' && ps.marker == '?') {
        ps.a.da1 = true;
        for (int i = 0; i < n; ++i)
            if (ps.p[size_t(i)] == 4) ps.a.sixel = true;
    } else if (final == 't' && ps.marker == 0 && n == 3 && ps.p[0] == 6) {
        const int h = ps.p[1], w = ps.p[2];
        if (h > 0 && h <= max_cell && w > 0 && w <= max_cell) {
            ps.a.cell_h = h;
            ps.a.cell_w = w;
        }
    }
}

// "Gi=31;OK": the answer to our query; any other id is not ours.
void end_apc(Parser& ps) {
    const char* s = ps.apc.data();
    const int n = ps.apc_n;
    if (ps.bad || n < 1 || s[0] != 'G') return;
    int semi = 1;
    while (semi < n && s[semi] != ';') ++semi;
    bool ours = false;
    for (int i = 1; i + 4 <= semi; ++i) {
        bool start = i == 1 || s[i - 1] == ',';
        if (start && std::memcmp(s + i, "i=31", 4) == 0 && (i + 4 == semi || s[i + 4] == ',')) ours = true;
    }
    if (ours && n - semi - 1 == 2 && s[semi + 1] == 'O' && s[semi + 2] == 'K') ps.a.kitty = true;
}

}  // namespace

void feed(Parser& ps, const uint8_t* bytes, int n) {
    for (int i = 0; i < n; ++i) {
        const uint8_t b = bytes[i];
        switch (ps.st) {
        case St::ground:
            if (b == 0x1B) ps.st = St::esc;
            else keep(ps, b);
            break;
        case St::esc:
            if (b == '[') {
                ps.st = St::csi;
                ps.marker = 0;
                ps.bad = false;
                ps.np = 0;
                ps.p.fill(0);
            } else if (b == '_') {
                ps.st = St::apc;
                ps.apc_n = 0;
                ps.bad = false;
            } else if (b == 'P' || b == ']' || b == 'X' || b == '^') {
                ps.st = St::str;
            } else if (b == 0x1B) {
                keep(ps, 0x1B);  // a lone Esc typed, then another sequence
            } else {
                // Not an answer: an Alt-key or a key's sequence, kept as typed.
                keep(ps, 0x1B);
                keep(ps, b);
                ps.st = St::ground;
            }
            break;
        case St::csi:
            if (b >= '0' && b <= '9') {
                if (ps.np == 0) ps.np = 1;
                int& v = ps.p[size_t(ps.np - 1)];
                v = v * 10 + (b - '0');
                if (v > num_max) v = num_max;
            } else if (b == ';' || b == ':') {
                if (ps.np == 0) ps.np = 1;
                if (ps.np < max_params) ++ps.np;
                else ps.bad = true;
            } else if (b >= '<' && b <= '?') {
                if (ps.np == 0 && ps.marker == 0) ps.marker = char(b);
                else ps.bad = true;
            } else if (b >= 0x20 && b <= 0x2F) {
                ps.bad = true;  // intermediates: none of ours has them
            } else if (b >= 0x40 && b <= 0x7E) {
                end_csi(ps, b);
                ps.st = St::ground;
            } else if (b == 0x1B) {
                ps.st = St::esc;
            } else if (b == 0x18 || b == 0x1A) {
                ps.st = St::ground;
            }
            // other C0 bytes and bytes above 0x7E are ignored inside
            break;
        case St::apc:
            if (b == 0x1B) ps.st = St::apc_esc;
            else if (b == 0x07) {
                end_apc(ps);
                ps.st = St::ground;
            } else if (b == 0x18 || b == 0x1A) ps.st = St::ground;
            else if (ps.apc_n < int(ps.apc.size())) ps.apc[size_t(ps.apc_n++)] = char(b);
            else ps.bad = true;  // longer than any answer of ours
            break;
        case St::apc_esc:
            if (b == '\\') {
                end_apc(ps);
                ps.st = St::ground;
            } else {  // the string cut short by a new sequence
                ps.st = St::esc;
                --i;
            }
            break;
        case St::str:
            if (b == 0x1B) ps.st = St::str_esc;
            else if (b == 0x07 || b == 0x18 || b == 0x1A) ps.st = St::ground;
            break;
        case St::str_esc:
            if (b == '\\') ps.st = St::ground;
            else {
                ps.st = St::esc;
                --i;
            }
            break;
        }
    }
}

bool text_only(const char* tmux, const char* sty, const char* term) {
    if ((tmux && *tmux) || (sty && *sty)) return true;
    if (!term) return false;
    return std::strncmp(term, "screen", 6) == 0 || std::strncmp(term, "tmux", 4) == 0 ||
           std::strcmp(term, "linux") == 0;
}

Choice choose(Want want, bool text, bool asked, const Answers& a, int cols, int rows, int px_w, int px_h,
              int font_h) {
    Choice c;
    auto say = [&](const char* s) { std::snprintf(c.why, sizeof c.why, "%s", s); };
    if (want == Want::off) {
        say("text mode: --pixels off");
        return c;
    }
    if (want == Want::automatic && text) {
        say("text mode: inside tmux or screen, or on the Linux console");
        return c;
    }
    pixels::Mode m = pixels::Mode::off;
    if (want == Want::kitty) m = pixels::Mode::kitty;
    else if (want == Want::sixel) m = pixels::Mode::sixel;
    else if (a.kitty) m = pixels::Mode::kitty;
    else if (a.sixel) m = pixels::Mode::sixel;
    if (m == pixels::Mode::off) {
        say(asked && !a.da1 ? "text mode: the terminal did not answer"
                            : "text mode: the terminal draws no kitty graphics and no sixel");
        return c;
    }
    int cw = a.cell_w, ch = a.cell_h;
    if ((cw == 0 || ch == 0) && px_w > 0 && px_h > 0 && cols > 0 && rows > 0) {
        cw = px_w / cols;
        ch = px_h / rows;
    }
    const char* name = m == pixels::Mode::kitty ? "kitty graphics" : "sixel";
    if (cw <= 0 || ch <= 0) {
        std::snprintf(c.why, sizeof c.why, "text mode: %s, but the cell's size in pixels is unknown", name);
        return c;
    }
    if (!pixels::fit(c.g, cols, rows, cw, ch, font_h)) {
        std::snprintf(c.why, sizeof c.why, "text mode: %s, but %dx%d pixels hold no 640x%d picture", name,
                      cols * cw, rows * ch, con::rows * font_h);
        return c;
    }
    c.mode = m;
    std::snprintf(c.why, sizeof c.why, "pixels: %s, %d-pixel cells at scale %d", name, c.g.dot, c.g.scale);
    return c;
}

}  // namespace probe
