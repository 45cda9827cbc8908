// The text part of the stream formats (PCBoard, Avatar): CR, LF, TAB and
// the end-of-file mark, the rest drawn as code page 437 glyphs.
#pragma once
#include "art.h"

namespace formats {

// False at the end-of-file mark (Ctrl-Z); room false once the store is full.
bool text_byte(Picture& p, Pen& pen, uint8_t b, bool& room);
void page(Picture& p, Pen& pen);  // a cleared page: the picture starts again

}  // namespace formats
