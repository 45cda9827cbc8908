/*
 * Walks the bytes once, trying the @ codes before the text routine, so a malformed code falls
 * through and its @ is handled as text. Colour and column live in one pen that carries over from
 * code to code.
 */
#include "pcboard.h"

#include <cstring>

#include "text_pen.h"

namespace formats {

namespace {
int hex(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// at must not be past n, as n - at is unsigned. The length is tested first so that memcmp stays
// inside the data.
bool code(const uint8_t* d, size_t n, size_t at, const char* s) {
    const size_t k = std::strlen(s);
    return n - at >= k && std::memcmp(d + at, s, k) == 0;
}
}  // namespace

bool read_pcboard(const uint8_t* d, size_t n, Picture& p) {
    begin(p, Kind::pcboard, 80);
    Pen pen;
    bool room = true;
    for (size_t at = 0; at < n && room;) {
        const uint8_t b = d[at];
        if (b == '@' && n - at >= 4 && (d[at + 1] == 'X' || d[at + 1] == 'x') && hex(d[at + 2]) >= 0 &&
            hex(d[at + 3]) >= 0) {
            pen.attr = uint8_t(hex(d[at + 2]) << 4 | hex(d[at + 3]));
            at += 4;
            continue;
        }
        if (b == '@' && code(d, n, at, "@CLS@")) {
            page(p, pen);
            at += 5;
            continue;
        }
        if (b == '@' && code(d, n, at, "@POS:")) {
            // At most four digits are read, which keeps col below 10000. @POS:10@ gives x = 9, 0
            // gives the first column, and a number past the width gives the last.
            size_t k = at + 5;
            int col = 0;
            while (k < n && k < at + 9 && d[k] >= '0' && d[k] <= '9') col = col * 10 + (d[k++] - '0');
            if (k < n && d[k] == '@' && k > at + 5) {
                pen.x = col < 1 ? 0 : col > p.width ? p.width - 1 : col - 1;
                at = k + 1;
                continue;
            }
        }
        if (!text_byte(p, pen, b, room)) break;
        ++at;
    }
    if (p.rows == 0 && room) reach(p, 0);
    return p.rows > 0;
}

}  // namespace formats
