// What kyx-render draws: the rows that scrolled off the top, oldest first,
// then the rows of the screen; a plain view of the console after a file.
#pragma once
#include "console.h"

namespace render {

struct Picture {
    const con::History* history = nullptr;  // null: the screen alone
    const con::Console* console = nullptr;
    int rows = 0;  // history rows + screen rows, trailing blank ones left out
    int width = con::cols;  // cells a row
    bool ice = false;
};

const con::Cell* row(const Picture& p, int i);
const con::Rgb* rgb_row(const Picture& p, int i);  // its 24-bit colours; null when it has none
bool has_rgb(const Picture& p);                     // whether any row has them

// The whole picture when canvas is set, else the 25 rows of the screen.
Picture picture(const con::Console& c, bool canvas);

}  // namespace render
