#include "dodir.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bar.h"
#include "kyx-pakv.h"
#include "platform.h"

namespace kyx {

namespace {

// Why the folder could not be read, for standard error once the exit screen is up.
struct Failure {
    char text[160] = "";
    bool told = false;  // to be written at exit
};
Failure& failure() {
    static constinit Failure f;
    return f;
}

void say_failure() {
    if (failure().text[0]) {
        ssize_t r = ::write(2, failure().text, std::strlen(failure().text));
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
    Failure& f = failure();
    f.text[0] = 0;
    if (!found) {
        // An empty list hides a folder that could not be read at all.
        int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
        } else {
            std::snprintf(f.text, sizeof f.text, "kyx-pakv: cannot list %.60s: %s\n", path, std::strerror(errno));
            if (!f.told) f.told = std::atexit(say_failure) == 0;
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

const char* list_failure() { return failure().text; }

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
