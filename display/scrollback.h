// Looking back through a picture at its prompt: the rows that scrolled off
// the top (the console's history) and the screen, as one tall page.
#pragma once
#include "console.h"

namespace display {

// The next key word, both halves of an extended key at once (scan << 8).
int key_word(con::Console& c);

// Whether the scan code of an extended key moves the look-back view.
bool scrolls(int scan);

// Runs the look-back view from the key that opened it (Up, Down, PgUp,
// PgDn, Home or End) until a key that is not one of these, then puts the
// screen back exactly and returns that key word (scan << 8 for an extended key).
int look_back(con::Console& c, int scan);

}  // namespace display
