/*
 * Reads BinaryText, which has no header, as character and attribute pairs at the width its SAUCE
 * gives or the default.
 */
#include "bintext.h"

namespace formats {

int bintext_width(const Hints& h) {
    // A file_type of 80 means 160 columns. The byte's largest value gives 510, below max_width, so
    // no column is dropped.
    if (h.sauce && h.data_type == 5 && h.file_type > 0) return h.file_type * 2;
    return bintext_default_width;
}

bool read_bintext(const uint8_t* d, size_t n, const Hints& h, Picture& p) {
    const int w = bintext_width(h);
    begin(p, Kind::bintext, w);
    p.ice = h.sauce && (h.flags & 1);
    Grid g{w};
    size_t at = 0;
    for (; n - at >= 2; at += 2)
        if (!put(p, g, con::Cell{d[at], d[at + 1]})) break;
    if (at < n && n - at < 2) fail(p, "an odd byte at the end: half a cell left out");
    end(p, g);
    if (p.rows == 0) {
        fail(p, "BinaryText of no cells");
        return false;
    }
    return true;
}

}  // namespace formats
