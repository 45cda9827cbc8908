#include "dodir.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kyx-pakv.h"
#include "platform.h"

namespace kyx {

namespace {
// Rewrites list rows 1-11 with the names from first on, in normal colours.
void show_page(char (*filenames)[13], int16_t numf, int16_t first) {
    textcolor(WHITE);
    textbackground(BLACK);
    for (int r = 0; r < 11 && first + r < numf; ++r) {
        gotoxy(1, r + 1);
        cprintf("%-12s", filenames[first + r]);
    }
}
}  // namespace

void do_dir(const char* path) {
    char search[67];
    ffblk ff;
    char filenames[max_files][13];
    int16_t numf = 0, count, where, lastf, last;
    int showit, done = 0;
    char screen[4096];
    int key;

    directvideo = 1;
    _setcursortype(0);
    textbackground(BLACK);

    std::snprintf(search, sizeof search, "%.60s\\*.KYX", path);
    int found = findfirst(search, &ff, 0) == 0;

    window(35, 6, 47, 16);
    textbackground(BLUE);
    textcolor(WHITE);
    count = 0;
    while (found) {
        if (count < max_files) {
            gotoxy(1, count + 1);
            if (count <= 10) cprintf("%-12s", ff.ff_name);
            std::strcpy(filenames[count], ff.ff_name);
            textbackground(BLACK);
            ++count;
            ++numf;
        }
        found = findnext(&ff) == 0;
    }

    window(35, 6, 46, 17);
    count = 0;
    where = 1;
    last = 1;
    lastf = 0;
    showit = 1;

    while (!done) {
        if (numf > 0) {  // with nothing listed there is no name to draw
            if (showit == 1) {
                gotoxy(1, last);
                textcolor(WHITE);
                textbackground(BLACK);
                cprintf("%-12s", filenames[lastf]);
            } else {
                showit = 1;
            }
            gotoxy(1, where);
            textbackground(BLUE);
            cprintf("%-12s", filenames[count]);
            textbackground(BLACK);
        }

        key = getch();
        if (key == 27) {
            done = 1;
            continue;
        }
        int scan = -1;
        if (key == 0) scan = getch();
        if (numf == 0) continue;

        if (key == 13) {
            window(1, 1, 80, 25);
            gettext(1, 1, 80, 25, screen);
            printfile(filenames[count], 1);
            fade();
            puttext(1, 1, 80, 25, screen);
            window(35, 6, 46, 17);
        } else if (scan == 72) {  // up
            if (count == 0) {
                showit = 0;
            } else if (where > 1) {
                lastf = count;
                last = where;
                --where;
                --count;
            } else {
                lastf = count;
                --count;
                last = 2;
                window(35, 6, 46, 16);
                gotoxy(1, 1);
                textbackground(BLACK);
                insline();
                window(35, 6, 46, 17);
            }
        } else if (scan == 80) {  // down
            if (count == numf - 1) {
                showit = 0;
            } else if (where <= 10) {
                lastf = count;
                last = where;
                ++where;
                ++count;
            } else {
                lastf = count;
                ++count;
                last = 10;
                window(35, 6, 46, 16);
                gotoxy(1, 1);
                textbackground(BLACK);
                delline();
                window(35, 6, 46, 17);
            }
        } else if (scan == 73) {  // page up
            if (where != 1) {
                last = where;
                lastf = count;
                where = 1;
                count = int16_t(count + 1 - last);
            } else if (count == 0) {
                showit = 0;
            } else {
                count = count - 11 > 0 ? int16_t(count - 11) : int16_t(0);
                show_page(filenames, numf, count);
                lastf = count;
                last = 1;
                showit = 0;
            }
        } else if (scan == 81) {  // page down
            if (where != 11) {
                last = where;
                lastf = count;
                int16_t to = int16_t(count + 11 - where);
                if (to > numf - 1) to = int16_t(numf - 1);
                where = int16_t(where + (to - count));
                count = to;
            } else if (count == numf - 1) {
                showit = 0;
            } else {
                count = count + 11 < numf ? int16_t(count + 11) : int16_t(numf - 1);
                show_page(filenames, numf, int16_t(count - 10));
                lastf = count;
                last = 11;
                showit = 0;
            }
        }
    }
    window(1, 1, 80, 25);
}

}  // namespace kyx
