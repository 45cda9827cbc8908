// What the console needs from whatever shows it: a keyboard, a clock and a
// way out. Two hosts implement this: the headless one (tests, kyx-render)
// and the terminal back-end (the viewer). A program links exactly one.
#pragma once
#include <cstdint>
#include "console.h"

namespace con::host {

// Blocks until a key word is in c.keys (reading the real keyboard if there
// is one), after showing the screen. Returns false when no key will ever
// come (end of input); the caller then ends the program.
bool wait_key(Console& c);

// A real wait: shows the screen, then sleeps. c.clock_us is already advanced.
void sleep_ms(Console& c, unsigned ms);

// Modelled cost of console work, already added to c.clock_us. The terminal
// host paces itself against it and shows frames as it goes; headless, free.
void spend(Console& c, unsigned us);

// Ends the program with code after handing the terminal back.
[[noreturn]] void quit(Console& c, int code);

}  // namespace con::host
