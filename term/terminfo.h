// What the terminal can do, from its terminfo entry (ncurses' libtinfo)
// rather than guessed from the name in TERM. Read once at start-up.
#pragma once
#include <array>

#include "paint.h"

namespace terminfo {

struct Caps {
    bool found = false;   // an entry that can address the cursor
    bool ansi = false;    // and does it with the CSI sequences the painter sends
    int colors = -1;      // "colors", -1 when not given
    bool rgb = false;     // "RGB" or "Tc": 24-bit colour
    std::array<char, 64> smcup{}, rmcup{};  // the alternate screen, empty without one
};

// Reads the entry of term (nullptr: $TERM) for the terminal on fd.
Caps probe(const char* term, int fd);

// The colours to draw in: none below 8, then what the entry or
// COLORTERM (truecolor, 24bit) says.
paint::Colors colours(const Caps& caps, const char* colorterm);

}  // namespace terminfo
