// PCBoard colour codes: text 80 columns wide where "@X" and two hex digits
// (background, then foreground) set the colour, "@CLS@" clears the page
// and "@POS:n@" moves to column n. Other @ codes are text.
#pragma once
#include "art.h"

namespace formats {

bool read_pcboard(const uint8_t* d, size_t n, Picture& p);

}  // namespace formats
