// The art display: a file written to standard output through the console,
// its "%" prompts, the look-back at them, and the column fade. What it does
// is set by the caller's Options, what it is in the middle of kept in the
// caller's State: it has no globals of its own.
#pragma once
#include <cstdint>

#include "art.h"
#include "console.h"
#include "dos.h"

namespace display {

enum class Pause : uint8_t { by_name, always, never };  // by_name: "%" pauses in .KYX files only
enum class Ice : uint8_t { by_file, on, off };          // by_file: SAUCE flag and ESC[?33h/l

struct Options {
    bool modern = false;        // the pack viewer's ways; false: the 1993 display
    Pause pause = Pause::by_name;
    Ice ice = Ice::by_file;
    bool instant = false;       // each file shown at once
    unsigned byte_cost_us = 0;  // emulated line speed; 0 keeps the console's own
    int columns = 0;            // with modern, the console's width for every file; 0: each its own
};

// The widths a user may give (the console's bounds).
inline constexpr long min_columns = con::cols, max_columns = con::max_cols;

// Line speeds a user may ask for, and a byte's time at one: ten bits on
// the line, a start bit, eight data bits and a stop bit.
inline constexpr long min_baud = 2400, max_baud = 115200;
constexpr unsigned cost_of_baud(long baud) { return unsigned(10'000'000 / baud); }

// How the file being shown behaves, set at its start.
struct State {
    bool browsing = false;         // shown from the chooser: its prompts look back, and Esc leaves
    bool skipping = false;         // a key asked for the rest up to the next prompt at once
    unsigned skipped_cost_us = 0;  // the line speed given back there
    bool left = false;             // Esc at a prompt: the rest is not shown
};

// With modern, how the next file shows: the blink bit is a bright
// background when its SAUCE says so (ice; never in .KYX files), the line
// speed from the options, and the console as wide as the options say, else
// as the file's width (its SAUCE's, 0 for none), else 80 columns; a new
// width clears the screen.
void look_for(const Options& o, const char* name, bool ice, int width);

// Shows a stream (nullptr: one that could not be opened, shown as empty),
// which it closes, then with wait a closing prompt; name is what "%" goes
// by. With modern, "%" pauses as o.pause says and the console's history,
// where it has one, is cleared first: it is this file's rows. From the
// chooser with modern, a key while drawing skips to the next prompt, a
// prompt looks back through the picture, and Esc there leaves: false then.
bool show(State& s, const Options& o, dos::FILE* fp, const char* name, int wait, bool from_chooser);
// The same for a file by name; one gone or unreadable reads as empty.
bool printfile(State& s, const Options& o, const char* name, int wait);

// A picture of a format beside ANSI, from the chooser with modern: put on
// the console as look_for made it (best at the picture's width), the rest
// of its rows in the look-back, then the closing prompt. False when Esc
// was pressed there.
bool show_art(State& s, const Options& o, const formats::Picture& p);

// The [PAUSE] prompt: a key, or while browsing the look-back and Esc.
void pause(State& s);

// The 1993 wipe: odd columns slide down, even ones up, 25 times.
void fade();

}  // namespace display
