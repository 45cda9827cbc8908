// JPEG through libjpeg-turbo, straight into RGBA rows; CMYK (Adobe's
// inverted kind and the plain one) is made RGB here. A file that ends
// early ends in a made-up end marker, as libjpeg's own readers do: the rows
// past the cut come out grey, and the line on row 25 says it was cut.
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstring>

#include "stream.h"

namespace images::detail {

namespace {

// A progressive file may hold any number of scans, each a pass over the
// whole picture: past this many it is taken for a bomb.
constexpr int max_scans = 500;

struct Err {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char why[why_max + 1];
    bool damaged;
};

struct Src {
    jpeg_source_mgr pub;
    Stream* s;
    JOCTET buf[16384];
    JOCTET eoi[2];
    bool ended;
};

void on_error(j_common_ptr c) {
    Err* e = reinterpret_cast<Err*>(c->err);
    char msg[JMSG_LENGTH_MAX];
    (*c->err->format_message)(c, msg);
    say(e->why, "", msg);
    std::longjmp(e->jump, 1);
}

void on_message(j_common_ptr c, int level) {
    Err* e = reinterpret_cast<Err*>(c->err);
    // Traces, bytes between markers (common in files that show fine), and
    // any warning after the first: not worth a word.
    if (level >= 0 || e->damaged || c->err->msg_code == JWRN_EXTRANEOUS_DATA) return;
    char msg[JMSG_LENGTH_MAX];
    (*c->err->format_message)(c, msg);
    say(e->why, "", msg);
    e->damaged = true;
}

void init_source(j_decompress_ptr) {}

boolean fill(j_decompress_ptr d) {
    Src* src = reinterpret_cast<Src*>(d->src);
    const size_t got = src->ended ? 0 : src->s->read(src->buf, sizeof src->buf);
    if (got == 0) {
        WARNMS(d, JWRN_JPEG_EOF);
        src->ended = true;
        src->eoi[0] = 0xFF;
        src->eoi[1] = JPEG_EOI;
        src->pub.next_input_byte = src->eoi;
        src->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    src->pub.next_input_byte = src->buf;
    src->pub.bytes_in_buffer = got;
    return TRUE;
}

void skip(j_decompress_ptr d, long n) {
    Src* src = reinterpret_cast<Src*>(d->src);
    if (n <= 0) return;
    while (n > long(src->pub.bytes_in_buffer)) {
        n -= long(src->pub.bytes_in_buffer);
        fill(d);
        if (src->ended) return;
    }
    src->pub.next_input_byte += n;
    src->pub.bytes_in_buffer -= size_t(n);
}

void term_source(j_decompress_ptr) {}

void on_progress(j_common_ptr c) {
    j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(c);
    if (c->is_decompressor && d->input_scan_number > max_scans) {
        Err* e = reinterpret_cast<Err*>(c->err);
        say(e->why, "", "more scans than any real picture has");
        std::longjmp(e->jump, 1);
    }
}

// Large: one file at a time.
Src& source() {
    static Src s;
    return s;
}

}  // namespace

bool jpeg(Stream& s, Info& info, Image* img) {
    info.format = Format::jpeg;
    static jpeg_decompress_struct d;
    static Err err;
    static jpeg_progress_mgr progress;
    Src& src = source();
    d = jpeg_decompress_struct{};
    err = Err{};
    d.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = on_error;
    err.pub.emit_message = on_message;
    volatile bool header = false;
    volatile uint32_t rows = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&d);
        if (!header || rows == 0 || !img) {
            say(info.why, "damaged JPEG", err.why);
            return false;
        }
        say(info.why, "damaged JPEG, shown as far as it could be read", err.why);
        return true;
    }
    jpeg_create_decompress(&d);
    src = Src{};
    src.s = &s;
    src.pub.init_source = init_source;
    src.pub.fill_input_buffer = fill;
    src.pub.skip_input_data = skip;
    src.pub.resync_to_restart = jpeg_resync_to_restart;
    src.pub.term_source = term_source;
    d.src = &src.pub;
    progress.progress_monitor = on_progress;
    d.progress = &progress;
    jpeg_read_header(&d, TRUE);
    info.w = d.image_width;
    info.h = d.image_height;
    if (!size_ok(Format::jpeg, info.w, info.h, info.why) || !img) {
        jpeg_destroy_decompress(&d);
        return img == nullptr && !info.why[0];
    }
    header = true;
    const bool cmyk = d.jpeg_color_space == JCS_CMYK || d.jpeg_color_space == JCS_YCCK;
    d.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&d);
    img->w = d.output_width;
    img->h = d.output_height;
    std::memset(img->rgba.data(), 0, size_t(img->w) * img->h * 4);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = img->rgba.data() + size_t(d.output_scanline) * img->w * 4;
        if (jpeg_read_scanlines(&d, &row, 1) != 1) break;
        if (cmyk) {
            const bool inverted = d.saw_Adobe_marker;
            for (uint32_t x = 0; x < img->w; ++x) {
                uint8_t* q = row + x * 4;
                const int c = inverted ? q[0] : 255 - q[0], m = inverted ? q[1] : 255 - q[1],
                          yy = inverted ? q[2] : 255 - q[2], k = inverted ? q[3] : 255 - q[3];
                q[0] = uint8_t(c * k / 255);
                q[1] = uint8_t(m * k / 255);
                q[2] = uint8_t(yy * k / 255);
                q[3] = 255;
            }
        }
        rows = rows + 1;
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    if (err.damaged) {
        char line[why_max + 1];
        std::memcpy(line, err.why, sizeof line);
        say(info.why, "damaged JPEG, shown as far as it could be read", line);
    }
    return true;
}

}  // namespace images::detail
