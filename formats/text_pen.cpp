/*
 * Handles plain text bytes for readers that keep a Pen: the result says whether the text goes on,
 * and room separately whether the picture could take it.
 */
#include "text_pen.h"

namespace formats {

bool text_byte(Picture& p, Pen& pen, uint8_t b, bool& room) {
    switch (b) {
    case 0x1A:  // SUB: the end of the text
        return false;
    case '\r':
        pen.x = 0;
        return true;
    case '\n':
        pen.x = 0;
        ++pen.y;
        room = reach(p, pen.y);
        return true;
    case '\t':
        // Draws before testing, so a tab that starts on a stop still moves on.
        do room = draw(p, pen, ' ');
        while (room && pen.x % 8 != 0 && pen.x < p.width);
        return true;
    default:
        room = draw(p, pen, b);
        return true;
    }
}

void page(Picture& p, Pen& pen) {
    p.rows = 0;
    pen.x = pen.y = 0;
}

}  // namespace formats
