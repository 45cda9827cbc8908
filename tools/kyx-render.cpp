// kyx-render FILE [--cells]: shows FILE as the viewer's art display does,
// with no terminal, and prints the screen as it stands after the file's
// last byte: as 25 lines of UTF-8 with colour, or with --cells as the raw
// 4000 bytes (character, attribute, row-major).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "cp437.h"
#include "dos.h"
#include "headless.h"
#include "kyx-pakv.h"
#include "paint.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: kyx-render FILE [--cells]\n");
    return 2;
}

// The viewer quietly shows an unreadable file as an empty one; the tool says why.
bool readable(const char* name) {
    int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        std::fprintf(stderr, "kyx-render: %s: %s\n", name, std::strerror(errno));
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!ok) std::fprintf(stderr, "kyx-render: %s: not a regular file\n", name);
    return ok;
}

// 25 lines of glyphs in colour, for a look in any terminal.
void print_text(const con::Console& c) {
    const char* ct = std::getenv("COLORTERM");
    paint::Colors colors = ct && (std::strcmp(ct, "truecolor") == 0 || std::strcmp(ct, "24bit") == 0)
                               ? paint::Colors::rgb
                               : paint::Colors::c16;
    char buf[64];
    for (int y = 1; y <= con::rows; ++y) {
        int pen = -1;
        for (int x = 1; x <= con::cols; ++x) {
            const con::Cell cell = c.cells[con::at(x, y)];
            if (cell.attr != pen) {
                pen = cell.attr;
                std::fwrite(buf, 1, size_t(paint::sgr(colors, uint8_t(pen & 0x7F), buf)), stdout);
                if (pen & 0x80) std::fputs("\x1b[5m", stdout);
            }
            std::fwrite(buf, 1, size_t(cp437::utf8(cp437::glyph[cell.ch], buf)), stdout);
        }
        std::fputs("\x1b[0m\n", stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* file = nullptr;
    bool cells = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cells") == 0) cells = true;
        else if (!file) file = argv[i];
        else return usage();
    }
    if (!file) return usage();
    if (!readable(file)) return 1;

    static con::Console c = con::make_console();
    con::bind(c);
    con::textattr(c, 0x0F);
    dos::reset_out();
    kyx::printfile(file, 0);

    if (cells) {
        std::fwrite(c.cells.data(), 1, sizeof c.cells, stdout);
        return 0;
    }
    print_text(c);
    return 0;
}
