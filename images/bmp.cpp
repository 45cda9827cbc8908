// BMP by hand: the Windows and OS/2 headers, 1 to 32 bits a pixel, the
// palette, bit fields, and the RLE8 and RLE4 runs; rows bottom first unless
// the height is negative. Read a byte at a time through the stream, so no
// row needs a buffer of its own.
#include <cstdio>
#include <cstring>

#include "stream.h"

namespace images::detail {

namespace {

uint32_t le16(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); }
// Each byte is widened before its shift, so a top byte of 0x80 or more doesn't shift into the sign
// bit of an int.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

enum Compression : uint32_t { rgb = 0, rle8 = 1, rle4 = 2, bitfields = 3, alphabitfields = 6 };

// One channel of a bit-field pixel as 8 bits.
struct Field {
    // A mask of 0 means the pixel has no such channel.
    uint32_t mask = 0;
    int shift = 0, bits = 0;
};
// Finds the lowest set bit and the length of the run of ones from there: 0x03E0 gives shift 5,
// bits 5. A zero mask has to leave first, as the search for a set bit would never end properly.
Field field(uint32_t mask) {
    Field f{mask, 0, 0};
    if (!mask) return f;
    while (!(mask >> f.shift & 1)) ++f.shift;
    while (f.shift + f.bits < 32 && (mask >> (f.shift + f.bits) & 1)) ++f.bits;
    return f;
}
// Narrow channels are stretched so that their largest value becomes 255: of 5 bits, 31 gives 255
// and 16 gives 4080 / 31 = 131. Wider ones keep their top 8 bits. A nonzero mask has at least one
// bit, so the divisor is never 0. An absent channel gives none.
uint8_t take(const Field& f, uint32_t v, uint8_t none) {
    if (!f.mask) return none;
    const uint32_t x = (v & f.mask) >> f.shift;
    if (f.bits >= 8) return uint8_t(x >> (f.bits - 8));
    return uint8_t(x * 255 / ((1u << f.bits) - 1));
}

struct Bmp {
    uint32_t w = 0, h = 0;
    bool top_down = false;
    int bpp = 0;
    uint32_t comp = rgb;
    Field r, g, b, a;
    uint8_t pal[256][3]{};
    // Entries read from the file; stays 0 above 8 bits a pixel.
    int npal = 0;
};

// An index past the palette gives opaque black, so damaged pixel data can't read beyond the
// entries that were filled.
void put_index(const Bmp& m, uint8_t* px, int i) {
    if (i < m.npal) {
        px[0] = m.pal[i][0];
        px[1] = m.pal[i][1];
        px[2] = m.pal[i][2];
    } else {
        px[0] = px[1] = px[2] = 0;
    }
    px[3] = 255;
}

// File rows count in stored order: in a bottom-up picture 3 high, file row 0 lands on y 2. Callers
// keep file_row below m.h and x below m.w.
uint8_t* pixel(Image& img, const Bmp& m, uint32_t file_row, uint32_t x) {
    const uint32_t y = m.top_down ? file_row : m.h - 1 - file_row;
    return img.rgba.data() + (size_t(y) * img.w + x) * 4;
}

// Uncompressed rows: false when the file ended; rows says how many were whole.
bool plain_rows(Stream& s, const Bmp& m, Image& img, uint32_t& rows) {
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, so (120 + 31) / 32 * 4 = 16
    // bytes, of which 15 are used and 1 skipped.
    const uint64_t row_bytes = (uint64_t(m.w) * uint32_t(m.bpp) + 31) / 32 * 4;
    for (rows = 0; rows < m.h; ++rows) {
        uint64_t used = 0;
        for (uint32_t x = 0; x < m.w;) {
            if (m.bpp < 8) {
                const int byte = s.byte();
                if (byte < 0) return false;
                ++used;
                // The leftmost pixel sits in the highest bits. The test on x leaves the spare bits
                // of a row's last byte unread.
                for (int k = 8 - m.bpp; k >= 0 && x < m.w; k -= m.bpp, ++x)
                    put_index(m, pixel(img, m, rows, x), byte >> k & ((1 << m.bpp) - 1));
                continue;
            }
            uint8_t v[4];
            const int n = m.bpp / 8;
            for (int k = 0; k < n; ++k) {
                const int byte = s.byte();
                if (byte < 0) return false;
                v[k] = uint8_t(byte);
            }
            used += uint64_t(n);
            uint8_t* px = pixel(img, m, rows, x++);
            if (m.bpp == 8) {
                put_index(m, px, v[0]);
            } else if (m.bpp == 24 || (m.bpp == 32 && m.comp == rgb)) {
                // The file stores blue first. The fourth byte of a plain 32-bit pixel is ignored
                // and the pixel made opaque.
                px[0] = v[2], px[1] = v[1], px[2] = v[0], px[3] = 255;
            } else {
                const uint32_t word = m.bpp == 16 ? le16(v) : le32(v);
                px[0] = take(m.r, word, 0), px[1] = take(m.g, word, 0), px[2] = take(m.b, word, 0);
                px[3] = take(m.a, word, 255);
            }
        }
        // Padding missing after the last row is forgiven, since all its pixels were read.
        if (!s.skip(row_bytes - used) && rows + 1 < m.h) return false;
    }
    return true;
}

// RLE8 and RLE4: runs, literal stretches, ends of lines and jumps. False
// when the file ended before its end mark; rows counts the lines begun.
bool runs(Stream& s, const Bmp& m, Image& img, uint32_t& rows) {
    const bool four = m.comp == rle4;
    uint32_t x = 0, y = 0;
    rows = 0;
    auto put = [&](int i) {
        // x moves on even outside the picture, so a run too long for its line is cut at the edge
        // and doesn't wrap into the next.
        if (x < m.w && y < m.h) put_index(m, pixel(img, m, y, x), i), rows = y + 1;
        ++x;
    };
    while (y < m.h) {
        const int a = s.byte(), b = s.byte();
        if (b < 0) return false;
        if (a > 0) {
            // In RLE4 the two halves of the byte alternate: count 5 with 0x3A gives 3, A, 3, A, 3.
            for (int k = 0; k < a; ++k) put(four ? (k & 1 ? b & 15 : b >> 4) : b);
        } else if (b == 0) {
            x = 0;
            ++y;
        } else if (b == 1) {
            // Pixels that no run reached keep the zeros bmp() filled in, which are transparent.
            return true;
        } else if (b == 2) {
            const int dx = s.byte(), dy = s.byte();
            if (dy < 0) return false;
            x += uint32_t(dx);
            y += uint32_t(dy);
        } else {
            // A literal stretch of b pixels. In RLE4, 5 pixels take 3 bytes, and the low half of
            // the third is dropped.
            const int bytes = four ? (b + 1) / 2 : b;
            int k = 0;
            for (int i = 0; i < bytes; ++i) {
                const int v = s.byte();
                if (v < 0) return false;
                if (four) {
                    put(v >> 4);
                    if (++k < b) put(v & 15);
                    ++k;
                } else {
                    put(v);
                }
            }
            // Stretches are padded to an even number of bytes; without this the next pair would be
            // read one byte off.
            if (bytes & 1 && s.byte() < 0) return false;
        }
    }
    return true;
}

bool bad(Info& info, const char* why) {
    say(info.why, "damaged BMP", why);
    return false;
}

}  // namespace

