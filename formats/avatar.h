// Avatar/0: text 80 columns wide with ^L (clear, colour 3), ^Y c n (c n
// times) and ^V codes: ^A a colour, ^B blink, ^C ^D ^E ^F the pen up, down,
// left, right, ^G clear to the end of the row, ^H row column.
#pragma once
#include "art.h"

namespace formats {

bool read_avatar(const uint8_t* d, size_t n, Picture& p);

}  // namespace formats
