// Any screens, changes, scrolls, cursor moves, terminal sizes and iCE
// through the renderer: a frame never outgrows its buffer, and whatever the cells hold,
// the bytes are well-formed UTF-8 with no C1 control and no C0 byte but
// ESC and the moves the renderer makes itself.
#include <cstdint>
#include <cstdlib>

#include "console.h"
#include "paint.h"

namespace {

char frame[paint::frame_max];

void check(const char* s, int n, int cap) {
    if (n < 0 || n > cap) std::abort();
    for (int i = 0; i < n;) {
        uint8_t b = uint8_t(s[i]);
        if (b < 0x80) {
            if (b == 0x7F || (b < 0x20 && b != 0x1B && b != '\r' && b != '\n' && b != '\b')) std::abort();
            if (b == 0x1B && (i + 1 >= n || (s[i + 1] != '[' && s[i + 1] != 'M'))) std::abort();
            ++i;
            continue;
        }
        int len = b >= 0xF0 && b < 0xF5 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
        if (len == 0 || i + len > n) std::abort();
        uint32_t u = b & (0x7F >> len);
        for (int k = 1; k < len; ++k) {
            uint8_t c = uint8_t(s[i + k]);
            if ((c & 0xC0) != 0x80) std::abort();
            u = u << 6 | (c & 0x3F);
        }
        if (u >= 0x80 && u <= 0x9F) std::abort();
        i += len;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    static con::Console c;
    c = con::make_console();
    paint::Term t;
    paint::init(t, paint::Colors(data[0] % 4), 60 + data[1] % 80, 15 + data[2] % 30);
    size_t i = 3;
    auto next = [&]() -> uint8_t { return i < size ? data[i++] : 0; };
    while (i < size) {
        switch (next() % 8) {
        case 0: {  // a run of cells
            int at = (next() << 8 | next()) % con::cells_n;
            int n = next() % 64;
            uint8_t attr = next();
            for (int k = 0; k < n && at + k < con::cells_n; ++k) c.ring[at + k] = con::Cell{next(), attr};
            break;
        }
        case 1: {  // a scroll of some rectangle, either way
            int l = 1 + next() % con::cols, r = l + next() % (con::cols - l + 1);
            int top = 1 + next() % con::rows, b = top + next() % (con::rows - top + 1);
            con::scroll(c, l, top, r, b, next() & 1 ? 1 : -1, next());
            break;
        }
        case 2: c.x = 1 + next() % con::cols; c.y = 1 + next() % con::rows; break;
        case 3: c.cursortype = next() % 3; break;
        case 4: paint::resize(t, next() % 200, next() % 70); break;
        case 5: paint::invalidate(t); break;
        case 6: {  // the blink phase, and iCE: bit 7 a bright background
            uint8_t b = next();
            t.blink_off = b & 1;
            c.ice = b & 2;
            break;
        }
        default: {
            // A small buffer now and then: the frame is dropped, never cut.
            int cap = next() & 1 ? paint::frame_max : 1 + next() * 16;
            int n = paint::paint(t, c, frame, cap);
            check(frame, n, cap);
            break;
        }
        }
    }
    int n = paint::paint(t, c, frame, paint::frame_max);
    check(frame, n, paint::frame_max);
    return 0;
}
