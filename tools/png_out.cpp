#include "png_out.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "cp437.h"

namespace render {

namespace {

// Box-drawing glyphs run on into the ninth column, as the VGA drew them.
bool repeats_eighth(uint8_t ch) { return ch >= 0xC0 && ch <= 0xDF; }

// One text row of cells as pixel rows of 4-bit indices, two pixels a byte.
void draw_row(const con::Cell* cells, const psf::Font& font, bool nine, bool ice, int line, uint8_t* out) {
    const int cw = nine ? 9 : 8;
    int px = 0;
    uint8_t acc = 0;
    auto pixel = [&](uint8_t v) {
        if (px & 1) *out++ = uint8_t(acc | v);
        else acc = uint8_t(v << 4);
        ++px;
    };
    for (int x = 0; x < con::cols; ++x) {
        const con::Cell c = cells[x];
        const uint8_t fg = c.attr & 0x0F;
        const uint8_t bg = ice ? c.attr >> 4 : (c.attr >> 4) & 7;
        const uint8_t bits = font.glyphs[c.ch][size_t(line)];
        for (int b = 7; b >= 0; --b) pixel((bits >> b) & 1 ? fg : bg);
        if (cw == 9) pixel(repeats_eighth(c.ch) && (bits & 1) ? fg : bg);
    }
    if (px & 1) *out = acc;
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
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &fail, on_error, on_warning);
    if (!png) {
        why = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(fail.jump)) {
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
    // Indexed art compresses best unfiltered.
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_write_info(png, info);
    static uint8_t line[(con::cols * 9 + 1) / 2];
    for (int r = 0; r < pic.rows; ++r) {
        const con::Cell* cells = row(pic, r);
        for (int y = 0; y < font.height; ++y) {
            draw_row(cells, font, nine, pic.ice, y, line);
            png_write_row(png, line);
        }
    }
    png_write_end(png, info);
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
