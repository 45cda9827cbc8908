/*
 * Turns a SAUCE font name into one of four built-in glyph sets, then copies that set into a Font.
 * Amiga names must match whole, IBM names may carry a numeric suffix, and what matches neither
 * falls back to 8x16.
 */
#include "builtin_font.h"

#include <cstring>

#include "vga_fonts.h"

namespace render {

namespace {

// Folds ASCII letters only, whatever the locale; reads up to n bytes of both, so callers check
// lengths first.
bool same_ci(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const char x = a[i] >= 'a' && a[i] <= 'z' ? char(a[i] - 32) : a[i];
        const char y = b[i] >= 'a' && b[i] <= 'z' ? char(b[i] - 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

bool is_ci(const char* a, const char* b) {
    const size_t n = std::strlen(b);
    return std::strlen(a) == n && same_ci(a, b, n);
}

struct Named {
    const char* name;
    Builtin font;
};

constexpr Named ibm[] = {
    {"IBM VGA", Builtin::vga_8x16},
    {"IBM VGA50", Builtin::vga_8x8},
    {"IBM EGA", Builtin::ega_8x14},
    {"IBM EGA43", Builtin::vga_8x8},
};

constexpr const char* amiga[] = {
    "Amiga Topaz 1", "Amiga Topaz 1+", "Amiga Topaz 2",     "Amiga Topaz 2+",
    "Amiga P0T-NOoDLE", "Amiga MicroKnight", "Amiga MicroKnight+", "Amiga mOsOul",
};

}  // namespace

Builtin for_sauce_font(const char* name) {
    for (const char* a : amiga)
        if (is_ci(name, a)) return Builtin::latin1_8x16;
    for (const Named& n : ibm) {
        const size_t len = std::strlen(n.name);
        // A prefix match alone is not enough: "IBM VGA50 437" passes for "IBM VGA", but the "5"
        // left over is no space, so the loop goes on to "IBM VGA50", where " 437" is accepted.
        if (std::strlen(name) < len || !same_ci(name, n.name, len)) continue;
        const char* rest = name + len;
        if (!*rest) return n.font;
        // A code page: " 437", " 850" ...
        if (*rest++ != ' ' || !*rest) continue;
        while (*rest >= '0' && *rest <= '9') ++rest;
        if (!*rest) return n.font;
    }
    return Builtin::vga_8x16;
}

void load(Builtin b, Font& f) {
    const uint8_t* from = vga::rom_8x16.data();
    f.height = 16;
    f.runs_on = true;
    switch (b) {
    case Builtin::vga_8x16: break;
    case Builtin::ega_8x14: from = vga::rom_8x14.data(), f.height = 14; break;
    case Builtin::vga_8x8: from = vga::rom_8x8.data(), f.height = 8; break;
    case Builtin::latin1_8x16: from = vga::latin1_8x16.data(), f.runs_on = false; break;
    }
    f.count = 256;
    // 256 glyphs of height bytes each: 4096, 3584 or 2048 bytes, so height must be set before
    // this.
    std::memcpy(f.bytes.data(), from, size_t(256) * size_t(f.height));
}

}  // namespace render
