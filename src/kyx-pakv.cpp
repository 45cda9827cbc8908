/*
 * Plays the intro, draws the frame, hands control to the file list and, once Esc ends that, prints
 * the exit screen and leaves the program. The list calls back here to show a chosen file with
 * printfile and to dissolve it with fade. Everything draws on the one console, so window, colours
 * and cursor shape are shared state, and a routine that narrows the window has to widen it again.
 */
#include "kyx-pakv.h"

#include <cstdio>
#include <cstring>

#include "dodir.h"
#include "platform.h"
#include "screens.h"

namespace kyx {

void main() {
    _setcursortype(0);
    intro();
    // Rows 1 to 24 also cover the prompt that intro left on row 24.
    puttext(1, 1, 80, 24, IMAGEDATA.data());
    do_dir(".");
    early_exit();
}

void early_exit() {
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
    // Brings back the cursor that main and pause switched off with 0.
    _setcursortype(2);
    exit(0);
}

void intro() {
    // The text is 43 characters plus its terminator, landing on columns 15 to 57; the loops below
    // count on that length.
    char string[44];
    std::strcpy(string, "KyX ANSi Viewing Utility - Moonreef KyX '93");
    clrscr();
    textcolor(MAGENTA);
    for (int i = 0; i < 43; ++i) drop(string[i], 15 + i);
    textcolor(LIGHTMAGENTA);
    for (int i = 0; i < 43; ++i) color(string[i], DARKGRAY, 15 + i);
    for (int n = 80; n >= 1; --n) {
        puttext(n, 3, 80, 22, HELP.data());
        delay(10);
    }
    gotoxy(1, 24);
    pause();
}

void drop(char letter, int x) {
    for (int y = 1; y <= 11; ++y) {
        if (y > 1) {
            gotoxy(x, y - 1);
            putch(' ');
        }
        gotoxy(x, y);
        putch(letter);
        delay(5);
    }
}

// Climbs from row 11, where drop left the letter, with a dark copy one row below. The last step, y
// = 2, leaves the bright letter on row 1 and its shadow on row 2.
void color(char letter, int color, int x) {
    for (int y = 12; y >= 2; --y) {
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

namespace {
// Standard output, a run of bytes at a time: the same as a printf("%c") a byte.
void out(const uint8_t* p, int n) { dos::write(con::active(), dos::out(), p, n); }
}  // namespace

void printfile(const char* filename, int wait) {
    gotoxy(1, 1);
    clrscr();
    // A file gone or unreadable since the listing reads as an empty one.
    FILE* fp = fopen(filename, "r");
    uint8_t buf[512];
    int n;
    while ((n = fread(fp, buf, int(sizeof buf))) > 0) {
        int from = 0;
        // Bytes go out in runs cut at each "%", which is a pause and is not itself printed:
        // "ab%cd" sends "ab", waits, then sends "cd".
        for (int i = 0; i < n; ++i) {
            if (buf[i] != '%') continue;
            out(buf + from, i - from);
            pause();
            from = i + 1;
        }
        out(buf + from, n - from);
    }
    if (wait) pause();
    fclose(fp);
}

void pause() {
    // The sequences, the text and the terminator fill all 35 bytes, so a longer prompt needs a
    // larger array.
    char pause[35];
    std::strcpy(pause, "\x1b[255D\x1b[0;1m[P\x1b[0mAU\x1b[1;30mSE]\x1b[0m");
    _setcursortype(0);
    printf("%s", pause);
    getch();
    for (int i = 0; i < 33; ++i) printf("\b");
}

void fade() {
    // Odd columns slide down and even ones up, a row a pass, so 25 passes empty all 25 rows.
    for (int pass = 0; pass < 25; ++pass) {
        for (int c = 1; c <= 79; c += 2) {
            window(c, 1, c, 25);
            insline();
            window(c + 1, 1, c + 1, 25);
            delline();
        }
    }
    window(1, 1, 80, 25);
}

}  // namespace kyx
