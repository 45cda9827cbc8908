#include "dodir.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kyx-pakv.h"
#include "platform.h"

namespace kyx {

namespace {

// The names listed. Static: at 213 KB the table is too big for a small stack.
char filenames[max_files][13];

// Why the folder could not be read, for standard error once the exit screen is up.
char failure[160];

// Where the highlight bar stands in the list window (35,6)-(46,17).
struct Bar {
    int16_t numf = 0;   // names in the table
    int16_t count = 0;  // the highlighted name's index
    int16_t where = 1;  // the bar's row in the window, 1-11
    int16_t lastf = 0;  // the name the bar just left, to draw again in normal colours
    int16_t last = 1;   // the row that name stands on now
    int showit = 1;     // 0: the last key redrew the page or moved nothing: no old bar to clear
};

// Rewrites list rows 1-11 with the names from first on, in normal colours.
void show_page(int16_t numf, int16_t first) {
    textcolor(WHITE);
    textbackground(BLACK);
    for (int r = 0; r < 11 && first + r < numf; ++r) {
        gotoxy(1, r + 1);
        cprintf("%-12s", filenames[first + r]);
    }
}

void say_failure() {
    if (failure[0]) {
        ssize_t r = ::write(2, failure, std::strlen(failure));
        (void)r;
    }
}

// The folder's *.KYX names into the table, as the directory gives them,
// the first eleven drawn as they come (the very first under the bar).
int16_t list_kyx(const char* path) {
    char search[67];
    ffblk ff;
    std::snprintf(search, sizeof search, "%.60s\\*.KYX", path);
    int found = findfirst(search, &ff, 0) == 0;
    failure[0] = 0;
    if (!found) {
        // An empty list hides a folder that could not be read at all.
        int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
        } else {
            std::snprintf(failure, sizeof failure, "kyx-pakv: cannot list %.60s: %s\n", path, std::strerror(errno));
            static const bool told = std::atexit(say_failure) == 0;
            (void)told;
        }
    }

    window(35, 6, 47, 16);
    textbackground(BLUE);
    textcolor(WHITE);
    int16_t n = 0;
    for (; found; found = findnext(&ff) == 0) {
        if (n == max_files) continue;
        gotoxy(1, n + 1);
        if (n <= 10) cprintf("%-12s", ff.ff_name);
        std::strcpy(filenames[n], ff.ff_name);
        textbackground(BLACK);
        ++n;
    }
    return n;
}

// The old bar's name in normal colours (unless there is none to clear),
// then the bar on the highlighted name.
void draw_bar(Bar& b) {
    if (b.showit == 1) {
        gotoxy(1, b.last);
        textcolor(WHITE);
        textbackground(BLACK);
        cprintf("%-12s", filenames[b.lastf]);
    } else {
        b.showit = 1;
    }
    gotoxy(1, b.where);
    textbackground(BLUE);
    cprintf("%-12s", filenames[b.count]);
    textbackground(BLACK);
}

// Scrolls the list's eleven rows by one, leaving row 12 of the window alone.
void scroll_list(bool down) {
    window(35, 6, 46, 16);
    gotoxy(1, 1);
    textbackground(BLACK);
    if (down) insline();
    else delline();
    window(35, 6, 46, 17);
}

void bar_up(Bar& b) {
    if (b.count == 0) {
        b.showit = 0;
    } else if (b.where > 1) {
        b.lastf = b.count;
        b.last = b.where;
        --b.where;
        --b.count;
    } else {
        b.lastf = b.count;
        --b.count;
        b.last = 2;  // the old name moves down a row with the list
        scroll_list(true);
    }
}

void bar_down(Bar& b) {
    if (b.count == b.numf - 1) {
        b.showit = 0;
    } else if (b.where <= 10) {
        b.lastf = b.count;
        b.last = b.where;
        ++b.where;
        ++b.count;
    } else {
        b.lastf = b.count;
        ++b.count;
        b.last = 10;
        scroll_list(false);
    }
}

// To the top row first; at the top, a page further up.
void page_up(Bar& b) {
    if (b.where != 1) {
        b.last = b.where;
        b.lastf = b.count;
        b.where = 1;
        b.count = int16_t(b.count + 1 - b.last);
    } else if (b.count == 0) {
        b.showit = 0;
    } else {
        b.count = b.count - 11 > 0 ? int16_t(b.count - 11) : int16_t(0);
        show_page(b.numf, b.count);
        b.lastf = b.count;
        b.last = 1;
        b.showit = 0;
    }
}

// To the bottom row (or the last name) first; there, a page further down.
void page_down(Bar& b) {
    if (b.where != 11) {
        b.last = b.where;
        b.lastf = b.count;
        int16_t to = int16_t(b.count + 11 - b.where);
        if (to > b.numf - 1) to = int16_t(b.numf - 1);
        b.where = int16_t(b.where + (to - b.count));
        b.count = to;
    } else if (b.count == b.numf - 1) {
        b.showit = 0;
    } else {
        b.count = b.count + 11 < b.numf ? int16_t(b.count + 11) : int16_t(b.numf - 1);
        show_page(b.numf, int16_t(b.count - 10));
        b.lastf = b.count;
        b.last = 11;
        b.showit = 0;
    }
}

// Shows a file over the whole screen, then fades it and puts the list back.
void view(const char* name) {
    char screen[4096];
    window(1, 1, 80, 25);
    gettext(1, 1, 80, 25, screen);
    printfile(name, 1);
    fade();
    puttext(1, 1, 80, 25, screen);
    window(35, 6, 46, 17);
}

}  // namespace

const char* list_failure() { return failure; }

void do_dir(const char* path) {
    directvideo = 1;
    _setcursortype(0);
    textbackground(BLACK);

    Bar b;
    b.numf = list_kyx(path);
    window(35, 6, 46, 17);
    for (;;) {
        if (b.numf > 0) draw_bar(b);  // with nothing listed there is no name to draw

        int key = getch();
        if (key == 27) break;
        int scan = -1;
        if (key == 0) scan = getch();
        if (b.numf == 0) continue;

        if (key == 13) view(filenames[b.count]);
        else if (scan == 72) bar_up(b);
        else if (scan == 80) bar_down(b);
        else if (scan == 73) page_up(b);
        else if (scan == 81) page_down(b);
    }
    window(1, 1, 80, 25);
}

}  // namespace kyx
