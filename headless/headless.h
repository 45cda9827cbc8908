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
    Screen last{};   // the screen at the latest key wait
    RgbScreen last_rgb{};  // and its 24-bit colours
    int waits = 0;   // key waits seen, recorded or not
    int sleeps = 0;  // delay calls
    uint64_t slept_ms = 0;
};
Record& record();
void reset();  // clears the record

// An asciicast v2 recording of the screen as the viewer would draw it: a
// frame wherever the viewer's host would show one (a paced slice, a delay,
// a key wait), as an event of the terminal bytes paint gives for it.
struct Cast {
    int fd = -1;  // -1: not recording
    int err = 0;  // errno of the first failed write
    paint::Term term;
};
Cast& cast();
bool cast_start(int fd);  // header line; false on a failed write
void cast_frame(const Console& c, uint64_t at_us);  // the screen as shown at at_us

}  // namespace con::headless
