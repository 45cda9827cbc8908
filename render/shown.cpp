// Names as they may go to a terminal.
#include "shown.h"

#include <cstdint>
#include <cstring>

#include "cp437.h"

namespace render {

namespace {

// The length of a UTF-8 sequence at p of a character from U+00A0 up, else 0.
int printable_utf8(const uint8_t* p) {
    const uint8_t c = p[0];
    const int more = c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xF0 && c < 0xF5 ? 3 : 0;
    if (more == 0) return 0;
    char32_t u = c & (0x3F >> more);
    for (int i = 1; i <= more; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        u = u << 6 | (p[i] & 0x3F);
    }
    const char32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (u < least[more] || u < 0xA0 || u > 0x10FFFF || (u >= 0xD800 && u < 0xE000)) return 0;
    return more + 1;
}

}  // namespace

const char* shown(const char* name) {
    static char buf[2][16384];
    static int turn = 0;
    char* b = buf[turn ^= 1];
    size_t n = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(name);
    while (*p && n + 5 < sizeof buf[0]) {
        const uint8_t c = *p;
        if (c < 0x80) {
            b[n++] = c < 0x20 || c == 0x7F ? '?' : char(c);
            ++p;
        } else if (int len = printable_utf8(p)) {
            std::memcpy(b + n, p, size_t(len));
            n += size_t(len);
            p += len;
        } else {
            n += size_t(cp437::utf8(cp437::glyph[c], b + n));
            ++p;
        }
    }
    b[n] = 0;
    return b;
}

}  // namespace render
