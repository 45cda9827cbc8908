#include "kyx-pakv.h"

#include <cstdio>
#include <cstring>

#include "chooser.h"
#include "dodir.h"
#include "keyhelp.h"
#include "options.h"
#include "platform.h"
#include "screens.h"
#include "scrollback.h"

namespace kyx {

namespace {
// With PATH, how the file being shown behaves (set by look_for).
bool browsing = false;       // shown from the chooser: its prompts look back, and Esc leaves
bool skipping = false;       // a key asked for the rest up to the next prompt at once
unsigned skipped_cost_us = 0;  // the line speed given back there
bool left = false;           // Esc at a prompt: the rest is not shown
bool intro_skipped = false;

bool modern() { return options().modern; }

// The key word, both halves of an extended key at once.
int take_key() {
    int k = getch();
    return k == 0 ? getch() << 8 : k;
}

// With PATH, a key during the intro ends it; the key is used up.
bool skip_intro() {
    if (!intro_skipped && modern() && con::kbhit(con::active())) {
        take_key();
        intro_skipped = true;
    }
    return intro_skipped;
}
}  // namespace

void main() {
    _setcursortype(0);
    if (!options().no_intro && !(modern() && file_alone())) intro();
    puttext(1, 1, 80, 24, IMAGEDATA.data());
    if (modern()) choose();
    else do_dir(".");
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
    _setcursortype(2);
    exit(0);
}

void intro() {
    char string[44];
    std::strcpy(string, "KyX ANSi Viewing Utility - Moonreef KyX '93");
    intro_skipped = false;
    clrscr();
    textcolor(MAGENTA);
    for (int i = 0; i < 43 && !skip_intro(); ++i) drop(string[i], 15 + i);
    textcolor(LIGHTMAGENTA);
    for (int i = 0; i < 43 && !skip_intro(); ++i) color(string[i], DARKGRAY, 15 + i);
    for (int n = 80; n >= 1 && !skip_intro(); --n) {
        puttext(n, 3, 80, 22, HELP.data());
        delay(10);
    }
    if (intro_skipped) return;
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

namespace {
// Standard output, a run of bytes at a time: the same as a printf("%c") a byte.
// With PATH a key typed meanwhile is looked for every few milliseconds of
// drawing, and makes the rest up to the next prompt cost nothing.
void out(const uint8_t* p, int n) {
    con::Console& c = con::active();
    if (!browsing) {
        dos::write(c, dos::out(), p, n);
        return;
    }
    while (n > 0) {
        constexpr unsigned look_us = 16'000;  // a frame
        int piece = c.byte_cost_us ? int(look_us / c.byte_cost_us) + 1 : n;
        if (piece > n) piece = n;
        dos::write(c, dos::out(), p, piece);
        p += piece;
        n -= piece;
        if (c.byte_cost_us && con::kbhit(c)) {
            take_key();
            skipping = true;
            skipped_cost_us = c.byte_cost_us;
            c.byte_cost_us = 0;
        }
    }
}
// The line speed as it was before a skip.
void end_skip() {
    if (skipping) con::active().byte_cost_us = skipped_cost_us;
    skipping = false;
}

bool kyx_name(const char* name) {
    const char* dot = std::strrchr(name, '.');
    return dot && (dot[1] | 0x20) == 'k' && (dot[2] | 0x20) == 'y' && (dot[3] | 0x20) == 'x' && !dot[4];
}
}  // namespace

void look_for(const char* name, bool ice) {
    con::Console& c = con::active();
    const bool kyx = kyx_name(name);
    const Options& o = options();
    c.ice = o.ice == Ice::on || (o.ice == Ice::by_file && !kyx && ice);
    dos::out().ansi.ice_codes = o.ice == Ice::by_file && !kyx;
    if (o.instant) c.byte_cost_us = 0;
    else if (o.byte_cost_us) c.byte_cost_us = o.byte_cost_us;
}

bool printfile(const char* filename, int wait) {
    // A file gone or unreadable since the listing reads as an empty one.
    return show(fopen(filename, "r"), filename, wait, false);
}

bool show(FILE* fp, const char* filename, int wait, bool from_chooser) {
    gotoxy(1, 1);
    clrscr();
    left = false;
    browsing = from_chooser && modern();
    con::Console& c = con::active();
    if (modern() && c.history) con::clear(*c.history);
    const Pause how = options().pause;
    const bool pauses = !modern() || how == Pause::always || (how == Pause::by_name && kyx_name(filename));
    uint8_t buf[512];
    int n;
    while (!left && (n = fread(fp, buf, int(sizeof buf))) > 0) {
        int from = 0;
        // "%" is rare: looked for with memchr, not a byte at a time.
        while (pauses && !left) {
            const void* mark = std::memchr(buf + from, '%', size_t(n - from));
            if (!mark) break;
            const int i = int(static_cast<const uint8_t*>(mark) - buf);
            out(buf + from, i - from);
            pause();
            from = i + 1;
        }
        if (!left) out(buf + from, n - from);
    }
    if (wait && !left) pause();
    end_skip();
    fclose(fp);
    browsing = false;
    return !left;
}

void pause() {
    char pause[35];
    std::strcpy(pause, "\x1b[255D\x1b[0;1m[P\x1b[0mAU\x1b[1;30mSE]\x1b[0m");
    _setcursortype(0);
    printf("%s", pause);
    if (!browsing) {
        getch();
    } else {
        static constexpr const char* keys[] = {
            "Up Down PgUp PgDn  look back through the picture",
            "Home End           its first and its last screen",
            "mouse wheel        three rows back or on",
            "Esc                back to the list",
            "any other key      on with the picture",
            "? F1               these keys",
        };
        con::Console& c = con::active();
        end_skip();
        // Where the view is goes on the prompt's row, and goes again with it.
        const int y = c.y;
        con::Row row;
        std::memcpy(row.data(), c.cells.data() + con::at(1, y), sizeof row);
        int key;
        for (;;) {
            where_line(c, c.history ? c.history->count : 0, y);
            key = take_key();
            if ((key & 0xFF) == 0 && scrolls(key >> 8)) key = look_back(c, key >> 8);
            if (key != '?' && key != 59 << 8) break;
            key_help(c, "Keys at the prompt", keys, int(sizeof keys / sizeof *keys));
        }
        std::memcpy(c.cells.data() + con::at(1, y), row.data(), sizeof row);
        left = key == 27;
    }
    for (int i = 0; i < 33; ++i) printf("\b");
}

void fade() {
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
