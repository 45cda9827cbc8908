// A picture as an indexed PNG in the VGA palette, drawn in a bitmap font.
#pragma once
#include "font.h"
#include "picture.h"

namespace render {

// Over a regular file or a new name, writes to a temporary name beside it
// and renames that into place, so a failure or a signal never leaves a
// partial file under path. A FIFO or a device is written directly, as is
// standard output for "-"; a terminal is refused. False with errno-style
// text in why.
bool write_png(const char* path, const Picture& pic, const Font& font, bool nine, const char*& why);

}  // namespace render
