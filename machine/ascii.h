// Letter case in ASCII only: DOS names and file extensions compare this
// way, whatever the locale, and bytes above 0x7F stay as they are.
#pragma once
#include <cstdint>

namespace ascii {

constexpr uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }
constexpr uint8_t lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }

// As strcmp, without regard to case.
constexpr int compare_nocase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const uint8_t x = upper(uint8_t(*a)), y = upper(uint8_t(*b));
        if (x != y || !x) return int(x) - int(y);
    }
}

}  // namespace ascii
