// iCE Draw IDF: a 12-byte header ("\x04" "1.4" and the window x1 y1 x2
// y2), cells with runs marked 01 00 (a 16-bit count, then the cell), and
// an 8 x 16 font and a 16-colour palette at the end.
#pragma once
#include "art.h"

namespace formats {

inline constexpr size_t idf_header = 12;
inline constexpr size_t idf_trailer = 4096 + 48;
bool is_idf(const uint8_t* d, size_t n);
bool read_idf(const uint8_t* d, size_t n, Picture& p);

}  // namespace formats
