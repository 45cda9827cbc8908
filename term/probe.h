// Asking the terminal whether it draws pixels: the kitty graphics query,
// the cell's size in pixels (CSI 16 t) and the device attributes (DA1,
// sixel being 4 among them), which every terminal answers, last. The
// answers are untrusted bytes: a bounded parser reads them, and whatever is
// not an answer (keys typed meanwhile) is kept for the key decoder.
#pragma once
#include <array>
#include <cstdint>

#include "pixels.h"

namespace probe {

// Sent in this order: the answer to the last ends the wait.
inline constexpr char query[] =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
    "\x1b[16t"
    "\x1b[c";
inline constexpr int wait_ms = 200;

struct Answers {
    bool kitty = false;     // the graphics query came back OK
    bool da1 = false;       // the device attributes came: nothing more will
    bool sixel = false;     // 4 among them
    int cell_w = 0, cell_h = 0;  // from CSI 6 ; h ; w t, 0 unknown
};

enum class St : uint8_t { ground, esc, csi, apc, apc_esc, str, str_esc };

inline constexpr int max_params = 16;
inline constexpr int max_cell = 1024;  // a cell size above this is no cell size

struct Parser {
    St st = St::ground;
    char marker = 0;  // '?', '>', '=' or '<' after CSI, else 0
    bool bad = false; // a CSI too long or with intermediates: ignored when it ends
    std::array<int, max_params> p{};
    int np = 0;
    std::array<char, 64> apc{};
    int apc_n = 0;
    Answers a;
    std::array<uint8_t, 64> rest{};  // bytes that were no answer, in order
    int rest_n = 0;
};

void feed(Parser& ps, const uint8_t* bytes, int n);

enum class Want : uint8_t { automatic, kitty, sixel, off };

// A terminal multiplexer (TMUX, STY, TERM=screen* or tmux*) or the Linux
// console: auto stays in text mode there without asking anything.
bool text_only(const char* tmux, const char* sty, const char* term);

struct Choice {
    pixels::Mode mode = pixels::Mode::off;
    pixels::Geometry g;
    char why[96] = {};  // one line for row 25: what was chosen and why
};

// What to show with: want, what the environment and the terminal said,
// and whether the picture fits; cols x rows is the terminal's size in
// cells, px_w x px_h its pixels from the window size (0 unknown).
Choice choose(Want want, bool text_only, bool asked, const Answers& a, int cols, int rows, int px_w, int px_h,
              int font_h);

}  // namespace probe
