// The emulated PC with nothing above it but a host of four lines: it links
// (every one of its files pulled in), so machine/ needs nothing from the
// layers that use it, and it runs: FILE through the DOS layer and the
// driver leaves GLYPH in the top left cell.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "console.h"
#include "dos.h"
#include "host.h"
#include "regular_file.h"

namespace con::host {
bool wait_key(Console&) { return false; }
void sleep_ms(Console&, unsigned) {}
void spend(Console&, unsigned) {}
void quit(Console&, int code) { std::exit(code); }
int columns(const Console& c) { return c.width; }
const Host implementation{wait_key, sleep_ms, spend, quit, columns};
}  // namespace con::host

int main(int argc, char** argv) {
    static con::Console c = con::make_console();
    con::bind(c);
    if (argc < 3) return 2;
    dos::FILE* fp = dos::fopen(argv[1], "r");
    if (!fp) return 1;
    uint8_t buf[512];
    for (int n; (n = dos::fread(fp, buf, int(sizeof buf))) > 0;) dos::write(c, dos::out(), buf, n);
    dos::fclose(fp);
    const int fd = files::open_regular(AT_FDCWD, argv[1]);
    if (fd >= 0) ::close(fd);
    return fd >= 0 && con::cell(c, 1, 1).ch == uint8_t(argv[2][0]) ? 0 : 1;
}
