// Shared helpers for tests: a fresh headless console, screens as text, the
// art corpus that lives outside the repository.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console.h"
#include "dos.h"
#include "headless.h"
#include "keys.h"

namespace th {

// The art corpus: $KYX_CORPUS, else ../shared/corpus beside the source tree.
// It is never copied in, so a bare clone runs without it.
inline std::filesystem::path corpus_dir() {
    if (const char* e = std::getenv("KYX_CORPUS"); e && *e) return e;
    return (std::filesystem::path(KYX_SOURCE_DIR) / ".." / "shared" / "corpus").lexically_normal();
}
inline bool have_corpus() { return std::filesystem::is_directory(corpus_dir()); }

// Skips a test that needs the corpus where there is none; CI sets
// KYX_CORPUS_REQUIRED so that a corpus gone missing there fails instead.
#define REQUIRE_CORPUS()                                                                  \
    do {                                                                                  \
        if (!th::have_corpus()) {                                                         \
            if (std::getenv("KYX_CORPUS_REQUIRED"))                                       \
                FAIL() << "art corpus not found at " << th::corpus_dir().string();        \
            GTEST_SKIP() << "art corpus not found (set KYX_CORPUS or put it at "          \
                            "../shared/corpus): skipped";                                 \
        }                                                                                 \
    } while (0)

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

// Keys typed ahead, in order, as BIOS key words.
inline void press(con::Console& c, std::initializer_list<uint16_t> ks) {
    for (auto k : ks) con::push_key(c.keys, k);
}
using keys::up, keys::down, keys::pgup, keys::pgdn, keys::home, keys::end, keys::left, keys::right,
    keys::enter, keys::esc;

// Row y (1-based) of a screen as its character bytes.
inline std::string row(const con::Screen& s, int y, int x0 = 1, int x1 = con::cols) {
    std::string r;
    for (int x = x0; x <= x1; ++x) r += char(s[con::at(x, y)].ch);
    return r;
}
inline uint8_t attr(const con::Screen& s, int x, int y) { return s[con::at(x, y)].attr; }
inline uint8_t ch(const con::Screen& s, int x, int y) { return s[con::at(x, y)].ch; }

// Cell i of the screen in screen order, row-major from the top left: the
// console keeps its rows in a ring, so a flat index into it means nothing.
inline con::Cell& flat(con::Console& c, int i) { return con::cell(c, i % con::cols + 1, i / con::cols + 1); }
inline con::Cell flat(const con::Console& c, int i) { return con::cell(c, i % con::cols + 1, i / con::cols + 1); }

inline void out(const std::string& bytes) {
    dos::write(con::active(), dos::out(), reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()));
}

}  // namespace th
