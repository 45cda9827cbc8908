/*
 * Runs the program from the intro to the exit screen and hands the command line's options to the
 * art display. main() plays the intro unless it is ruled out, paints the backdrop, gives control
 * to a chooser and ends in early_exit(). The intro's loops all ask skip_intro(), which keeps its
 * answer in frame(); the display calls share the art state kept there too.
 */
#include "kyx-pakv.h"

#include <cstdio>
#include <cstring>

#include "chooser.h"
#include "dodir.h"
#include "options.h"
#include "platform.h"
#include "screens.h"
#include "scrollback.h"
#include "show.h"

namespace kyx {

Frame& frame() {
    static constinit Frame f;
    return f;
}

namespace {
bool modern() { return options().modern; }

// With PATH, a key during the intro ends it; the key is used up.
bool skip_intro() {
    Frame& f = frame();
    // The flag is tested first and stays set, so one key ends all the nested loops and no second
    // one is taken.
    if (!f.intro_skipped && modern() && con::kbhit(con::active())) {
        display::key_word(con::active());
        f.intro_skipped = true;
    }
    return f.intro_skipped;
}
}  // namespace

int main() {
    _setcursortype(0);
    if (!options().no_intro && !(modern() && file_alone())) intro();
    puttext(1, 1, 80, 24, IMAGEDATA.data());
    if (modern()) choose();
    else do_dir(".");
    return early_exit();
}

int early_exit() {
    printf("\x1b[40m\x1b[2J"
           "\x1b[0;1;30mCod"
           "\x1b[0med By M"
           "\x1b[1moon"
           "\x1b[36mree"
           "\x1b[0;36mf  K"
           "\x1b[1;34myX "
           "\x1b[0;34m'93"
           "\x1b[0m");
    textcolor(LIGHTGRAY);
    textbackground(BLACK);
    _setcursortype(2);
    return 0;
}

void intro() {
    char string[44];
    std::strcpy(string, "KyX ANSi Viewing Utility - Moonreef KyX '93");
    frame().intro_skipped = false;
    clrscr();
    textcolor(MAGENTA);
    for (int i = 0; i < 43 && !skip_intro(); ++i) drop(string[i], 15 + i);
    textcolor(LIGHTMAGENTA);
    for (int i = 0; i < 43 && !skip_intro(); ++i) color(string[i], DARKGRAY, 15 + i);
    // The panel grows from the right edge by one column a step, until n = 1 covers columns 1 to
    // 80.
    for (int n = 80; n >= 1 && !skip_intro(); --n) {
        puttext(n, 3, 80, 22, HELP.data());
        delay(10);
    }
    if (frame().intro_skipped) return;
    gotoxy(1, 24);
    pause();
}

void drop(char letter, int x) {
    for (int y = 1; y <= 11 && !skip_intro(); ++y) {
        if (y > 1) {
            gotoxy(x, y - 1);
            putch(' ');
        }
        gotoxy(x, y);
        putch(letter);
        delay(5);
    }
}

// Moves the letter up from row 12 as two copies, one in color at y and a bright one at y - 1. Each
// step blanks y + 1, so the bright letter ends on row 1 with the other below it on row 2.
void color(char letter, int color, int x) {
    for (int y = 12; y >= 2 && !skip_intro(); --y) {
        gotoxy(x, y + 1);
        putch(' ');
        textcolor(color);
        gotoxy(x, y);
        putch(letter);
        delay(1);
        textcolor(LIGHTMAGENTA);
        gotoxy(x, y - 1);
        putch(letter);
        delay(1);
    }
}

display::Options art_options() {
    const Options& o = options();
    // Filled by position, so the values must keep the field order of display::Options.
    return display::Options{o.modern, o.pause, o.ice, o.instant, o.byte_cost_us, o.columns};
}

void look_for(const char* name, bool ice, int width) { display::look_for(art_options(), name, ice, width); }

bool printfile(const char* filename, int wait) {
    return display::printfile(frame().art, art_options(), filename, wait);
}

bool show(FILE* fp, const char* filename, int wait, bool from_chooser) {
    return display::show(frame().art, art_options(), fp, filename, wait, from_chooser);
}

bool show_art(const formats::Picture& p) { return display::show_art(frame().art, art_options(), p); }

void pause() { display::pause(frame().art); }

}  // namespace kyx
