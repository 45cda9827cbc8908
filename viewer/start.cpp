// The program: the command line read, then the viewer on the user's terminal.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "chooser.h"
#include "console.h"
#include "kyx-pakv.h"
#include "options.h"
#include "term.h"

namespace {

// Help and version go to standard output; a lost write is a failure.
int printed() {
    bool ok = std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!ok) std::fprintf(stderr, "kyx-pakv: cannot write to standard output\n");
    return ok ? 0 : 1;
}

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

    static con::Console c = con::make_console();
    if (!term::start(c, kyx::options().modern)) return 1;
    con::bind(c);
    kyx::main();
}
