// The ANSI console driver: turns the bytes written to standard output into
// actions on the console's cells and cursor. It keeps its own colour, which
// is apart from the console library's current attribute.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include "console.h"

namespace ansi {

inline constexpr int max_params = 32;  // further parameters are read and dropped

struct State {
    enum Mode : uint8_t { ground, escape, csi } mode = ground;
    uint8_t attr = 0x07;
    bool wrap = true;
    std::array<uint16_t, max_params + 1> params{};  // modulo 65536; the last takes those past max_params, dropped
    int nparams = 0;        // parameters begun so far (max_params + 1: too many)
    bool question = false;  // the sequence has a "?" (DEC private) marker
    bool ice_codes = false;  // ?33h / ?33l switch the console's iCE; the 1993 driver knew neither
    bool rgb_codes = false;  // t gives 24-bit colours; the 1993 driver knew no t
    // 24-bit colours from ESC[1;R;G;Bt (foreground) and ESC[0;R;G;Bt
    // (background), con::rgb_set with 0xRRGGBB, 0 for none.
    uint32_t fg_rgb = 0, bg_rgb = 0;
    uint64_t over = 0;  // bit i: parameter i, read a byte at a time, went past 255
    int saved_x = 1, saved_y = 1;
};

void put(con::Console& c, State& s, uint8_t byte);
void write(con::Console& c, State& s, const uint8_t* bytes, size_t n);  // put, n times
// What the kernel's TAB column needs from a write_plain: the bytes it does
// not count (controls, DEL) since the last line break, and where that was.
struct Counted {
    size_t uncounted = 0;
    bool broke = false;    // a CR or LF was taken
    size_t line_from = 0;  // the byte after the last of them
};
// write up to the first byte the kernel acts on (TAB, Ctrl-Z, BS, CR, LF;
// with lines, CR and LF are taken too, an LF as CR LF); returns the bytes
// taken.
size_t write_plain(con::Console& c, State& s, const uint8_t* bytes, size_t n, bool lines, Counted& k);

}  // namespace ansi
