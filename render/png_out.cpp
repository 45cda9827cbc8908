#include "png_out.h"

#include <fcntl.h>
#include <limits.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cleanup.h"
#include "cp437.h"
#include "deflate.h"
#include "sink.h"

namespace render {

namespace {

// Box-drawing glyphs run on into the ninth column, as the VGA drew them.
bool repeats_eighth(const Font& f, uint8_t ch) { return f.runs_on && ch >= 0xC0 && ch <= 0xDF; }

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

// A text row's pixel rows, as 4-bit indices, two pixels a byte, each after
// its filter byte (none: indexed art compresses best unfiltered).
void draw_text_row(const con::Cell* cells, const Font& font, bool nine, bool ice, size_t line_len, uint8_t* out) {
    const uint8_t bg_mask = ice ? 0x0F : 0x07;
    if (!nine) {
        // A cell's colours and glyph once, then 8 pixels a cell in three operations.
        std::array<uint32_t, con::cols> fg, bg;
        std::array<const uint8_t*, con::cols> glyph;
        for (int x = 0; x < con::cols; ++x) {
            const con::Cell c = cells[x];
            fg[size_t(x)] = uint32_t(c.attr & 0x0F) * 0x11111111u;
            bg[size_t(x)] = uint32_t((c.attr >> 4) & bg_mask) * 0x11111111u;
            glyph[size_t(x)] = render::glyph(font, c.ch);
        }
        for (int y = 0; y < font.height; ++y, out += line_len) {
            out[0] = 0;
            uint8_t* at = out + 1;
            for (size_t x = 0; x < size_t(con::cols); ++x, at += 4) {
                const uint32_t m = spread[glyph[x][y]];
                const uint32_t v = (fg[x] & m) | (bg[x] & ~m);
                for (int k = 0; k < 4; ++k) at[k] = uint8_t(v >> (8 * k));
            }
        }
        return;
    }
    // Nine pixels a cell do not fall on byte edges: a pixel at a time.
    for (int y = 0; y < font.height; ++y, out += line_len) {
        out[0] = 0;
        uint8_t* row = out + 1;
        int px = 0;
        for (int x = 0; x < con::cols; ++x) {
            const con::Cell c = cells[x];
            const uint8_t fg = c.attr & 0x0F, bg = (c.attr >> 4) & bg_mask;
            const uint8_t bits = render::glyph(font, c.ch)[y];
            const bool ninth = repeats_eighth(font, c.ch) && (bits & 1);
            for (int b = 0; b < 9; ++b, ++px) {
                const uint8_t v = (b < 8 ? (bits >> (7 - b)) & 1 : ninth) ? fg : bg;
                if (px & 1) row[px / 2] = uint8_t(row[px / 2] | v);
                else row[px / 2] = uint8_t(v << 4);
            }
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

// The bytes go out through a sink, so a failed write says why (errno), not
// just that it failed.
void on_write(png_structp png, png_bytep data, size_t len) {
    auto* out = static_cast<Sink*>(png_get_io_ptr(png));
    put(*out, data, len);
    if (out->err) png_error(png, std::strerror(out->err));
}
void on_flush(png_structp) {}

// libpng's errors come back through longjmp: nothing here needs unwinding.
bool encode(Sink& out, const Picture& pic, const Font& font, bool nine, const char*& why) {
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
    png_set_write_fn(png, &out, on_write, on_flush);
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
    // The image data is compressed here rather than by libpng, with a match
    // search that knows the rows of a picture of text (deflate.h).
    const size_t line_len = 1 + size_t(width + 1) / 2;
    static deflate::Stream z;
    deflate::begin(z, uint32_t(line_len), nine ? 9 : 4, uint32_t(line_len) * uint32_t(font.height));
    // IDAT chunks of at least out_keep bytes: each costs 12 more.
    auto drain = [&](bool all) {
        if (z.out_len && (all || z.out_len >= deflate::out_keep))
            png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), z.out, z.out_len), z.out_len = 0;
    };
    constexpr size_t line_max = 1 + (con::cols * 9 + 1) / 2;
    static_assert(line_max * font_height_max <= deflate::most_written);
    const size_t band = line_len * size_t(font.height);
    for (int r = 0; r < pic.rows; ++r) {
        draw_text_row(row(pic, r), font, nine, pic.ice, line_len, deflate::room(z, band));
        deflate::wrote(z, band);
        drain(false);
    }
    deflate::finish(z);
    drain(true);
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Where a PNG goes: a file swapped in under its name when the name is a
// regular file or nothing (through a link: where the link leads), else the
// FIFO, device or standard output itself, written directly.
struct Target {
    int fd = -1;
    bool swap = false;
    char final_path[PATH_MAX];
    char tmp[PATH_MAX + 8];
};

bool under_dev(const char* p) { return std::strncmp(p, "/dev/", 5) == 0 || std::strncmp(p, "/proc/", 6) == 0; }

bool open_target(const char* path, Target& t, const char*& why) {
    auto fail = [&](int err) {
        why = std::strerror(err);
        return false;
    };
    if (std::strcmp(path, "-") == 0) {
        t.fd = 1;
    } else {
        struct stat st;
        const char* at = path;
        bool swap = false;
        if (::lstat(path, &st) != 0) {
            if (errno != ENOENT) return fail(errno);
            swap = true;
        } else if (S_ISREG(st.st_mode)) {
            swap = true;
        } else if (S_ISLNK(st.st_mode) && !under_dev(path) && ::stat(path, &st) == 0 && S_ISREG(st.st_mode)) {
            // Replace what the link leads to, and keep the link.
            if (!::realpath(path, t.final_path)) return fail(errno);
            if (!under_dev(t.final_path)) at = t.final_path, swap = true;
        }
        if (swap) {
            if (at != t.final_path) {
                if (std::strlen(at) >= sizeof t.final_path) return fail(ENAMETOOLONG);
                std::strcpy(t.final_path, at);
            }
            if (std::snprintf(t.tmp, sizeof t.tmp, "%s.XXXXXX", t.final_path) >= int(sizeof t.tmp)) return fail(ENAMETOOLONG);
            // The name is held for removal before a signal can see the file.
            cleanup::block();
            t.fd = ::mkstemp(t.tmp);
            const int err = errno;
            if (t.fd >= 0) cleanup::hold(t.tmp);
            cleanup::unblock();
            if (t.fd < 0) return fail(err);
            t.swap = true;
            const mode_t m = ::umask(0);
            ::umask(m);
            ::fchmod(t.fd, 0644 & ~m);
        } else {
            // A FIFO blocks here until it has a reader, as a FIFO does.
            t.fd = ::open(path, O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
            if (t.fd < 0) return fail(errno);
        }
    }
    if (::isatty(t.fd)) {
        why = "a terminal: a PNG goes to a file, a pipe or a device";
        if (t.fd != 1) ::close(t.fd);
        t.fd = -1;
        return false;
    }
    return true;
}

}  // namespace

bool write_png(const char* path, const Picture& pic, const Font& font, bool nine, const char*& why) {
    static Target t;
    t = Target{};
    if (!open_target(path, t, why)) return false;
    static Sink out;
    out.fd = t.fd;
    out.err = 0;
    out.n = 0;
    bool ok = encode(out, pic, font, nine, why);
    if (ok && !flush(out)) {
        why = std::strerror(out.err);
        ok = false;
    }
    if (t.fd != 1 && ::close(t.fd) != 0 && ok) {
        why = std::strerror(errno);
        ok = false;
    }
    if (t.swap) {
        cleanup::block();
        if (ok && std::rename(t.tmp, t.final_path) != 0) {
            why = std::strerror(errno);
            ok = false;
        }
        if (!ok) ::unlink(t.tmp);
        cleanup::hold(nullptr);
        cleanup::unblock();
    }
    return ok;
}

}  // namespace render
