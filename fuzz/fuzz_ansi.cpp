// Any bytes, written to standard output in pieces: the cursor stays on the
// screen and the console's invariants hold after every piece.
#include <cstdint>
#include <cstdlib>

#include "console.h"
#include "dos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static con::Console c;
    c = con::make_console();
    con::bind(c);
    dos::Stdout o{};
    // The first byte picks the piece length, so splits fall everywhere.
    size_t piece = size ? data[0] % 17 + 1 : 1;
    for (size_t i = size ? 1 : 0; i < size; i += piece) {
        size_t n = i + piece <= size ? piece : size - i;
        dos::write(c, o, data + i, int(n));
        if (c.x < 1 || c.x > con::cols || c.y < 1 || c.y > con::rows) std::abort();
        if (o.ansi.nparams < 0 || o.ansi.nparams > ansi::max_params + 1) std::abort();
        const ansi::State& s = o.ansi;
        if (s.saved_x < 1 || s.saved_x > con::cols || s.saved_y < 1 || s.saved_y > con::rows) std::abort();
    }
    return 0;
}
