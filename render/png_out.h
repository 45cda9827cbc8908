// A picture as an indexed PNG in the VGA palette, drawn in a bitmap font.
#pragma once
#include "font.h"
#include "picture.h"

namespace render {

// Writes to a temporary name beside path and renames it into place, so a
// failure never leaves a partial file under path. False with errno-style
// text in why.
bool write_png(const char* path, const Picture& pic, const Font& font, bool nine, const char*& why);

}  // namespace render
