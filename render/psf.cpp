/*
 * Turns a console font file, plain or gzipped, into glyph rows in the caller's font. The start of
 * the file goes into one fixed buffer, the first bytes pick one of two header layouts, and each
 * layout yields a height, a glyph count and the place where the glyphs begin. Shared checks then
 * compare those numbers with the bytes that arrived. The font is written after the last check, so
 * a failed load leaves it as it was.
 */
#include "psf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

namespace psf {

namespace {
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
}  // namespace

bool load(const char* path, render::Font& f, const char*& why) {
    // Non-blocking, so a FIFO in the font's place cannot hang the open; only
    // a regular file is read.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "a folder, not a font" : "not a regular file";
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // gzread passes a file that is not gzipped through unchanged.
    gzFile gz = gzdopen(fd, "rb");
    // Up to here the descriptor is ours to close; once gzdopen succeeds, gzclose closes it too.
    if (!gz) {
        ::close(fd);
        why = "out of memory";
        return false;
    }
    // 512 glyphs of the tallest font, plus a header: the rest (more glyphs,
    // the Unicode table) is not needed.
    constexpr int max_height = render::font_height_max;
    // The 64 is the longest header accepted below, so a full set of the tallest glyphs still fits
    // behind it.
    static uint8_t data[64 + render::font_glyphs_max * max_height];
    int n = gzread(gz, data, sizeof data);
    gzclose(gz);
    if (n < 0) {
        why = "read error";
        return false;
    }
    const uint8_t* g = nullptr;
    int height = 0, bytes_per = 0, count = 0;
    if (n >= 4 && data[0] == 0x36 && data[1] == 0x04) {
        height = data[3];
        bytes_per = height;
        count = (data[2] & 1) ? 512 : 256;
        g = data + 4;
    } else if (n >= 32 && le32(data) == 0x864AB572u) {
        const uint32_t header = le32(data + 8), len = le32(data + 16), size = le32(data + 20);
        const uint32_t h = le32(data + 24), w = le32(data + 28);
        if (w > 8) {
            why = "not an 8-pixel-wide font";
            return false;
        }
        // Glyphs must start inside the 64 bytes allowed for a header. A glyph size equal to the
        // height means one byte a row.
        if (header < 32 || header > 64 || size != h) {
            why = "not a PSF font of one byte a row";
            return false;
        }
        height = int(h);
        bytes_per = int(size);
        count = len > uint32_t(render::font_glyphs_max) ? render::font_glyphs_max : int(len);
        g = data + header;
    } else {
        why = "not a PSF font";
        return false;
    }
    // A height of at least 1 also keeps the division below from dividing by zero.
    if (height < 1 || height > max_height || count < 256) {
        why = "not a PSF font of 256 glyphs up to 32 rows";
        return false;
    }
    // Whole glyphs that really arrived. At height 16, 5000 bytes after the header hold 312: enough
    // for 256 but not for a promised 512, so the count drops to 256. A header reaching past the
    // data gives a number below 256 and is refused.
    const long have = (data + n - g) / bytes_per;
    if (have < 256) {
        why = "cut short";
        return false;
    }
    if (have < count) count = 256;
    f.height = height;
    f.count = count;
    f.runs_on = true;
    std::memcpy(f.bytes.data(), g, size_t(count) * size_t(height));
    return true;
}

}  // namespace psf
