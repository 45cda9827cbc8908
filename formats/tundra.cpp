/*
 * Decodes a byte stream into glyphs while folding its 24-bit colours into a palette of 16. Colours
 * go through index_of, which works on the palette in p and a table of taken slots, and the reader
 * packs the two current indices into the pen's attribute. A taken slot is not changed again, so
 * cells drawn earlier keep their colours.
 */
#include "tundra.h"

#include <cstring>

#include "cp437.h"

namespace formats {

namespace {
constexpr size_t header = 9;
enum Code : uint8_t { position = 1, fore = 2, back = 4, both = 6 };

struct Colours {
    std::array<bool, 16> used{};
    int n = 0;
};

uint32_t be32(const uint8_t* b) { return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]; }

// The square of the distance is enough for comparing. It is at most 3 x 255 x 255 = 195075, well
// inside an int.
int distance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int s = 0; s < 24; s += 8) {
        const int k = int((a >> s) & 0xFF) - int((b >> s) & 0xFF);
        d += k * k;
    }
    return d;
}

uint8_t index_of(Picture& p, Colours& c, uint32_t rgb) {
    // The top byte of the four is dropped, so values that differ only there share a slot.
    rgb &= 0xFFFFFF;
    for (int i = 0; i < 16; ++i)
        if (c.used[size_t(i)] && p.palette[size_t(i)] == rgb) return uint8_t(i);
    if (c.n < 16) {
        int slot = -1;
        for (int i = 0; i < 16 && slot < 0; ++i)
            if (!c.used[size_t(i)] && cp437::vga_rgb[size_t(i)] == rgb) slot = i;
        for (int i = 15; i >= 0 && slot < 0; --i)  // from the top: the VGA's own places fill last
            if (!c.used[size_t(i)]) slot = i;
        c.used[size_t(slot)] = true;
        ++c.n;
        p.palette[size_t(slot)] = rgb;
        return uint8_t(slot);
    }
    // All 16 slots are taken here. The test is strict, so the lower index wins a tie.
    int best = 0;
    for (int i = 1; i < 16; ++i)
        if (distance(p.palette[size_t(i)], rgb) < distance(p.palette[size_t(best)], rgb)) best = i;
    return uint8_t(best);
}
}  // namespace

bool is_tundra(const uint8_t* d, size_t n) { return n >= header && d[0] == 24 && std::memcmp(d + 1, "TUNDRA24", 8) == 0; }

bool read_tundra(const uint8_t* d, size_t n, Picture& p) {
    begin(p, Kind::tundra, 80);
    if (!is_tundra(d, n)) {
        fail(p, "not a TundraDraw file");
        return false;
    }
    for (int i = 0; i < 16; ++i) p.palette[size_t(i)] = cp437::vga_rgb[size_t(i)];
    p.has_palette = true;
    // Background indices go up to 15 and fill the attribute's top four bits, so bit 7 must count
    // as colour, not blink.
    p.ice = true;
    Colours used;
    // Black takes a slot before any code is read, which leaves 15 for the other colours of the
    // file.
    uint8_t fg = index_of(p, used, 0), bg = fg;
    Pen pen;
    bool room = true;
    for (size_t at = header; at < n && room;) {
        const uint8_t b = d[at];
        if (b == position) {
            if (n - at < 9) {
                fail(p, "TundraDraw position cut short");
                break;
            }
            // Kept unsigned, so a huge value cannot turn negative and pass the range test below.
            const uint32_t y = be32(d + at + 1), x = be32(d + at + 5);
            at += 9;
            if (x >= 80 || y >= uint32_t(rows_max(p))) {
                fail(p, "TundraDraw position off the picture: left out");
                continue;
            }
            pen.x = int(x);
            pen.y = int(y);
            room = reach(p, pen.y);
            continue;
        }
        if (b == fore || b == back || b == both) {
            const size_t len = b == both ? 10 : 6;
            if (n - at < len) {
                fail(p, "TundraDraw colour cut short");
                break;
            }
            // The glyph stands between the code and its colours: 02 41 00 FF 00 00 draws 41 in
            // FF0000. With both, the foreground comes before the background.
            const uint8_t ch = d[at + 1];
            if (b == fore || b == both) fg = index_of(p, used, be32(d + at + 2));
            if (b == back) bg = index_of(p, used, be32(d + at + 2));
            if (b == both) bg = index_of(p, used, be32(d + at + 6));
            pen.attr = uint8_t(bg << 4 | fg);
            room = draw(p, pen, ch);
            at += len;
            continue;
        }
        pen.attr = uint8_t(bg << 4 | fg);
        room = draw(p, pen, b);
        ++at;
    }
    if (p.rows == 0) {
        fail(p, "TundraDraw file of no cells");
        return false;
    }
    return true;
}

}  // namespace formats
