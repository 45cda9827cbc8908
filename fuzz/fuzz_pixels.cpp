// Any cells, any changes, any cell size and scale: both pixel encoders
// write only what a terminal takes as their commands (ESC and printable
// bytes, nothing else of C0, no byte above 0x7E), every command ends, and
// a sink too small fails cleanly and the next frame is whole again.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pixels.h"

namespace {

uint8_t font[256 * 16];

struct Check {
    bool in_cmd = false;
    int prev = 0;
};
Check check;

bool look(void*, const char* p, int n) {
    for (int i = 0; i < n; ++i) {
        uint8_t b = uint8_t(p[i]);
        if (b > 0x7E || (b < 0x20 && b != 0x1B && b != 0x07)) std::abort();
        if (check.prev == 0x1B && (b == '_' || b == 'P')) check.in_cmd = true;
        if (check.prev == 0x1B && b == '\\') check.in_cmd = false;
        check.prev = b;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    for (int i = 0; i < 256 * 16; ++i) font[i] = uint8_t(i * 37 + (i >> 4));
    const pixels::Mode mode = data[0] & 1 ? pixels::Mode::sixel : pixels::Mode::kitty;
    pixels::Geometry g;
    const int cw = 1 + data[1] % 16, ch = 1 + data[2] % 24;  // scales up to 3: big ones only cost time
    if (!pixels::fit(g, 80 + data[3] % 150, 25 + data[4] % 60, cw, ch, 16)) return 0;
    pixels::State s;
    pixels::init(s, mode, pixels::Font{font, 16}, g);
    static con::Console c;
    c = con::Console{};
    c.ice = data[5] & 1;
    static char buf[8192];
    size_t at = 6;
    // Each frame: a count of cells to change, then (where, cell) triples.
    for (int frame = 0; frame < 8 && at < size; ++frame) {
        int n = data[at++] % 64;
        for (int k = 0; k < n && at + 3 < size; ++k, at += 4) {
            int i = (data[at] | data[at + 1] << 8) % con::cells_n;
            con::row(c, i / con::cols + 1)[i % con::cols] = {data[at + 2], data[at + 3]};
        }
        bool small = at < size && (data[at] & 0x80);
        check = Check{};
        pixels::Sink out{buf, small ? 64 : int(sizeof buf), 0, false, small ? nullptr : look, nullptr};
        bool ok = pixels::encode(s, c, (at & 1) != 0, out);
        ok = pixels::drain(out) && ok;
        if (!small && (!ok || check.in_cmd)) std::abort();
        if (small && ok && out.n > 64) std::abort();
    }
    return 0;
}
