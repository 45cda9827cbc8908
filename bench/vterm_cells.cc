// The least a program around libvterm does for what kyx-render --cells
// does: read a file in big blocks, feed it to an 80 x 25 screen, write
// each cell's character and colours. The peer in whole-process figures.
#include <fcntl.h>
#include <unistd.h>
#include <vterm.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0) return 1;
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 0);  // bytes as they are, as a code page console takes them
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    static char buf[1 << 16];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) vterm_input_write(vt, buf, size_t(n));
    static unsigned char cells[4000];
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col) {
            VTermScreenCell c;
            vterm_screen_get_cell(screen, VTermPos{row, col}, &c);
            unsigned char* p = cells + (row * 80 + col) * 2;
            p[0] = (unsigned char)c.chars[0];
            p[1] = (unsigned char)(c.fg.indexed.idx | c.bg.indexed.idx << 4);
        }
    vterm_free(vt);
    return write(1, cells, sizeof cells) == sizeof cells ? 0 : 1;
}
