// Any bytes, written to standard output in pieces: the cursor stays on the
// screen and the console's invariants hold after every piece. The same
// bytes through the driver's bulk write, in other pieces, must leave
// exactly what a byte at a time through put leaves.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ansi.h"
#include "console.h"
#include "dos.h"

namespace {

// The parameters count only inside a sequence: the next one starts afresh,
// so what an abandoned one left behind is never seen. And no parameter
// reads as a single 0 (the bulk loop starts every sequence so), which every
// final byte takes alike.
int effective(const ansi::State& s) { return s.nparams == 1 && s.params[0] == 0 ? 0 : s.nparams; }

bool same_params(const ansi::State& sa, const ansi::State& sb) {
    const int n = effective(sa);
    return n == effective(sb) && sa.question == sb.question &&
           std::memcmp(sa.params.data(), sb.params.data(),
                       sizeof sa.params[0] * size_t(n < ansi::max_params ? n : ansi::max_params)) == 0;
}

bool same_rgb(const con::Console& a, const con::Console& b) {
    static con::RgbScreen ra, rb;
    con::rgb_screen(a, ra);
    con::rgb_screen(b, rb);
    return std::memcmp(ra.data(), rb.data(), sizeof ra) == 0;
}

bool same(const con::Console& a, const ansi::State& sa, const con::Console& b, const ansi::State& sb) {
    return same_rgb(a, b) && sa.fg_rgb == sb.fg_rgb && sa.bg_rgb == sb.bg_rgb &&
           std::memcmp(con::screen(a).data(), con::screen(b).data(), sizeof(con::Screen)) == 0 && a.x == b.x && a.y == b.y &&
           a.ice == b.ice && a.bell == b.bell && sa.mode == sb.mode && sa.attr == sb.attr && sa.wrap == sb.wrap &&
           sa.saved_x == sb.saved_x && sa.saved_y == sb.saved_y && (sa.mode != ansi::State::csi || same_params(sa, sb));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static con::Console c;
    c = con::make_console();
    con::bind(c);
    dos::Stdout o{};
    // The first byte picks the piece length, so splits fall everywhere, and
    // whether ?33h/l are heard.
    const uint8_t first = size ? data[0] : 0;
    const size_t piece = first % 17 + 1;
    const bool ice_codes = first & 0x80;
    o.ansi.ice_codes = ice_codes;
    o.ansi.rgb_codes = first & 0x40;
    const uint8_t* p = size ? data + 1 : data;
    const size_t n = size ? size - 1 : 0;
    for (size_t i = 0; i < n; i += piece) {
        size_t k = i + piece <= n ? piece : n - i;
        dos::write(c, o, p + i, int(k));
        if (c.x < 1 || c.x > con::cols || c.y < 1 || c.y > con::rows) std::abort();
        if (o.ansi.nparams < 0 || o.ansi.nparams > ansi::max_params + 1) std::abort();
        const ansi::State& s = o.ansi;
        if (s.saved_x < 1 || s.saved_x > con::cols || s.saved_y < 1 || s.saved_y > con::rows) std::abort();
    }

    static con::Console a, b;
    a = con::make_console();
    b = con::make_console();
    ansi::State sa, sb;
    sa.ice_codes = sb.ice_codes = ice_codes;
    sa.rgb_codes = sb.rgb_codes = first & 0x40;
    for (size_t i = 0; i < n; ++i) ansi::put(a, sa, p[i]);
    // Pieces of another length than above, so the two splits differ.
    const size_t bulk_piece = (first >> 3) % 29 + 1;
    for (size_t i = 0; i < n; i += bulk_piece) {
        ansi::write(b, sb, p + i, i + bulk_piece <= n ? bulk_piece : n - i);
    }
    if (!same(a, sa, b, sb)) std::abort();
    return 0;
}
