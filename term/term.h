// The terminal host: the console shown on the controlling terminal, and its
// keyboard. Implements con::host (host.h) for the viewer.
#pragma once
#include "console.h"
#include "pixels.h"
#include "probe.h"

namespace term {

// Pixels wanted: automatic asks the terminal; the font draws them.
struct Pixels {
    probe::Want want = probe::Want::automatic;
    pixels::Font font;
};

// Opens /dev/tty and takes it over: raw input, the alternate screen, signal
// handlers that hand it back on every way out. Without a terminal, says so
// on standard error and returns false.
// With pixels wanted and the terminal able, frames are pixels.
bool start(con::Console& c, const Pixels& want = {});

// What start chose, text or pixels, and why: one line.
const char* pixels_note();

}  // namespace term
