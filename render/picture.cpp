/*
 * Presents a console's scrolled-off history and its screen as one run of rows counted from 0.
 * picture() borrows the console and sets the row count; row() and rgb_row() then map an index to
 * whichever part holds it.
 */
#include "picture.h"

namespace render {

namespace {
// A 24-bit background, even black, is paper drawn on purpose.
bool blank(const con::Cell* r, const con::Rgb* rgb, int width, bool ice) {
    for (int x = 0; x < width; ++x) {
        const con::Cell c = r[x];
        const bool ink = !(c.ch == ' ' || c.ch == 0 || c.ch == 0xFF);
        // Without ice, attribute bit 7 is not background: a space with 0x80 is blank, but with ice
        // it is paper.
        const bool paper = (c.attr & (ice ? 0xF0 : 0x70)) != 0 || (rgb && rgb[x].bg != 0);
        if (ink || paper) return false;
    }
    return true;
}
}  // namespace

const con::Cell* row(const Picture& p, int i) {
    const int h = p.history ? p.history->count : 0;
    if (i < h) return con::row(*p.history, i);
    // Screen rows count from 1: with 10 history rows, index 10 is screen row 1.
    return con::row(*p.console, i - h + 1);
}

const con::Rgb* rgb_row(const Picture& p, int i) {
    const int h = p.history ? p.history->count : 0;
    if (i < h) return con::rgb_row(*p.history, i);
    return p.console->rgb ? con::rgb_row(*p.console, i - h + 1) : nullptr;
}

bool has_rgb(const Picture& p) {
    for (int i = 0; i < p.rows; ++i) {
        const con::Rgb* r = rgb_row(p, i);
        if (!r) continue;
        for (int x = 0; x < p.width; ++x)
            if ((r[x].fg | r[x].bg) != 0) return true;
    }
    return false;
}

Picture picture(const con::Console& c, bool canvas) {
    Picture p;
    p.console = &c;
    p.ice = c.ice;
    p.width = c.width;
    if (!canvas) {
        p.rows = con::rows;
        return p;
    }
    const int kept = con::history_kept(c);
    // Must be set before the trim below, which reads rows through it.
    p.history = kept ? c.history : nullptr;
    p.rows = kept + con::rows;
    // At least one row, so that an empty file is still a picture.
    while (p.rows > 1 && blank(row(p, p.rows - 1), rgb_row(p, p.rows - 1), p.width, p.ice)) --p.rows;
    return p;
}

}  // namespace render
