// The kitty graphics protocol: each changed rectangle goes out as a PNG of
// 4-bit colour indices in the VGA palette (f=100), or as 8-bit RGB when a
// cell in it has a 24-bit colour, in base64 chunks, and
// is placed at its cell with a pixel offset (X, Y) and a z-index that grows
// with each image, so that the newest lies on top. Images a new one covers
// whole are deleted with their data; when too many are alive, or most of
// the screen changed, everything is deleted and sent again as one image.
// The zlib stream runs in a fixed arena of its own, kept between images.
#include <zlib.h>

#include <cstring>

#include "cp437.h"
#include "pixels.h"

namespace pixels::detail {

namespace {

// zlib's allocations, from a fixed arena: the stream is made once and reset
// for every image. Its needs with windowBits 15 and memLevel 8 are about
// 262 KiB.
struct Arena {
    alignas(16) unsigned char mem[300 * 1024];
    size_t used = 0;
};
Arena arena;

voidpf arena_alloc(voidpf, uInt items, uInt size) {
    size_t n = (size_t(items) * size + 15) & ~size_t(15);
    if (n > sizeof arena.mem - arena.used) return Z_NULL;
    void* p = arena.mem + arena.used;
    arena.used += n;
    return p;
}
void arena_free(voidpf, voidpf) {}

struct Deflater {
    z_stream z{};
    bool ready = false;
};
Deflater deflater;

constexpr int z_level = 3;  // half the time of 6 for a third more bytes, still under the text painter's

bool ready_stream() {
    if (deflater.ready) return deflateReset(&deflater.z) == Z_OK;
    arena.used = 0;
    deflater.z = z_stream{};
    deflater.z.zalloc = arena_alloc;
    deflater.z.zfree = arena_free;
    if (deflateInit2(&deflater.z, z_level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    deflater.ready = true;
    return true;
}

constexpr char b64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The base64 of a PNG in kitty's chunks: 3,072 bytes (4,096 characters)
// each, the first after the command's keys, every one but the last m=1.
struct Chunker {
    Sink* out = nullptr;
    char head[160]{};
    int head_n = 0;
    bool first = true;
    unsigned char raw[3072]{};
    int n = 0;

    void emit(bool more) {
        char enc[4096 + 4];
        int e = 0;
        for (int i = 0; i < n; i += 3) {
            const uint32_t v = uint32_t(raw[i]) << 16 | (i + 1 < n ? uint32_t(raw[i + 1]) << 8 : 0) |
                               (i + 2 < n ? uint32_t(raw[i + 2]) : 0);
            enc[e++] = b64[v >> 18];
            enc[e++] = b64[(v >> 12) & 63];
            enc[e++] = i + 1 < n ? b64[(v >> 6) & 63] : '=';
            enc[e++] = i + 2 < n ? b64[v & 63] : '=';
        }
        if (first) {
            put(*out, head, head_n);
            put(*out, more ? ",m=1;" : ";");
        } else {
            put(*out, more ? "\x1b_Gm=1,q=2;" : "\x1b_Gm=0,q=2;");
        }
        put(*out, enc, e);
        put(*out, "\x1b\\");
        first = false;
        n = 0;
    }
    void add(const void* p, size_t len) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        while (len > 0) {
            if (n == int(sizeof raw)) emit(true);
            size_t k = sizeof raw - size_t(n) < len ? sizeof raw - size_t(n) : len;
            std::memcpy(raw + n, b, k);
            n += int(k);
            b += k;
            len -= k;
        }
    }
    void finish() { emit(false); }
};

void be32(unsigned char* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

void png_chunk(Chunker& c, const char* type, const unsigned char* data, uint32_t len) {
    unsigned char hdr[8];
    be32(hdr, len);
    std::memcpy(hdr + 4, type, 4);
    uLong crc = crc32(0, hdr + 4, 4);
    if (len) crc = crc32(crc, data, len);
    unsigned char tail[4];
    be32(tail, uint32_t(crc));
    c.add(hdr, 8);
    if (len) c.add(data, len);
    c.add(tail, 4);
}

// The compressed rows leave as IDAT chunks of this size, the last shorter.
unsigned char idat[16384];

bool deflate_into(Chunker& c, const unsigned char* p, size_t n, int flush) {
    z_stream& z = deflater.z;
    z.next_in = const_cast<unsigned char*>(p);
    z.avail_in = uInt(n);
    for (;;) {
        z.next_out = idat + (sizeof idat - z.avail_out);
        int r = deflate(&z, flush);
        if (r == Z_STREAM_ERROR) return false;
        if (z.avail_out == 0) {
            png_chunk(c, "IDAT", idat, sizeof idat);
            z.avail_out = sizeof idat;
            continue;
        }
        if (flush == Z_FINISH ? r == Z_STREAM_END : z.avail_in == 0) return true;
    }
}

// One rectangle as a PNG, placed.
bool send_image(State& s, const Rect& r, uint32_t id, Sink& out) {
    const Geometry& g = s.g;
    const int sc = g.scale, fh = s.font.height;
    const int px = r.x0 * g.dot * sc, py = r.y0 * fh * sc;
    const int w = (r.x1 - r.x0) * g.dot * sc, h = (r.y1 - r.y0) * fh * sc;
    if (w <= 0 || h <= 0 || w > max_px || !ready_stream()) return false;
    bool rgb = false;
    for (int cy = r.y0; cy < r.y1 && !rgb; ++cy)
        for (int cx = r.x0; cx < r.x1 && !rgb; ++cx) rgb = look_rgb(s.shown[size_t(cy * g.cols + cx)]);

    char cup[32];
    int n = 0;
    cup[n++] = '\x1b';
    cup[n++] = '[';
    n += dec(cup + n, g.oy + py / g.cell_h + 1);
    cup[n++] = ';';
    n += dec(cup + n, g.ox + px / g.cell_w + 1);
    cup[n++] = 'H';
    put(out, cup, n);

    Chunker c;
    c.out = &out;
    const char* keys[] = {"\x1b_Ga=T,f=100,q=2,C=1,i=", ",p=1,z=", ",X=", ",Y="};
    const int vals[] = {int(id), int(id), px % g.cell_w, py % g.cell_h};
    for (int k = 0; k < 4; ++k) {
        size_t kl = std::strlen(keys[k]);
        std::memcpy(c.head + c.head_n, keys[k], kl);
        c.head_n += int(kl);
        c.head_n += dec(c.head + c.head_n, vals[k]);
    }

    static constexpr unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    c.add(sig, 8);
    unsigned char ihdr[13];
    be32(ihdr, uint32_t(w));
    be32(ihdr + 4, uint32_t(h));
    ihdr[8] = rgb ? 8 : 4;  // bits a sample
    ihdr[9] = rgb ? 2 : 3;  // RGB, or indexed
    ihdr[10] = ihdr[11] = ihdr[12] = 0;
    png_chunk(c, "IHDR", ihdr, 13);
    if (!rgb) {
        unsigned char plte[48];
        for (int i = 0; i < 16; ++i) {
            plte[i * 3] = uint8_t(cp437::vga_rgb[size_t(i)] >> 16);
            plte[i * 3 + 1] = uint8_t(cp437::vga_rgb[size_t(i)] >> 8);
            plte[i * 3 + 2] = uint8_t(cp437::vga_rgb[size_t(i)]);
        }
        png_chunk(c, "PLTE", plte, 48);
    }

    // Each glyph row once, filtered with none; its repeats for the scale
    // with "up" filtering, all zeros.
    static uint8_t pix[con::max_cols * 9 * 3];
    static unsigned char line[max_px * 3 + 2];
    const size_t line_n = rgb ? size_t(w) * 3 + 1 : size_t(w + 1) / 2 + 1;
    deflater.z.avail_out = sizeof idat;
    for (int cy = r.y0; cy < r.y1; ++cy) {
        for (int gy = 0; gy < fh; ++gy) {
            const int cells_px = (r.x1 - r.x0) * g.dot;
            line[0] = 0;
            std::memset(line + 1, 0, line_n - 1);
            if (rgb) {
                draw_line_rgb(s, r.x0, r.x1, cy, gy, pix);
                unsigned char* o = line + 1;
                for (int i = 0; i < cells_px; ++i)
                    for (int k = 0; k < sc; ++k, o += 3) std::memcpy(o, pix + i * 3, 3);
            } else {
                draw_line(s, r.x0, r.x1, cy, gy, pix);
                int o = 0;
                for (int i = 0; i < cells_px; ++i)
                    for (int k = 0; k < sc; ++k, ++o)
                        line[1 + o / 2] = uint8_t(line[1 + o / 2] | (o & 1 ? pix[i] : pix[i] << 4));
            }
            if (!deflate_into(c, line, line_n, Z_NO_FLUSH)) return false;
            if (sc > 1) {
                std::memset(line, 0, line_n);
                line[0] = 2;
                for (int k = 1; k < sc; ++k)
                    if (!deflate_into(c, line, line_n, Z_NO_FLUSH)) return false;
            }
        }
    }
    if (!deflate_into(c, nullptr, 0, Z_FINISH)) return false;
    const uInt rest = uInt(sizeof idat) - deflater.z.avail_out;
    if (rest) png_chunk(c, "IDAT", idat, rest);
    png_chunk(c, "IEND", nullptr, 0);
    c.finish();
    return !out.failed;
}

void delete_image(uint32_t id, Sink& out) {
    char d[48];
    int n = 0;
    const char head[] = "\x1b_Ga=d,d=I,q=2,i=";
    std::memcpy(d, head, sizeof head - 1);
    n = int(sizeof head - 1);
    n += dec(d + n, int(id));
    d[n++] = '\x1b';
    d[n++] = '\\';
    put(out, d, n);
}

bool covers(const Rect& r, const Image& i) {
    return r.x0 <= i.x0 && r.y0 <= i.y0 && r.x1 >= i.x1 && r.y1 >= i.y1;
}

bool full_screen(State& s, Sink& out) {
    put(out, "\x1b_Ga=d,d=A,q=2\x1b\\");
    s.nlive = 0;
    s.next_id = 1;
    const Rect all{0, 0, s.g.cols, con::rows};
    const uint32_t id = s.next_id++;
    if (!send_image(s, all, id, out)) return false;
    s.live[0] = Image{id, 0, 0, uint16_t(s.g.cols), uint16_t(con::rows)};
    s.nlive = 1;
    return true;
}

}  // namespace

bool encode_kitty(State& s, const Changes& ch, Sink& out) {
    if (ch.n < 0 || s.nlive + ch.n > max_images || s.next_id > 0x7FFF'0000u) return full_screen(s, out);
    for (int k = 0; k < ch.n; ++k) {
        const Rect& r = ch.r[size_t(k)];
        // Those the new one hides entirely go, data and all.
        int keep = 0;
        for (int i = 0; i < s.nlive; ++i) {
            if (covers(r, s.live[size_t(i)])) delete_image(s.live[size_t(i)].id, out);
            else s.live[size_t(keep++)] = s.live[size_t(i)];
        }
        s.nlive = keep;
        const uint32_t id = s.next_id++;
        if (!send_image(s, r, id, out)) return false;
        s.live[size_t(s.nlive++)] = Image{id, uint16_t(r.x0), uint16_t(r.y0), uint16_t(r.x1), uint16_t(r.y1)};
    }
    return true;
}

}  // namespace pixels::detail
