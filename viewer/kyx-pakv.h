// The viewer's frame, intro, art display and fade.
#pragma once
#include "art.h"
#include "dos.h"

namespace kyx {

[[noreturn]] void main();
[[noreturn]] void early_exit();

void intro();
void drop(char letter, int x);
void color(char letter, int color, int x);

// Shows a file, then (with wait) a closing prompt. With PATH, "%" pauses
// as options().pause says (by_name: in .KYX files only), and the console's
// history, where it has one, is cleared first: it is this file's rows.
bool printfile(const char* filename, int wait);
// The same for a stream already open (nullptr: one that could not be, shown
// as empty), which it closes; filename is its name. From the chooser with PATH, a key while drawing skips to the
// next prompt, a prompt looks back through the picture, and Esc there
// leaves: false then.
bool show(dos::FILE* fp, const char* filename, int wait, bool from_chooser);
// A picture of a format beside ANSI, from the chooser with PATH: put on the
// console (its first 80 columns, the rest of its rows in the look-back),
// then the closing prompt. False when Esc was pressed there.
bool show_art(const formats::Picture& p);
// With PATH, how the next file shows: the blink bit is a bright background
// when its SAUCE says so (ice; never in .KYX files), and the line speed
// from the options.
void look_for(const char* name, bool ice);
void pause();
void fade();

}  // namespace kyx
