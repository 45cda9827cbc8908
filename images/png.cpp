// PNG through libpng, a row at a time (interlaced pictures pass by pass
// over the same rows), every kind expanded to 8-bit RGBA.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "stream.h"

namespace images::detail {

namespace {

struct Ctx {
    Stream* s;
    char why[why_max + 1];
};

void on_read(png_structp p, png_bytep data, size_t n) {
    Ctx* c = static_cast<Ctx*>(png_get_io_ptr(p));
    if (c->s->read(data, n) < n) png_error(p, c->s->failed ? "cannot be read on" : "the file ends early");
}

void on_error(png_structp p, png_const_charp msg) {
    Ctx* c = static_cast<Ctx*>(png_get_error_ptr(p));
    say(c->why, "", msg);
    png_longjmp(p, 1);
}

void on_warning(png_structp, png_const_charp) {}

}  // namespace

bool png(Stream& s, Info& info, Image* img) {
    info.format = Format::png;
    Ctx ctx{&s, ""};
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, on_error, on_warning);
    png_infop pi = p ? png_create_info_struct(p) : nullptr;
    if (!pi) {
        png_destroy_read_struct(&p, nullptr, nullptr);
        say(info.why, "PNG", "out of memory");
        return false;
    }
    // Set before the jump point, read after it: kept out of registers.
    volatile bool header = false;
    volatile uint32_t rows = 0;
    if (setjmp(png_jmpbuf(p))) {
        png_destroy_read_struct(&p, &pi, nullptr);
        if (!header || rows == 0 || !img) {
            say(info.why, "damaged PNG", ctx.why);
            return false;
        }
        say(info.why, "damaged PNG, shown as far as it could be read", ctx.why);
        return true;
    }
    png_set_read_fn(p, &ctx, on_read);
    // A text or profile chunk larger than this is damage, not a picture.
    png_set_chunk_malloc_max(p, 8u << 20);
    png_read_info(p, pi);
    info.w = png_get_image_width(p, pi);
    info.h = png_get_image_height(p, pi);
    if (!size_ok(Format::png, info.w, info.h, info.why) || !img) {
        png_destroy_read_struct(&p, &pi, nullptr);
        return img == nullptr && !info.why[0];
    }
    header = true;
    img->w = info.w;
    img->h = info.h;
    std::memset(img->rgba.data(), 0, size_t(img->w) * img->h * 4);
    png_set_expand(p);
    png_set_strip_16(p);
    png_set_gray_to_rgb(p);
    png_set_filler(p, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(p);
    png_read_update_info(p, pi);
    if (png_get_rowbytes(p, pi) != size_t(img->w) * 4) png_error(p, "an unexpected row layout");
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t y = 0; y < img->h; ++y) {
            png_read_row(p, img->rgba.data() + size_t(y) * img->w * 4, nullptr);
            rows = rows + 1;
        }
    png_read_end(p, nullptr);
    png_destroy_read_struct(&p, &pi, nullptr);
    return true;
}

}  // namespace images::detail
