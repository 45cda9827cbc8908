/*
 * Turns an iCE Draw file into cells, taking the font and palette from the end of the data first,
 * since their place fixes where the cells stop. The signature test also guards the header reads
 * that follow it. A missing trailer or a cut run only adds a reason, and the cells read so far are
 * kept.
 */
#include "idf.h"

#include <cstring>

namespace formats {

bool is_idf(const uint8_t* d, size_t n) {
    return n >= idf_header && d[0] == 0x04 && d[1] == '1' && d[2] == '.' && (d[3] == '4' || d[3] == '3');
}

bool read_idf(const uint8_t* d, size_t n, Picture& p) {
    if (!is_idf(d, n)) {
        begin(p, Kind::idf, 80);
        fail(p, "not an iCE Draw file");
        return false;
    }
    const int x1 = d[4] | d[5] << 8, x2 = d[8] | d[9] << 8;
    const int w = x2 >= x1 ? x2 - x1 + 1 : 80;
    begin(p, Kind::idf, w);
    if (x2 < x1) fail(p, "IDF window ends before it starts: 80 columns");
    p.ice = true;
    size_t stop = n;
    // n is at least 12 here, so the subtraction cannot wrap. A file of 4156 bytes is header and
    // trailer with no cells between them.
    if (n - idf_header >= idf_trailer) {
        stop = n - idf_trailer;
        p.font.height = 16;
        p.font.count = 256;
        std::memcpy(p.font.bits.data(), d + stop, 4096);
        palette_from_dac(p, d + stop + 4096);
    } else {
        fail(p, "IDF without its font and palette: drawn in the default ones");
    }
    Grid g{p.width};
    bool room = true;
    size_t at = idf_header;
    while (room && stop - at >= 2) {
        // This pair marks a run and is never a cell itself: 01 00 03 00 41 07 gives three cells of
        // 41 07.
        if (d[at] == 0x01 && d[at + 1] == 0x00) {  // a run
            if (stop - at < 6) {
                fail(p, "IDF run cut short");
                break;
            }
            const int count = d[at + 2] | d[at + 3] << 8;
            const con::Cell c{d[at + 4], d[at + 5]};
            room = put_run(p, g, c, uint32_t(count));
            at += 6;
            continue;
        }
        room = put(p, g, con::Cell{d[at], d[at + 1]});
        at += 2;
    }
    end(p, g);
    if (p.rows == 0) {
        fail(p, "IDF of no cells");
        return false;
    }
    return true;
}

}  // namespace formats
