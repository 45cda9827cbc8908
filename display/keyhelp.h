// The keys of the place the user is in, in a box over the screen, until
// any key; the screen is put back exactly.
#pragma once
#include "console.h"

namespace display {

// lines: "key  what it does", at most 60 columns and 20 lines.
void key_help(con::Console& c, const char* title, const char* const* lines, int n);

}  // namespace display
