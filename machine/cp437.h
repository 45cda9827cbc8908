// Code page 437 and the VGA text palette, as the terminal back-end shows them.
// The control range is drawn as the glyphs the VGA character ROM has there,
// so no cell byte is ever sent to a terminal as a control.
#pragma once
#include <array>
#include <cstdint>

namespace cp437 {

namespace detail {
inline constexpr std::array<char32_t, 32> low = {
    U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};
inline constexpr std::array<char32_t, 128> high = {
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0',
    U' ',  // 0xFF, a no-break space: a plain one keeps it one byte wide everywhere
};

constexpr std::array<char32_t, 256> make_glyphs() {
    std::array<char32_t, 256> g{};
    for (int i = 0; i < 32; ++i) g[i] = low[i];
    for (int i = 32; i < 127; ++i) g[i] = char32_t(i);
    g[127] = U'\u2302';
    for (int i = 0; i < 128; ++i) g[128 + i] = high[i];
    return g;
}
}  // namespace detail

inline constexpr std::array<char32_t, 256> glyph = detail::make_glyphs();

// Writes u as UTF-8 into out (room for 4 bytes); returns the length.
constexpr int utf8(char32_t u, char* out) {
    if (u < 0x80) {
        out[0] = char(u);
        return 1;
    }
    if (u < 0x800) {
        out[0] = char(0xC0 | (u >> 6));
        out[1] = char(0x80 | (u & 0x3F));
        return 2;
    }
    if (u < 0x10000) {
        out[0] = char(0xE0 | (u >> 12));
        out[1] = char(0x80 | ((u >> 6) & 0x3F));
        out[2] = char(0x80 | (u & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (u >> 18));
    out[1] = char(0x80 | ((u >> 12) & 0x3F));
    out[2] = char(0x80 | ((u >> 6) & 0x3F));
    out[3] = char(0x80 | (u & 0x3F));
    return 4;
}

constexpr int utf8_len(char32_t u) { return u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4; }

// The 16 VGA text colours, 0xRRGGBB.
inline constexpr std::array<uint32_t, 16> vga_rgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// ANSI colour numbers count red first, VGA counts blue first.
inline constexpr std::array<uint8_t, 8> ansi_of_vga = {0, 4, 2, 6, 1, 5, 3, 7};

namespace detail {
// The xterm 256-colour entries above 15: a 6x6x6 cube, then 24 greys. The
// first 16 are left out since every terminal lets the user redefine them.
constexpr uint32_t xterm_rgb(int i) {
    constexpr int level[6] = {0, 95, 135, 175, 215, 255};
    if (i >= 232) {
        uint32_t v = uint32_t(8 + 10 * (i - 232));
        return v << 16 | v << 8 | v;
    }
    int n = i - 16;
    return uint32_t(level[n / 36]) << 16 | uint32_t(level[n / 6 % 6]) << 8 | uint32_t(level[n % 6]);
}

constexpr int dist2(uint32_t a, uint32_t b) {
    int d = 0;
    for (int s = 0; s <= 16; s += 8) {
        int x = int((a >> s) & 0xFF) - int((b >> s) & 0xFF);
        d += x * x;
    }
    return d;
}

constexpr std::array<uint8_t, 16> make_nearest() {
    std::array<uint8_t, 16> r{};
    for (int c = 0; c < 16; ++c) {
        int best = 16;
        for (int i = 17; i < 256; ++i)
            if (dist2(xterm_rgb(i), vga_rgb[c]) < dist2(xterm_rgb(best), vga_rgb[c])) best = i;
        r[c] = uint8_t(best);
    }
    return r;
}
}  // namespace detail

using detail::xterm_rgb;

// The nearest xterm-256 entry to each VGA colour.
inline constexpr std::array<uint8_t, 16> xterm256 = detail::make_nearest();

// The nearest xterm-256 entry above 15 to any 0xRRGGBB. The cube is a grid,
// so its nearest point is the nearest level of each channel; the nearest
// grey is the one nearest the channels' mean. The closer of the two wins,
// the cube on a tie (the same order as a search from 16 up).
constexpr uint8_t nearest256(uint32_t rgb) {
    constexpr int level[6] = {0, 95, 135, 175, 215, 255};
    auto cube = [&](int v) {
        int best = 0;
        for (int k = 1; k < 6; ++k)
            if ((v - level[k]) * (v - level[k]) < (v - level[best]) * (v - level[best])) best = k;
        return best;
    };
    const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
    const int ci = 16 + 36 * cube(r) + 6 * cube(g) + cube(b);
    // Grey k is 8 + 10k: the nearest to the mean m is round((m - 8) / 10),
    // kept to 0..23; 3m is r + g + b, so the rounding stays in integers.
    int k = (r + g + b - 24 + 15) / 30;
    k = k < 0 ? 0 : k > 23 ? 23 : k;
    const int gi = 232 + k;
    return uint8_t(detail::dist2(detail::xterm_rgb(gi), rgb) < detail::dist2(detail::xterm_rgb(ci), rgb) ? gi : ci);
}

}  // namespace cp437
