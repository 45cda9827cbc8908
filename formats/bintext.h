// BinaryText (.BIN): the text screen's memory as it was, a character and
// an attribute a cell, with no header. Its width comes from SAUCE
// (FileType is half the columns), else it is 160 columns.
#pragma once
#include "art.h"

namespace formats {

inline constexpr int bintext_default_width = 160;
int bintext_width(const Hints& h);
bool read_bintext(const uint8_t* d, size_t n, const Hints& h, Picture& p);

}  // namespace formats
