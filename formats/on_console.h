// A picture put on the console as the viewer shows it: as many of its
// columns as the console is wide, row by row, the rows past the 25th scrolling the first ones into
// the console's look-back rows, and the cursor left below the last row
// (on the 25th for a picture of 25). Its own palette becomes the nearest VGA colours and its own font
// the console's code page 437.
#pragma once
#include "art.h"
#include "console.h"

namespace formats {

void draw_on(con::Console& c, const Picture& p);

}  // namespace formats
