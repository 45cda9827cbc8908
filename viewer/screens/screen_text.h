// Screen pictures written as text, turned into cells at compile time.
//
// A picture is three maps of the same size, one string per screen row and one
// character per cell, laid out as `cells2txt -a` prints a screen:
//   glyphs  the cell's character, written as its code page 437 glyph in UTF-8
//           ("▀" is 0xDF, "░" 0xB0, "↑" 0x18, "■" 0xFE, ...)
//   fg      foreground colour, one hex digit 0-9, A-F
//   bg      background colour, 0-7; blink is never set
// In both colour maps '.' also stands for 0, black, so that shapes show.
// The n-th character of a row is column n. Rows are raw strings, R"(...)",
// so a backslash needs no escape and the three maps line up column for column.
// A map row that is not exactly one row wide, a glyph outside code page 437
// or a bad colour digit stops the build.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console.h"
#include "cp437.h"

namespace pic {

// Not constexpr: reaching it while a picture is built is a compile error
// that names the fault.
void bad_picture(const char* why);

// The code page 437 glyphs sorted by Unicode, for a binary search: a linear
// one for every cell of a picture is more than some compilers allow.
struct Glyph {
    char32_t u;
    uint8_t byte;
};
consteval std::array<Glyph, 256> make_by_unicode() {
    std::array<Glyph, 256> t{};
    for (int b = 0; b < 256; ++b) {
        int k = b;
        for (; k > 0 && t[k - 1].u > cp437::glyph[b]; --k) t[k] = t[k - 1];
        t[k] = {cp437::glyph[b], uint8_t(b)};
    }
    return t;
}
inline constexpr std::array<Glyph, 256> by_unicode = make_by_unicode();

// The code page 437 byte whose glyph is u; a blank is always 0x20.
consteval uint8_t byte_of(char32_t u) {
    if (u >= 0x20 && u < 0x7F) return uint8_t(u);
    std::size_t lo = 0, hi = by_unicode.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (by_unicode[mid].u < u)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == by_unicode.size() || by_unicode[lo].u != u) bad_picture("glyph not in code page 437");
    return by_unicode[lo].byte;
}

// Decodes the UTF-8 character at s[i] and moves i past it.
consteval char32_t next_utf8(std::string_view s, std::size_t& i) {
    const auto b = [&](std::size_t k) { return char32_t(static_cast<unsigned char>(s[k])); };
    const char32_t lead = b(i);
    int more = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (more < 0 || i + more >= s.size()) bad_picture("broken UTF-8");
    char32_t u = more == 0 ? lead : lead & (0x3F >> more);
    for (int k = 1; k <= more; ++k) u = u << 6 | (b(i + k) & 0x3F);
    i += more + 1;
    return u;
}

consteval int colour(char d, int max) {
    const int v = d == '.' ? 0 : d >= '0' && d <= '9' ? d - '0' : d >= 'A' && d <= 'F' ? d - 'A' + 10 : 99;
    if (v > max) bad_picture("colour digit out of range");
    return v;
}

// The cells of a picture W cells wide, row-major.
template <std::size_t W, std::size_t H>
consteval std::array<con::Cell, W * H> paint(const std::array<std::string_view, H>& glyphs,
                                             const std::array<std::string_view, H>& fg,
                                             const std::array<std::string_view, H>& bg) {
    std::array<con::Cell, W * H> out{};
    for (std::size_t y = 0; y < H; ++y) {
        if (fg[y].size() != W || bg[y].size() != W) bad_picture("colour row not one row wide");
        std::size_t i = 0;
        for (std::size_t x = 0; x < W; ++x) {
            if (i >= glyphs[y].size()) bad_picture("glyph row too short");
            out[y * W + x] = {byte_of(next_utf8(glyphs[y], i)),
                              uint8_t(colour(bg[y][x], 7) << 4 | colour(fg[y][x], 15))};
        }
        if (i != glyphs[y].size()) bad_picture("glyph row too long");
    }
    return out;
}

}  // namespace pic
