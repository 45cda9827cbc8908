// Any bytes as the terminal's answers, cut into reads anywhere: the parser
// stays in its bounds, keeps no more than it has room for, reports cell
// sizes only in range, and the choice made from what it found always
// names a mode and a reason that fit their buffers.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte seeds where the reads end.
    uint32_t seed = data[0];
    probe::Parser p;
    size_t at = 1;
    while (at < size) {
        seed = seed * 1103515245u + 12345u;
        size_t n = 1 + (seed >> 16) % 17;
        if (n > size - at) n = size - at;
        probe::feed(p, data + at, int(n));
        at += n;
        if (p.np < 0 || p.np > probe::max_params || p.apc_n < 0 || p.apc_n > int(p.apc.size())) std::abort();
        if (p.rest_n < 0 || p.rest_n > int(p.rest.size())) std::abort();
        if (p.a.cell_w < 0 || p.a.cell_w > probe::max_cell || p.a.cell_h < 0 || p.a.cell_h > probe::max_cell)
            std::abort();
        if ((p.a.cell_w == 0) != (p.a.cell_h == 0)) std::abort();
    }
    for (probe::Want w : {probe::Want::automatic, probe::Want::kitty, probe::Want::sixel, probe::Want::off}) {
        probe::Choice c = probe::choose(w, data[0] & 1, true, p.a, 80 + data[0] % 200, 25 + data[0] % 60,
                                        data[0] * 40, data[0] * 20, 16);
        if (!c.why[0] || std::strlen(c.why) >= sizeof c.why) std::abort();
        if (c.mode != pixels::Mode::off && (c.g.scale < 1 || c.g.scale > pixels::max_scale)) std::abort();
        if (w == probe::Want::off && c.mode != pixels::Mode::off) std::abort();
    }
    return 0;
}
