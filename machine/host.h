// What the console needs from whatever shows it: a keyboard, a clock and a
// way out. This is the one seam between the emulated PC and the world.
// Two hosts implement it, term/term.cpp (the viewer on a real terminal)
// and headless/host_headless.cpp (tests, kyx-render); a program links
// exactly one. Each host's .cpp includes this header, defines the five
// functions below and then the table `implementation` from them: a host
// that leaves one out does not link, and two hosts in one program collide
// (tests/both_hosts.cpp checks that they do).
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

// How many of c's c.width columns are in sight at once (those from c.pan
// on): all of them where the host has room.
int columns(const Console& c);

struct Host {
    bool (*wait_key)(Console&);
    void (*sleep_ms)(Console&, unsigned);
    void (*spend)(Console&, unsigned);
    void (*quit)(Console&, int);
    int (*columns)(const Console&);
};
extern const Host implementation;

}  // namespace con::host
