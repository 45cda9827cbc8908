/*
 * Reads the optional palette and font in file order, each moving the offset on, then the cells,
 * raw or in runs. A file that ends inside the palette or font gives no picture, while one that
 * ends among the cells keeps those it had. The count of cells done is held against width x height,
 * so surplus data is left alone.
 */
#include "xbin.h"

#include <cstdio>
#include <cstring>

namespace formats {

namespace {
enum Flag : uint8_t { palette = 1, font = 2, compress = 4, non_blink = 8, chars512 = 16 };

// Run types of a compressed XBin: the top two bits of the run byte.
enum Run : uint8_t { raw = 0, same_char = 1, same_attr = 2, same_both = 3 };
}  // namespace

bool is_xbin(const uint8_t* d, size_t n) { return n >= 5 && std::memcmp(d, "XBIN\x1a", 5) == 0; }

bool read_xbin(const uint8_t* d, size_t n, Picture& p) {
    // The signature needs only 5 bytes but the fields below reach d[10], hence the second length
    // test.
    if (!is_xbin(d, n) || n < size_t(xbin_header)) {
        begin(p, Kind::xbin, 1);
        fail(p, is_xbin(d, n) ? "XBin header cut short" : "not an XBin");
        return false;
    }
    const int w = d[5] | d[6] << 8, h = d[7] | d[8] << 8, fh = d[9], flags = d[10];
    begin(p, Kind::xbin, w);
    if (w == 0 || h == 0) {
        fail(p, "XBin of no cells (width or height 0)");
        return false;
    }
    p.ice = flags & non_blink;
    char why[why_max + 1];
    size_t at = xbin_header;
    if (flags & palette) {
        if (n - at < 48) {
            fail(p, "XBin cut short in its palette");
            return false;
        }
        palette_from_dac(p, d + at);
        at += 48;
    }
    if (flags & font) {
        const int count = flags & chars512 ? 512 : 256;
        // 16 rows make 4096 bytes for 256 glyphs and 8192 for 512.
        const size_t len = size_t(fh) * size_t(count);
        if (n - at < len) {
            fail(p, "XBin cut short in its font");
            return false;
        }
        if (fh < 1 || fh > max_glyph_rows) {
            std::snprintf(why, sizeof why, "XBin font of %d rows (1 to 32 can be): drawn in the default font", fh);
            fail(p, why);
        } else {
            p.font.height = fh;
            p.font.count = count;
            std::memcpy(p.font.bits.data(), d + at, len);
        }
        // The font is stepped over even when its height was refused, or its bytes would be read as
        // cells.
        at += len;
    } else if (flags & chars512) {
        fail(p, "XBin of 512 characters without a font: drawn in 256");
    }

    Grid g{w};
    // 65535 x 65535 does not fit an int, so the product is made in 64 bits.
    const uint64_t total = uint64_t(w) * uint64_t(h);
    uint64_t done = 0;
    bool room = true;
    if (!(flags & compress)) {
        for (; done < total && room && n - at >= 2; ++done, at += 2) room = put(p, g, con::Cell{d[at], d[at + 1]});
    } else {
        while (done < total && room && at < n) {
            // The low six bits hold the count less one: 0x45 is type 1, same_char, with 6 cells.
            const uint8_t b = d[at++];
            const int type = b >> 6;
            int count = (b & 0x3F) + 1;
            if (uint64_t(count) > total - done) count = int(total - done);  // a run past the last cell
            con::Cell c{0, 0};
            if (type == same_char || type == same_attr || type == same_both) {
                // What the run shares comes once, ahead of its cells: a character, an attribute or
                // both. A raw run shares nothing and has no such bytes.
                const size_t head = type == same_both ? 2 : 1;
                if (n - at < head) break;
                if (type == same_both) c = {d[at], d[at + 1]};
                else if (type == same_char) c.ch = d[at];
                else c.attr = d[at];
                at += head;
            }
            if (type == same_both) {
                room = put_run(p, g, c, uint32_t(count));
                done += uint64_t(count);
                continue;
            }
            // What is left to read for each cell: both bytes in a raw run, else the half that
            // varies.
            const size_t each = type == raw ? 2 : 1;
            for (int k = 0; k < count && room; ++k, ++done) {
                if (n - at < each) {
                    count = k;
                    // Ends the outer loop too, so that a lone byte left over is not taken for the
                    // start of a new run.
                    at = n;
                    break;
                }
                // c lives across the whole run, so the shared half set above stays while the other
                // half changes.
                if (type == raw) c = {d[at], d[at + 1]};
                else if (type == same_char) c.attr = d[at];
                else if (type == same_attr) c.ch = d[at];
                at += each;
                room = put(p, g, c);
            }
        }
    }
    // Cells are reported as lacking only when the data ran out, not when the store did.
    if (room && done < total) {
        std::snprintf(why, sizeof why, "XBin ends %llu cells short of %d x %d", (unsigned long long)(total - done), w,
                      h);
        fail(p, why);
    }
    end(p, g);
    if (p.rows == 0) {
        fail(p, "XBin of no cells");
        return false;
    }
    return true;
}

}  // namespace formats
