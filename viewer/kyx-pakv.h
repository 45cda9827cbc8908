// The viewer's frame and intro, and the art display as its options have it.
#pragma once
#include "dos.h"
#include "show.h"

namespace kyx {

// The frame's own state: the art display's, and whether a key ended the intro.
struct Frame {
    display::State art;
    bool intro_skipped = false;
};
Frame& frame();

// The program from the intro to the exit screen; returns the exit code,
// which the caller hands to dos::exit (tests look at the console instead).
int main();
int early_exit();

void intro();
void drop(char letter, int x);
void color(char letter, int color, int x);

// The art display (display/show.h) with the options of the command line.
display::Options art_options();
bool printfile(const char* filename, int wait);
bool show(dos::FILE* fp, const char* filename, int wait, bool from_chooser);
bool show_art(const formats::Picture& p);  // a picture of a format beside ANSI
void look_for(const char* name, bool ice, int width = 0);
void pause();
using display::fade;

}  // namespace kyx
