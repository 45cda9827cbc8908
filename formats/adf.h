// Artworx ADF: a version byte, the EGA's 64-colour palette (of which 16
// are used), an 8 x 16 font of 256 glyphs, then cells 80 columns wide.
#pragma once
#include "art.h"

namespace formats {

inline constexpr size_t adf_header = 1 + 192 + 4096;
bool read_adf(const uint8_t* d, size_t n, Picture& p);

}  // namespace formats
