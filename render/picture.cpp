#include "picture.h"

namespace render {

namespace {
bool blank(const con::Cell* r, int width, bool ice) {
    for (int x = 0; x < width; ++x) {
        const con::Cell c = r[x];
        const bool ink = !(c.ch == ' ' || c.ch == 0 || c.ch == 0xFF);
        const bool paper = (c.attr & (ice ? 0xF0 : 0x70)) != 0;
        if (ink || paper) return false;
    }
    return true;
}
}  // namespace

const con::Cell* row(const Picture& p, int i) {
    const int h = p.history ? p.history->count : 0;
    if (i < h) return con::row(*p.history, i);
    return con::row(*p.console, i - h + 1);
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
    p.history = kept ? c.history : nullptr;
    p.rows = kept + con::rows;
    // At least one row, so that an empty file is still a picture.
    while (p.rows > 1 && blank(row(p, p.rows - 1), p.width, p.ice)) --p.rows;
    return p;
}

}  // namespace render
