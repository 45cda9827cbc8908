// TundraDraw (.TND): a version byte (24) and "TUNDRA24", then a stream of
// glyphs 80 columns wide with codes that move the pen (1: row and column)
// and set 24-bit colours (2: foreground, 4: background, 6: both, each
// followed by the glyph to draw). Its colours become a palette of 16: the
// first 16 seen, VGA ones at their own index; past 16, the nearest kept.
#pragma once
#include "art.h"

namespace formats {

bool is_tundra(const uint8_t* d, size_t n);
bool read_tundra(const uint8_t* d, size_t n, Picture& p);

}  // namespace formats
