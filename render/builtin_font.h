// The font a picture is drawn in when none is named: the VGA ROM set of the
// text mode its SAUCE names, or for an Amiga font ISO-8859-1.
#pragma once
#include <cstdint>

#include "font.h"

namespace render {

enum class Builtin : uint8_t { vga_8x16, ega_8x14, vga_8x8, latin1_8x16 };

// "IBM VGA" 8x16, "IBM VGA50" and "IBM EGA43" 8x8, "IBM EGA" 8x14, each
// with any code page after it (drawn as 437, the ROM's only one); the Amiga
// fonts Latin-1; anything else, or nothing, 8x16.
Builtin for_sauce_font(const char* name);

void load(Builtin b, Font& f);

}  // namespace render
