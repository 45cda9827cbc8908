// The command line: what the user asked for, filled once at start and read
// in a few named places. With no PATH the program is the 1993 viewer.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>

#include "show.h"

namespace kyx {

using display::Pause;
using display::Ice;
enum class Pixels : uint8_t { automatic, kitty, sixel, off };  // automatic: ask the terminal

inline constexpr int max_paths = 64;

struct Options {
    bool modern = false;   // a PATH was given: the pack viewer's ways
    int npaths = 0;
    std::array<const char*, max_paths> paths{};
    bool all = false;      // list every file, not only art
    bool no_intro = false;
    unsigned byte_cost_us = 0;  // emulated line speed; 0 keeps the console's own
    bool instant = false;  // each file shown at once
    Pause pause = Pause::by_name;
    Ice ice = Ice::by_file;
    Pixels pixels = Pixels::automatic;
    int columns = 0;       // --columns: every file at this width; 0: each at its own
    const char* drawn_note = nullptr;  // text or pixels and why, from the terminal host, for row 25
};

Options& options();

using display::min_baud, display::max_baud, display::min_columns, display::max_columns;

enum class Parsed : uint8_t { run, help, version, bad };
// Fills o from the command line; with Parsed::bad, why holds one line.
// PATHs are only collected here, not looked at.
Parsed parse(int argc, char** argv, Options& o, char* why, int cap);
void print_help(std::FILE* f);

}  // namespace kyx
