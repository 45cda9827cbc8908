// The terminal host: the console shown on the controlling terminal, and its
// keyboard. Implements con::host (host.h) for the viewer. Every word it
// shows is its caller's.
#pragma once
#include "console.h"
#include "paint.h"
#include "pixels.h"
#include "probe.h"

namespace term {

struct Texts {
    const char* program = "";      // what its lines on standard error begin with
    const char* notice_keys = "";  // the too-small notice's last line: the keys that still act
    // What is left on the terminal after a clean exit, made from the last
    // screen as text in the terminal's colours: at most cap bytes into out,
    // returning their count. nullptr: nothing is left.
    int (*farewell)(const con::Console& c, paint::Colors colors, char* out, int cap) = nullptr;
};

// The most a farewell may leave.
inline constexpr int farewell_max = paint::text_row_max + 8;

// Pixels wanted: automatic asks the terminal; the font draws them.
struct Pixels {
    probe::Want want = probe::Want::automatic;
    pixels::Font font;
};

// Opens /dev/tty and takes it over: raw input, the alternate screen, signal
// handlers that hand it back on every way out. Without a terminal, says so
// on standard error and returns false.
// With pixels wanted and the terminal able, frames are pixels. With mouse,
// the terminal reports the mouse (SGR form) for as long as the program
// holds it.
bool start(con::Console& c, const Texts& texts, const Pixels& want = {}, bool mouse = false);

// What start chose, text or pixels, and why: one line.
const char* pixels_note();

}  // namespace term
