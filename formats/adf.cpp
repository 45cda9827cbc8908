/*
 * Fills a Picture from an ADF held in memory: palette and font from fixed offsets, then cells in
 * reading order until bytes or rows run out.
 */
#include "adf.h"

#include <cstring>

namespace formats {

namespace {
// The 16 attribute colours' places in the 64-entry EGA palette.
constexpr uint8_t ega_index[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
}  // namespace

bool read_adf(const uint8_t* d, size_t n, Picture& p) {
    begin(p, Kind::adf, 80);
    if (n < adf_header) {
        fail(p, "ADF cut short before its cells");
        return false;
    }
    uint8_t dac[48];
    // Entry e starts at byte 1 + 3e: colour 6 is entry 20, bytes 61 to 63.
    for (int i = 0; i < 16; ++i) std::memcpy(dac + i * 3, d + 1 + ega_index[i] * 3, 3);
    palette_from_dac(p, dac);
    p.font.height = 16;
    p.font.count = 256;
    std::memcpy(p.font.bits.data(), d + 1 + 192, 4096);
    p.ice = true;
    Grid g{80};
    size_t at = adf_header;
    // n - at cannot wrap: n is at least adf_header, and at steps by 2 while 2 bytes remain.
    for (; n - at >= 2; at += 2)
        if (!put(p, g, con::Cell{d[at], d[at + 1]})) break;
    if (at < n && n - at < 2) fail(p, "an odd byte at the end: half a cell left out");
    end(p, g);
    if (p.rows == 0) {
        fail(p, "ADF of no cells");
        return false;
    }
    return true;
}

}  // namespace formats
