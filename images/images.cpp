/*
 * Tells an image's format from its first bytes and passes it to the matching decoder, either for
 * the header alone or for the whole picture. Both entry points go through open, which fills the
 * stream and sniffs it, and then run, which picks the decoder. The decoders pull their bytes from
 * that same stream and report trouble as one line of text through say. There is a single static
 * stream, so a probe or decode must finish before the next one starts, on whatever thread.
 */
#include "images.h"

#include <cstdio>
#include <cstring>

#include "ascii.h"
#include "stream.h"

namespace images {

namespace detail {

// Overwrites the buffer, so it may be called only when at == n. After the end or an error both
// stay 0 and ended makes later calls return at once, without asking the input again. An Input with
// no read function counts as failed.
bool Stream::refill() {
    if (ended) return false;
    n = at = 0;
    while (n == 0) {
        const long got = in.read ? in.read(in.ctx, buf, sizeof buf) : -1;
        if (got <= 0) {
            ended = true;
            failed = got < 0;
            return false;
        }
        n = size_t(got);
    }
    return true;
}

size_t Stream::read(uint8_t* out, size_t len) {
    size_t done = 0;
    while (done < len) {
        if (at == n && !refill()) break;
        // The smaller of what is buffered and what is still wanted; a long read goes round again
        // through refill.
        const size_t k = n - at < len - done ? n - at : len - done;
        std::memcpy(out + done, buf + at, k);
        at += k;
        done += k;
    }
    taken += done;
    return done;
}

// False when the input ends first; the bytes passed over until then still count in taken.
bool Stream::skip(uint64_t len) {
    while (len > 0) {
        if (at == n && !refill()) return false;
        const uint64_t k = n - at < len ? n - at : len;
        at += size_t(k);
        taken += k;
        len -= k;
    }
    return true;
}

void start(Stream& s, Input in) {
    s.in = in;
    s.n = s.at = 0;
    s.taken = 0;
    s.ended = s.failed = false;
}

// why needs room for why_max + 1 bytes. The text is put together in line first, so it may come
// from why itself; an empty prefix drops the colon too.
void say(char* why, const char* prefix, const char* text) {
    char line[why_max + 1];
    std::snprintf(line, sizeof line, "%s%s%s", prefix, prefix[0] ? ": " : "", text);
    // A library's message may quote the file's bytes: only printable ASCII stays.
    int i = 0;
    for (; line[i] && i < why_max; ++i) {
        const uint8_t c = uint8_t(line[i]);
        why[i] = c >= 0x20 && c < 0x7F ? char(c) : '?';
    }
    why[i] = 0;
    while (i > 0 && (why[i - 1] == '\n' || why[i - 1] == ' ')) why[--i] = 0;
}

// Writes why only when it refuses; the decoders test why[0] after it.
bool size_ok(Format f, uint32_t w, uint32_t h, char* why) {
    char t[why_max + 1];
    if (w == 0 || h == 0) {
        std::snprintf(t, sizeof t, "damaged %s: a picture of %u x %u pixels", name_of(f), unsigned(w), unsigned(h));
        say(why, "", t);
        return false;
    }
    // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 and pass.
    if (uint64_t(w) * h > max_pixels) {
        std::snprintf(t, sizeof t, "%s %u x %u: more than %u megapixels, not shown", name_of(f), unsigned(w),
                      unsigned(h), unsigned(max_pixels >> 20));
        say(why, "", t);
        return false;
    }
    return true;
}

}  // namespace detail

namespace {

struct ByName {
    const char* ext;
    Format f;
};
constexpr ByName names[] = {{"PNG", Format::png}, {"JPG", Format::jpeg}, {"JPEG", Format::jpeg},
                            {"JPE", Format::jpeg}, {"GIF", Format::gif}, {"BMP", Format::bmp}};

// Returns 0 once at reaches n, which refill takes as the end. at must not start past n, or the
// subtraction wraps.
long bytes_read(void* ctx, uint8_t* buf, size_t n) {
    Bytes& b = *static_cast<Bytes*>(ctx);
    const size_t k = b.n - b.at < n ? b.n - b.at : n;
    std::memcpy(buf, b.d + b.at, k);
    b.at += k;
    return long(k);
}

// Each file's stream: large, so not on the stack, and one file at a time.
detail::Stream& stream() {
    static detail::Stream s;
    return s;
}

// The format from the first bytes, which stay in the stream for the decoder.
Format open(detail::Stream& s, Input in, char* why) {
    detail::start(s, in);
    if (!s.refill() || s.n < 2) {
        detail::say(why, "", s.failed ? "cannot be read" : "empty: no image in it");
        return Format::none;
    }
    const Format f = sniff(s.buf, s.n);
    if (f == Format::none) detail::say(why, "", "not a PNG, JPEG, GIF or BMP image");
    return f;
}

bool run(Format f, detail::Stream& s, Info& info, Image* img) {
    switch (f) {
    case Format::png: return detail::png(s, info, img);
    case Format::jpeg: return detail::jpeg(s, info, img);
    case Format::gif: return detail::gif(s, info, img);
    case Format::bmp: return detail::bmp(s, info, img);
    case Format::none: break;
    }
    return false;
}

}  // namespace

// Only what follows the last dot counts, in any case: "a.b.Png" is a PNG, while ".png" alone has
// no name before the dot and gives none.
Format by_name(const char* name) {
    const char* dot = std::strrchr(name, '.');
    if (!dot || dot == name) return Format::none;
    for (const ByName& b : names)
        if (ascii::compare_nocase(dot + 1, b.ext) == 0) return b.f;
    return Format::none;
}

// Each length test comes before its compare, so a short buffer is never read past n.
Format sniff(const uint8_t* d, size_t n) {
    if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1A\n", 8) == 0) return Format::png;
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return Format::jpeg;
    if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0)) return Format::gif;
    if (n >= 2 && d[0] == 'B' && d[1] == 'M') return Format::bmp;
    return Format::none;
}

const char* name_of(Format f) {
    switch (f) {
    case Format::png: return "PNG";
    case Format::jpeg: return "JPEG";
    case Format::gif: return "GIF";
    case Format::bmp: return "BMP";
    case Format::none: break;
    }
    return "not an image";
}

Info probe(Input in) {
    Info info;
    detail::Stream& s = stream();
    info.format = open(s, in, info.why);
    // The null img stops the decoder after the header; its result can be dropped because info.why
    // already tells of a refusal.
    if (info.format != Format::none) run(info.format, s, info, nullptr);
    return info;
}

bool decode(Input in, Image& img) {
    Info info;
    detail::Stream& s = stream();
    img.w = img.h = 0;
    img.why[0] = 0;
    img.format = open(s, in, img.why);
    if (img.format == Format::none) return false;
    const bool ok = run(img.format, s, info, &img);
    // The decoders write their message to info, not img, so it is carried over here, also when a
    // damaged picture is still shown.
    if (info.why[0]) std::memcpy(img.why, info.why, sizeof img.why);
    // A decoder may have set the size before it failed; the pixels are left as they are, so 0 x 0
    // marks them as not to be used.
    if (!ok) img.w = img.h = 0;
    return ok;
}

// The Input keeps a pointer to b, which must outlive it. Reading moves b.at, so a decode after a
// probe needs it set back to 0.
Input from_bytes(Bytes& b) { return Input{bytes_read, &b}; }

}  // namespace images
