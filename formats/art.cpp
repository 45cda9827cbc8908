/*
 * Holds the steps the format readers share to fill a Picture's fixed store, once begin has reset
 * its fields. Cells in reading order go through a Grid, and end then sets the row count; streams
 * use a Pen, with reach adding rows as it goes down. Both ways return false at rows_max and leave
 * what was stored in place.
 */
#include "art.h"

#include <cstdio>

namespace formats {

namespace {
constexpr con::Cell blank{' ', 0x07};

// A width cut has set both fields, so its message stands. After another earlier reason cut is
// still set, though fail keeps the older text.
void too_tall(Picture& p) {
    if (p.cut && p.why[0]) return;
    p.cut = true;
    char why[why_max + 1];
    std::snprintf(why, sizeof why, "taller than %d rows at this width: the first %d are shown", rows_max(p),
                  rows_max(p));
    fail(p, why);
}
}  // namespace

void begin(Picture& p, Kind kind, int width) {
    p.kind = kind;
    p.rows = 0;
    p.ice = false;
    p.has_palette = false;
    p.font.height = 0;
    p.font.count = 0;
    p.cut = false;
    p.why[0] = 0;
    if (width > max_width) {
        p.cut = true;
        std::snprintf(p.why, sizeof p.why, "%d columns wide: the first %d are shown", width, max_width);
        width = max_width;
    }
    p.width = width < 1 ? 1 : width;
}

int rows_max(const Picture& p) { return max_cells / p.width; }

void fail(Picture& p, const char* why) {
    if (!p.why[0]) std::snprintf(p.why, sizeof p.why, "%s", why);
}

bool put(Picture& p, Grid& g, con::Cell c) {
    if (g.y >= rows_max(p)) {
        too_tall(p);
        return false;
    }
    if (g.x < p.width) p.cells[size_t(g.y) * size_t(p.width) + size_t(g.x)] = c;
    if (++g.x == g.src_width) g.x = 0, ++g.y;
    return true;
}

bool put_run(Picture& p, Grid& g, con::Cell c, uint32_t count) {
    while (count > 0) {
        if (g.y >= rows_max(p)) {
            too_tall(p);
            return false;
        }
        // A run is split at the kept edge and at the source edge. With width 1,024 and src_width
        // 2,000, 100 cells from x = 1,000 store 24, then skip 76 and leave x at 1,100.
        const int edge = g.x < p.width ? p.width : g.src_width;
        const uint32_t k = count < uint32_t(edge - g.x) ? count : uint32_t(edge - g.x);
        if (g.x < p.width) {
            con::Cell* at = p.cells.data() + size_t(g.y) * size_t(p.width) + size_t(g.x);
            for (uint32_t i = 0; i < k; ++i) at[i] = c;
        }
        g.x += int(k);
        count -= k;
        if (g.x == g.src_width) g.x = 0, ++g.y;
    }
    return true;
}

void end(Picture& p, const Grid& g) {
    p.rows = g.y + (g.x > 0);
    if (p.rows > rows_max(p)) p.rows = rows_max(p);
    if (g.x > 0 && g.y < p.rows)
        for (int x = g.x; x < p.width; ++x) p.cells[size_t(g.y) * size_t(p.width) + size_t(x)] = blank;
}

bool reach(Picture& p, int y) {
    if (y >= rows_max(p)) {
        too_tall(p);
        return false;
    }
    // begin does not clear the cells, so a row is blanked here before it counts.
    for (; p.rows <= y; ++p.rows)
        for (int x = 0; x < p.width; ++x) p.cells[size_t(p.rows) * size_t(p.width) + size_t(x)] = blank;
    return true;
}

bool draw(Picture& p, Pen& pen, uint8_t ch) {
    // The wrap waits for the next glyph, so a text that ends in the last column begins no extra
    // row.
    if (pen.x >= p.width) pen.x = 0, ++pen.y;
    if (!reach(p, pen.y)) return false;
    p.cells[size_t(pen.y) * size_t(p.width) + size_t(pen.x)] = con::Cell{ch, pen.attr};
    ++pen.x;
    return true;
}

void palette_from_dac(Picture& p, const uint8_t* rgb) {
    for (int i = 0; i < 16; ++i) {
        uint32_t v = 0;
        for (int k = 0; k < 3; ++k) {
            const uint32_t c = rgb[i * 3 + k] & 0x3F;
            // The top two bits fill the low ones, so 63 becomes 255 and 42 becomes 170.
            v = v << 8 | (c << 2 | c >> 4);
        }
        p.palette[size_t(i)] = v;
    }
    p.has_palette = true;
}

}  // namespace formats
