// The program: the command line read, then the viewer on the user's terminal.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "chooser.h"
#include "console.h"
#include "dos.h"
#include "kyx-pakv.h"
#include "options.h"
#include "paint.h"
#include "term.h"
#include "vga_fonts.h"

namespace {

// Help and version go to standard output; a lost write is a failure.
int printed() {
    bool ok = std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!ok) std::fprintf(stderr, "kyx-pakv: cannot write to standard output\n");
    return ok ? 0 : 1;
}

// Row 1 of the exit screen, the credit, left on the terminal as text in
// its colours, without the blanks on black at its end.
int credit(const con::Console& c, paint::Colors colors, char* out, int cap) {
    if (cap < term::farewell_max) return 0;
    int end = con::cols;
    const int bg = c.ice ? 0xF0 : 0x70;
    while (end > 0) {
        con::Cell cell = con::cell(c, end, 1);
        bool blank = cell.ch == ' ' || cell.ch == 0 || cell.ch == 0xFF;
        if (!blank || (cell.attr & bg) != 0) break;
        --end;
    }
    int n = paint::text_row(colors, c.ice, con::row(c, 1), end, out);
    if (end > 0) {
        std::memcpy(out + n, "\x1b[0m\r\n", 6);
        n += 6;
    }
    return n;
}

constexpr term::Texts texts{
    "kyx-pakv",
    // Keys still act on the screen unseen: a first Esc may only answer a prompt.
    "Esc quits from the list; at a [PAUSE] any key goes on",
    credit,
};

}  // namespace

int main(int argc, char** argv) {
    // A closed standard stream would hand its number to the terminal, and
    // a stray write meant for it would land on the screen.
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) == -1) ::open("/dev/null", O_RDWR);

    char why[512];
    switch (kyx::parse(argc, argv, kyx::options(), why, int(sizeof why))) {
    case kyx::Parsed::bad:
        std::fprintf(stderr, "kyx-pakv: %s\n", why);
        return 2;
    case kyx::Parsed::help:
        kyx::print_help(stdout);
        return printed();
    case kyx::Parsed::version:
        std::printf("kyx-pakv %s\n", KYX_VERSION);
        return printed();
    case kyx::Parsed::run:
        break;
    }
    if (!kyx::prepare(why, int(sizeof why))) {
        std::fprintf(stderr, "kyx-pakv: %s\n", why);
        return 2;
    }

    static con::Console c;
    con::reset(c);
    term::Pixels px;
    constexpr probe::Want wants[] = {probe::Want::automatic, probe::Want::kitty, probe::Want::sixel, probe::Want::off};
    px.want = wants[int(kyx::options().pixels)];
    px.font = {vga::rom_8x16.data(), 16};  // 80 x 25 text mode: the 8x16 set
    if (!term::start(c, texts, px, kyx::options().modern)) return 1;
    kyx::options().drawn_note = term::pixels_note();
    con::bind(c);
    dos::exit(kyx::main());
}
