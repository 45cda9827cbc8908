// Any bytes as each picture format, with any SAUCE hints: the readers stay
// inside the bytes they are given and the store, the picture they give is
// within its bounds, the reason is one line, and the picture goes onto the
// console without a cell outside it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "formats.h"
#include "on_console.h"

namespace {
std::unique_ptr<formats::Picture> pic = std::make_unique<formats::Picture>();
con::Console console;
con::History history;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    // The first bytes choose the kind and the hints; the rest is the file.
    formats::Hints h;
    h.sauce = data[1] & 1;
    h.data_type = data[1] >> 4;
    h.file_type = data[2];
    h.flags = data[1] & 0x0E;
    const uint8_t* d = data + 3;
    const size_t n = size - 3;
    const auto kind = formats::Kind(1 + data[0] % 9);
    formats::Picture& p = *pic;
    const bool drawn = formats::read(kind, d, n, h, p);
    if (p.width < 1 || p.width > formats::max_width) std::abort();
    if (p.rows < 0 || int64_t(p.rows) * p.width > formats::max_cells) std::abort();
    if (drawn && p.rows == 0) std::abort();
    if (!std::memchr(p.why, 0, sizeof p.why) || std::strchr(p.why, '\n')) std::abort();
    if (p.font.height && (p.font.height > formats::max_glyph_rows || (p.font.count != 256 && p.font.count != 512)))
        std::abort();
    (void)formats::detect(d, n, h, (data[0] & 0x80) ? "A.XB" : "a");
    if (formats::art_end(kind, d, n, h) > n) std::abort();
    if (drawn) {
        console = con::make_console();
        console.history = &history;
        formats::draw_on(console, p);
        if (history.count > history.capacity || history.width != console.width) std::abort();
    }
    return 0;
}
