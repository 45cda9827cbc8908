// Shared helpers for tests: a fresh headless console, screens as text.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "console.h"
#include "dos.h"
#include "headless.h"

namespace th {

// A fresh console bound as the active one, standard output reset.
inline con::Console& fresh(uint8_t attr = 0x07) {
    static con::Console c;
    c = con::make_console();
    c.attr = attr;
    con::bind(c);
    dos::reset_out();
    con::headless::reset();
    return c;
}

inline void keys(con::Console& c, std::initializer_list<uint16_t> ks) {
    for (auto k : ks) con::push_key(c.keys, k);
}
inline constexpr uint16_t up = 72 << 8, down = 80 << 8, pgup = 73 << 8, pgdn = 81 << 8,
                          home = 71 << 8, end = 79 << 8, left = 75 << 8, right = 77 << 8,
                          enter = 13, esc = 27;

// Row y (1-based) of a screen as its character bytes.
inline std::string row(const con::Screen& s, int y, int x0 = 1, int x1 = con::cols) {
    std::string r;
    for (int x = x0; x <= x1; ++x) r += char(s[con::at(x, y)].ch);
    return r;
}
inline uint8_t attr(const con::Screen& s, int x, int y) { return s[con::at(x, y)].attr; }
inline uint8_t ch(const con::Screen& s, int x, int y) { return s[con::at(x, y)].ch; }

inline void out(const std::string& bytes) {
    dos::write(con::active(), dos::out(), reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()));
}

}  // namespace th
