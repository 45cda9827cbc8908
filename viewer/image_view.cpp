#include "image_view.h"

#include <cstdio>
#include <cstring>

#include "console.h"
#include "platform.h"

namespace kyx {

namespace {

// The image being shown, and the file it is read from: one at a time.
// The reader, whose defaults are not all zero, is kept apart from the
// image's 64 MB, which then take no room in the program's file.
struct Viewing {
    images::Image image;
    uint32_t serial = 0;
};
Viewing& viewing() {
    static constinit Viewing v;
    return v;
}
pack::Reader& image_reader() {
    static constinit pack::Reader r;
    return r;
}

long from_pack(void* ctx, uint8_t* buf, size_t n) { return pack::read(*static_cast<pack::Reader*>(ctx), buf, n); }

bool open(const pack::Place& p, const char* name, uint64_t key, char* why, int cap) {
    pack::Reader& r = image_reader();
    pack::fresh(r);
    if (pack::open(r, p, name, key)) return true;
    std::snprintf(why, size_t(cap), "%s", r.why);
    return false;
}

// A read error says what the reader said, not what the decoder made of it.
void reader_says(char* why, int cap) {
    const pack::Reader& r = image_reader();
    if (r.capped) std::snprintf(why, size_t(cap), "read up to its first %llu MiB only",
                                (unsigned long long)(pack::read_cap >> 20));
    else if (r.why[0]) std::snprintf(why, size_t(cap), "%s", r.why);
}

}  // namespace

images::Info image_header(const pack::Place& p, const char* name, uint64_t key) {
    images::Info info;
    if (!open(p, name, key, info.why, int(sizeof info.why))) return info;
    pack::Reader& r = image_reader();
    info = images::probe(images::Input{from_pack, &r});
    pack::close(r);
    return info;
}

bool show_image(const pack::Place& p, const char* name, uint64_t key, char* why, int cap) {
    Viewing& v = viewing();
    pack::Reader& r = image_reader();
    why[0] = 0;
    if (!open(p, name, key, why, cap)) return false;
    const bool ok = images::decode(images::Input{from_pack, &r}, v.image);
    if (v.image.why[0]) std::snprintf(why, size_t(cap), "%s", v.image.why);
    if (r.capped || (v.image.why[0] && r.why[0])) reader_says(why, cap);
    pack::close(r);
    if (!ok) return false;
    con::Console& c = con::active();
    c.graphics = con::Graphics{v.image.rgba.data(), v.image.w, v.image.h, ++v.serial};
    // Any key goes back; a key of two codes is taken whole.
    if (getch() == 0) getch();
    c.graphics = con::Graphics{};
    return true;
}

}  // namespace kyx
