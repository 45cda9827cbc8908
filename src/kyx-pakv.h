// The viewer's frame, intro, art display and fade.
#pragma once
#include "dos.h"

namespace kyx {

[[noreturn]] void main();
[[noreturn]] void early_exit();

void intro();
void drop(char letter, int x);
void color(char letter, int color, int x);

// Shows a file, then (with wait) a closing prompt. With PATH, false when
// Esc at a prompt left it before its end.
bool printfile(const char* filename, int wait);
// The same for a stream already open (nullptr: filename is opened); closes it.
bool show(dos::FILE* fp, const char* filename, int wait);
// With PATH, how the next file shows: "%" pauses in .KYX files only, the
// blink bit is a bright background when its SAUCE says so (ice), the line
// speed from the options.
void look_for(const char* name, bool ice);
void pause();
void fade();

}  // namespace kyx
