// The lower-bound loop as a whole process: kyx-bench's bare loop (a loop
// that only stores cells) over a file read in big blocks, and the 4,000
// bytes written out, as kyx-render --cells writes them. No driver can do
// less; --cells is held to a multiple of its instructions.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

namespace {
struct Cell {
    uint8_t ch, attr;
};
uint8_t buf[1 << 16];
Cell cells[2000];
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0) return 1;
    int i = 0;
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        for (ssize_t k = 0; k < n; ++k) {
            cells[i] = Cell{buf[k], 0x07};
            i = i == 1999 ? 0 : i + 1;
        }
    return write(1, cells, sizeof cells) == sizeof cells ? 0 : 1;
}
