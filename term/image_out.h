// A picture of pixels (the console's graphics) on the terminal, fitted to
// the whole window, its aspect kept, centred: as one kitty image, as
// sixel, or, where the terminal draws no pixels, as symbols in its
// colours. The symbols and the sixel colours come from libchafa; the
// bytes are made here from pixels alone, and leave through a Sink.
#pragma once
#include "console.h"
#include "paint.h"
#include "pixels.h"

namespace image_out {

struct Target {
    int cols = 80, rows = 25;       // the terminal, in cells
    int cell_w = 0, cell_h = 0;     // a cell in pixels; 0 unknown
    pixels::Mode mode = pixels::Mode::off;  // off: symbols
    paint::Colors colors = paint::Colors::c16;
};

// The most pixels a picture is drawn with in pixel mode (a 4K window).
inline constexpr uint32_t max_shown = 3840 * 2160;

// The kitty image's own number, apart from those of the console's pixels.
inline constexpr uint32_t kitty_id = 0x7FFF'FF00;

// The screen cleared and the picture drawn; false when the sink failed.
// In kitty mode every image on the screen is deleted first.
bool show(const con::Graphics& g, const Target& t, pixels::Sink& out);

// What takes the picture away again: the screen left cleared.
const char* hide_text(pixels::Mode mode);

}  // namespace image_out
