// The program: the viewer on the user's terminal.
#include <fcntl.h>
#include <unistd.h>

#include "console.h"
#include "kyx-pakv.h"
#include "term.h"

int main() {
    // A closed standard stream would hand its number to the terminal, and
    // a stray write meant for it would land on the screen.
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) == -1) ::open("/dev/null", O_RDWR);
    static con::Console c = con::make_console();
    if (!term::start(c)) return 1;
    con::bind(c);
    kyx::main();
}