// With img null only the header and palette are checked and info filled in. A picture cut short
// still returns true if some rows were read, with the reason left in info.why.
bool bmp(Stream& s, Info& info, Image* img) {
    info.format = Format::bmp;
    uint8_t fh[14], ih[124]{};
    if (s.read(fh, 14) < 14 || s.read(ih, 4) < 4) return bad(info, "the file ends in its header");
    const uint32_t off = le32(fh + 10), hs = le32(ih);
    if (hs < 12 || hs > 4096) return bad(info, "a header of an unknown size");
    // Fields a short header lacks stay 0 in ih; what a long one has beyond the array is skipped.
    const uint32_t keep = hs < sizeof ih ? hs : uint32_t(sizeof ih);
    if (s.read(ih + 4, keep - 4) < keep - 4 || !s.skip(hs - keep)) return bad(info, "the file ends in its header");
    // Static, so calls must not overlap; the reset below clears the previous picture's values.
    static Bmp m;
    m = Bmp{};
    // 64 bits wide, so that negating the lowest 32-bit height can't overflow.
    int64_t w, h;
    if (hs == 12) {
        w = le16(ih + 4);
        h = le16(ih + 6);
        m.bpp = int(le16(ih + 10));
    } else {
        if (hs < 16) return bad(info, "a header of an unknown size");
        w = int32_t(le32(ih + 4));
        h = int32_t(le32(ih + 8));
        m.bpp = int(le16(ih + 14));
        m.comp = hs >= 20 ? le32(ih + 16) : rgb;
        // OS/2's second header numbers its compressions otherwise: only its plain rows are read.
        if (hs == 64 && m.comp != rgb && m.comp != rle8 && m.comp != rle4) m.comp = 0x100;
    }
    uint32_t masks[4] = {};
    if (hs >= 52) {
        for (int k = 0; k < 3; ++k) masks[k] = le32(ih + 40 + 4 * k);
        if (hs >= 56) masks[3] = le32(ih + 52);
    } else if (hs == 40 && (m.comp == bitfields || m.comp == alphabitfields)) {
        uint8_t mb[16];
        const uint32_t n = m.comp == bitfields ? 12 : 16;
        if (s.read(mb, n) < n) return bad(info, "the file ends in its header");
        for (uint32_t k = 0; k < n / 4; ++k) masks[k] = le32(mb + 4 * k);
    }
    m.top_down = h < 0;
    if (h < 0) h = -h;
    if (w <= 0 || h <= 0) return bad(info, "a picture of no size");
    info.w = uint32_t(w < 0x7FFF'FFFF ? w : 0x7FFF'FFFF);
    info.h = uint32_t(h < 0x7FFF'FFFF ? h : 0x7FFF'FFFF);
    if (!size_ok(Format::bmp, info.w, info.h, info.why)) return false;
    m.w = info.w;
    m.h = info.h;

    char t[64];
    const bool bits_ok = m.bpp == 1 || m.bpp == 2 || m.bpp == 4 || m.bpp == 8 || m.bpp == 16 || m.bpp == 24 || m.bpp == 32;
    if (!bits_ok) {
        std::snprintf(t, sizeof t, "%d bits a pixel", m.bpp);
        return bad(info, t);
    }
    const bool comp_ok = m.comp == rgb || (m.comp == rle8 && m.bpp == 8) || (m.comp == rle4 && m.bpp == 4) ||
                         ((m.comp == bitfields || m.comp == alphabitfields) && (m.bpp == 16 || m.bpp == 32));
    if (!comp_ok) {
        if (m.comp == 4 || m.comp == 5) std::snprintf(t, sizeof t, "a JPEG or PNG inside a BMP, not read here");
        else std::snprintf(t, sizeof t, "compression %u with %d bits a pixel", unsigned(m.comp), m.bpp);
        say(info.why, "BMP", t);
        return false;
    }
    if ((m.comp == rle8 || m.comp == rle4) && m.top_down) return bad(info, "runs in a top-down picture");
    // Without masks, 16-bit pixels are 5 bits a channel, red highest.
    if (m.bpp == 16 && m.comp == rgb) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    m.r = field(masks[0]), m.g = field(masks[1]), m.b = field(masks[2]), m.a = field(masks[3]);

    if (m.bpp <= 8) {
        const uint32_t used = hs >= 36 ? le32(ih + 32) : 0;
        // A count of 0 or one too large means a full palette: at 4 bits, 10 gives 10 entries, 0 or
        // 300 gives 16. This also keeps npal within pal.
        m.npal = used && used < (1u << m.bpp) ? int(used) : 1 << m.bpp;
        const int esz = hs == 12 ? 3 : 4;
        for (int i = 0; i < m.npal; ++i) {
            uint8_t e[4];
            if (s.read(e, size_t(esz)) < size_t(esz)) return bad(info, "the file ends in its palette");
            m.pal[i][0] = e[2], m.pal[i][1] = e[1], m.pal[i][2] = e[0];
        }
    }
    // The rows start where the file header says; some writers leave it 0.
    if (off > s.taken && !s.skip(off - s.taken)) return bad(info, "the file ends before its pixels");
    if (!img) return true;

    img->w = m.w;
    img->h = m.h;
    std::memset(img->rgba.data(), 0, size_t(img->w) * img->h * 4);
    uint32_t rows = 0;
    const bool whole = m.comp == rle8 || m.comp == rle4 ? runs(s, m, *img, rows) : plain_rows(s, m, *img, rows);
    if (whole) return true;
    std::snprintf(t, sizeof t, "the file ends at row %u of %u", unsigned(rows), unsigned(m.h));
    say(info.why, rows ? "damaged BMP, shown as far as it could be read" : "damaged BMP", t);
    return rows > 0;
}

}  // namespace images::detail
