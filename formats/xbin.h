// XBin: "XBIN" ^Z, width, height, font height and flags, then an optional
// palette (16 x 3 DAC bytes), an optional font (256 or 512 glyphs) and the
// cells, raw or in runs of up to 64.
#pragma once
#include "art.h"

namespace formats {

inline constexpr int xbin_header = 11;
bool is_xbin(const uint8_t* d, size_t n);
// False, with p.why, when d is no XBin or holds no cells; else the picture,
// with p.why saying what was wrong with it.
bool read_xbin(const uint8_t* d, size_t n, Picture& p);

}  // namespace formats
