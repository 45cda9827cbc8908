#include "png_out.h"

#include <png.h>
#include <zlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cp437.h"

namespace render {

namespace {

// Box-drawing glyphs run on into the ninth column, as the VGA drew them.
bool repeats_eighth(uint8_t ch) { return ch >= 0xC0 && ch <= 0xDF; }

// A glyph row's 8 bits as 8 nibbles of a word, low byte first, 0xF where a
// pixel is set: the foreground and background go in by mask, a cell at a time.
constexpr std::array<uint32_t, 256> make_spread() {
    std::array<uint32_t, 256> t{};
    for (int bits = 0; bits < 256; ++bits) {
        uint32_t m = 0;
        for (int px = 0; px < 8; ++px)
            if (bits & (0x80 >> px)) m |= uint32_t(px & 1 ? 0x0F : 0xF0) << (8 * (px / 2));
        t[size_t(bits)] = m;
    }
    return t;
}
constexpr std::array<uint32_t, 256> spread = make_spread();

// One pixel row of a text row, as 4-bit indices, two pixels a byte.
void draw_row(const con::Cell* cells, const psf::Font& font, bool nine, bool ice, int line, uint8_t* out) {
    const uint8_t bg_mask = ice ? 0x0F : 0x07;
    if (!nine) {
        for (int x = 0; x < con::cols; ++x) {
            const con::Cell c = cells[x];
            const uint32_t fg = uint32_t(c.attr & 0x0F) * 0x11111111u;
            const uint32_t bg = uint32_t((c.attr >> 4) & bg_mask) * 0x11111111u;
            const uint32_t m = spread[font.glyphs[c.ch][size_t(line)]];
            const uint32_t v = (fg & m) | (bg & ~m);
            for (int k = 0; k < 4; ++k) out[4 * x + k] = uint8_t(v >> (8 * k));
        }
        return;
    }
    // Nine pixels a cell do not fall on byte edges: a pixel at a time.
    int px = 0;
    for (int x = 0; x < con::cols; ++x) {
        const con::Cell c = cells[x];
        const uint8_t fg = c.attr & 0x0F, bg = (c.attr >> 4) & bg_mask;
        const uint8_t bits = font.glyphs[c.ch][size_t(line)];
        const bool ninth = repeats_eighth(c.ch) && (bits & 1);
        for (int b = 0; b < 9; ++b, ++px) {
            const uint8_t v = (b < 8 ? (bits >> (7 - b)) & 1 : ninth) ? fg : bg;
            if (px & 1) out[px / 2] = uint8_t(out[px / 2] | v);
            else out[px / 2] = uint8_t(v << 4);
        }
    }
}

struct Failure {
    std::jmp_buf jump;
    const char* why = nullptr;
};

void on_error(png_structp png, png_const_charp msg) {
    auto* f = static_cast<Failure*>(png_get_error_ptr(png));
    f->why = msg;
    std::longjmp(f->jump, 1);
}
void on_warning(png_structp, png_const_charp) {}

// libpng's errors come back through longjmp: nothing here needs unwinding.
bool encode(std::FILE* fp, const Picture& pic, const psf::Font& font, bool nine, const char*& why) {
    static Failure fail;
    fail.why = nullptr;
    static z_stream z;
    z = z_stream{};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &fail, on_error, on_warning);
    if (!png) {
        why = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(fail.jump)) {
        deflateEnd(&z);  // nothing to end when it never began
        png_destroy_write_struct(&png, &info);
        why = fail.why ? fail.why : "out of memory";
        return false;
    }
    png_init_io(png, fp);
    const int width = con::cols * (nine ? 9 : 8);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(pic.rows * font.height), 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i) {
        const uint32_t rgb = cp437::vga_rgb[size_t(i)];
        palette[i] = png_color{png_byte(rgb >> 16), png_byte(rgb >> 8), png_byte(rgb)};
    }
    png_set_PLTE(png, info, palette, 16);
    png_write_info(png, info);
    // The image data is compressed here rather than by libpng, which keeps
    // its stream to itself, so the match search can be tuned: whole pixel
    // rows repeat, and taking a match of a whole 258 bytes at once makes the
    // corpus's PNGs smaller than ansilove's and quicker than libpng's own.
    if (deflateInit2(&z, 6, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) png_error(png, "out of memory");
    deflateTune(&z, 8, 32, 258, 128);  // level 6's, but lazier, and a whole 258 bytes enough to stop at
    constexpr size_t line_max = 1 + (con::cols * 9 + 1) / 2;
    static uint8_t idat[1 << 16];
    const size_t line_len = 1 + size_t(width + 1) / 2;
    z.next_out = idat;
    z.avail_out = sizeof idat;
    auto drain = [&](int flush) {
        for (;;) {
            const int rc = deflate(&z, flush);
            if (rc == Z_STREAM_ERROR) png_error(png, "compression failed");
            if (z.avail_out == 0 || (flush == Z_FINISH && z.avail_out < sizeof idat)) {
                png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), idat, sizeof idat - z.avail_out);
                z.next_out = idat;
                z.avail_out = sizeof idat;
            }
            if (flush == Z_FINISH ? rc == Z_STREAM_END : z.avail_in == 0) return;
        }
    };
    // A text row's pixel rows go to deflate in one call: fewer calls, the same stream.
    static uint8_t block[line_max * psf::max_height];
    for (int r = 0; r < pic.rows; ++r) {
        const con::Cell* cells = row(pic, r);
        uint8_t* at = block;
        for (int y = 0; y < font.height; ++y, at += line_len) {
            at[0] = 0;  // filter type none: indexed art compresses best unfiltered
            draw_row(cells, font, nine, pic.ice, y, at + 1);
        }
        z.next_in = block;
        z.avail_in = unsigned(at - block);
        drain(Z_NO_FLUSH);
    }
    drain(Z_FINISH);
    deflateEnd(&z);
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_png(const char* path, const Picture& pic, const psf::Font& font, bool nine, const char*& why) {
    char tmp[4096];
    if (std::snprintf(tmp, sizeof tmp, "%s.XXXXXX", path) >= int(sizeof tmp)) {
        why = std::strerror(ENAMETOOLONG);
        return false;
    }
    int fd = ::mkstemp(tmp);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    ::fchmod(fd, 0644 & ~[] { mode_t m = ::umask(0); ::umask(m); return m; }());
    std::FILE* fp = ::fdopen(fd, "wb");
    if (!fp) {
        why = std::strerror(errno);
        ::close(fd);
        ::unlink(tmp);
        return false;
    }
    bool ok = encode(fp, pic, font, nine, why);
    if (ok && (std::fflush(fp) != 0 || std::ferror(fp))) {
        why = std::strerror(errno);
        ok = false;
    }
    if (std::fclose(fp) != 0 && ok) {
        why = std::strerror(errno);
        ok = false;
    }
    if (ok && std::rename(tmp, path) != 0) {
        why = std::strerror(errno);
        ok = false;
    }
    if (!ok) ::unlink(tmp);
    return ok;
}

}  // namespace render
