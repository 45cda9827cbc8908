// PSF console fonts (PSF1 and PSF2, gzipped or not), as the Linux console
// loads them: glyphs in code page order, 8 pixels wide, one byte a row.
#pragma once
#include "font.h"

namespace psf {

// The first 256 or 512 glyphs into f. False with a reason in why (a short
// phrase) when the file cannot be used.
bool load(const char* path, render::Font& f, const char*& why);

}  // namespace psf
