// The two pictures built into the viewer: rows of cells,
// row-major, each cell its code page 437 character and then its attribute.
#pragma once
#include <array>

#include "console.h"

// The main screen behind the file chooser, drawn on screen rows 1-24. The
// chooser writes the file names into its list area, columns 35-46 of rows 6-16.
extern const std::array<con::Cell, 80 * 24> IMAGEDATA;

// The help page that slides in during the intro, drawn on screen rows 3-22.
extern const std::array<con::Cell, 80 * 20> HELP;
