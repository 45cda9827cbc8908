// The headless host: no terminal, no real time. Keys come from the console's
// key buffer as a test or tool fills it; once it runs dry every wait is
// answered with Esc, so any run of the viewer ends. Time is only modelled.
#pragma once
#include <array>
#include "console.h"
#include "paint.h"

namespace con::headless {

// Screens as they stood at the first key waits, for tests that look at the
// moment a prompt appears.
inline constexpr int max_snaps = 16;
struct Record {
    std::array<Screen, max_snaps> snaps{};
    std::array<int, max_snaps> cursor_x{}, cursor_y{};
    // Of a console of any width: the cursor's row whole, and the pan.
    std::array<WideRow, max_snaps> cursor_row{};
    std::array<int, max_snaps> pan{}, width{};
    std::array<con::Above, max_snaps> above{};  // the rows shown above the screen then
    Screen last{};   // the screen at the latest key wait
    // The picture shown instead of the screen at each of those key waits
    // (w and h 0 for none), and at the latest.
    std::array<Graphics, max_snaps> graphics{};
    Graphics last_graphics;
    RgbScreen last_rgb{};  // and its 24-bit colours
    int waits = 0;   // key waits seen, recorded or not
    int sleeps = 0;  // delay calls
    uint64_t slept_ms = 0;
};
Record& record();
void reset();  // clears the record

// How many columns the host has in sight, as a terminal of that width
// would: by default all of them. host::columns answers with it.
void set_columns(int n);

// An asciicast v2 recording of the screen as the viewer would draw it: a
// frame wherever the viewer's host would show one (a paced slice, a delay,
// a key wait), as an event of the terminal bytes paint gives for it.
struct Cast {
    int fd = -1;  // -1: not recording
    int err = 0;  // errno of the first failed write
    bool started = false;  // the header is written
    paint::Term term;
};
Cast& cast();
bool cast_start(int fd);  // ready to record into fd
// The screen as shown at at_us; the first frame writes the header line, as
// wide as the console is then.
void cast_frame(const Console& c, uint64_t at_us);

}  // namespace con::headless
