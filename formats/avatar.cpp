/*
 * Plays an Avatar stream into a Picture, one code or glyph at a time, with a Pen holding place and
 * colour between them. Bytes that are no Avatar code go to text_byte. The loop ends when the bytes
 * run out, a code is cut short or room turns false because the rows are full; the rows drawn by
 * then still make a picture.
 */
#include "avatar.h"

#include "text_pen.h"

namespace formats {

bool read_avatar(const uint8_t* d, size_t n, Picture& p) {
    begin(p, Kind::avatar, 80);
    Pen pen;
    bool room = true;
    for (size_t at = 0; at < n && room;) {
        const uint8_t b = d[at];
        if (b == 0x0C) {  // ^L: clear screen
            page(p, pen);
            pen.attr = 0x03;
            ++at;
            continue;
        }
        if (b == 0x19) {  // ^Y: a glyph repeated
            if (n - at < 3) {
                fail(p, "Avatar repeat cut short");
                break;
            }
            // The glyph comes before its count, and a count of 0 draws nothing.
            for (int k = 0; k < d[at + 2] && room; ++k) room = draw(p, pen, d[at + 1]);
            at += 3;
            continue;
        }
        if (b == 0x16) {  // ^V: a command
            if (n - at < 2) {
                fail(p, "Avatar command cut short");
                break;
            }
            const uint8_t c = d[at + 1];
            at += 2;
            switch (c) {
            case 0x01:  // colour
                if (at >= n) {
                    fail(p, "Avatar colour cut short");
                    // This leaves the switch alone; the loop then ends because at has reached n.
                    break;
                }
                // The mask drops bit 7, so a colour also ends blink until the next ^B.
                pen.attr = d[at++] & 0x7F;
                break;
            case 0x02: pen.attr |= 0x80; break;  // blink
            case 0x03: if (pen.y > 0) --pen.y; break;
            case 0x04: ++pen.y; room = reach(p, pen.y); break;
            case 0x05: if (pen.x > 0) --pen.x; break;
            case 0x06: if (pen.x < p.width - 1) ++pen.x; break;
            case 0x07:  // clear to the end of the row
                // After a glyph in the last column pen.x equals the width, and nothing is cleared.
                room = reach(p, pen.y);
                for (int x = pen.x; room && x < p.width; ++x) row(p, pen.y)[x] = con::Cell{' ', pen.attr};
                break;
            case 0x08:  // row, column, from 1
                if (n - at < 2) {
                    fail(p, "Avatar position cut short");
                    // Without this the one byte left over would be drawn as text.
                    at = n;
                    break;
                }
                pen.y = d[at] > 0 ? d[at] - 1 : 0;
                // Columns 0 and 1 both give x = 0; 80 and above give 79.
                pen.x = d[at + 1] > 0 ? (d[at + 1] > p.width ? p.width - 1 : d[at + 1] - 1) : 0;
                at += 2;
                room = reach(p, pen.y);
                break;
            default:
                break;  // unknown commands are skipped, as a terminal would
            }
            continue;
        }
        if (!text_byte(p, pen, b, room)) break;
        ++at;
    }
    // An empty stream still yields one blank row, so it reads as a picture.
    if (p.rows == 0 && room) reach(p, 0);
    return p.rows > 0;
}

}  // namespace formats
