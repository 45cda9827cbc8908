// The pixel encoders decoded again: the kitty commands go through a small
// model of kitty (placement by cell and pixel offset, z order, deletion,
// PNG through zlib), the sixel through a small sixel decoder, each onto a
// canvas of the terminal's pixels, which must then hold every cell's glyph
// from the VGA ROM font in its colours. And the parser of the terminal's
// answers, and the choice made from them.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "console.h"
#include "cp437.h"
#include "pixels.h"
#include "probe.h"

namespace {

// The ".." is folded away in the path's text alone, without looking at the disk, so this works
// even when the directory is not there.
std::filesystem::path font_file() {
    return (std::filesystem::path(KYX_SOURCE_DIR) / ".." / "shared" / "fonts" / "IBM_VGA_8x16.bin").lexically_normal();
}

// The ROM font, or empty when the reference files are not beside the tree.
const std::vector<uint8_t>& rom() {
    // The file is read on the first call only and kept for the whole run. The vector is never
    // changed afterwards, so the pointers to its data held by pixels::Font stay valid between
    // tests.
    static std::vector<uint8_t> f = [] {
        std::ifstream in(font_file(), std::ios::binary);
        std::vector<uint8_t> v((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // 256 glyphs of 16 rows, one byte a row, make 4096. A file that could not be opened reads
        // as zero bytes and ends up empty as well. expected_px indexes up to 255 * 16 + 15 without
        // a check, so no other size may pass.
        if (v.size() != 4096) v.clear();
        return v;
    }();
    return f;
}

// A macro because GTEST_SKIP returns from the function it stands in: in a helper function it would
// leave only the helper and the test would go on with an empty font. It must come before any use
// of rom() in a test.
#define REQUIRE_FONT()                                                                              \
    do {                                                                                            \
        if (rom().empty()) GTEST_SKIP() << "VGA ROM font not found at " << font_file() << ": skipped"; \
    } while (0)

// The terminal's pixels, 0xRRGGBB, starting black-ish (a value no VGA colour has).
struct Canvas {
    int w, h;
    std::vector<uint32_t> px;
    Canvas(int w_, int h_) : w(w_), h(h_), px(size_t(w_ * h_), 0x123456) {}
    // Nothing is checked here: an x of w or more lands in the next row. The decoders clip to w and
    // h before they write.
    uint32_t& at(int x, int y) { return px[size_t(y * w + x)]; }
};

// A 24-bit colour as sixel's registers hold it: each channel at the
// nearest of six levels, 0x00 0x33 ... 0xFF.
uint32_t cube_rounded(uint32_t v) {
    // Worked for one channel: 0x1A is 26, which is 26 from level 0 and 25 from level 51, so it
    // becomes 0x33; 0x19 is 25 and stays 0. As 51 is odd, no whole number lies midway between two
    // levels and ties cannot arise.
    uint32_t r = 0;
    for (int sh = 16; sh >= 0; sh -= 8) {
        const int c = int(v >> sh & 0xFF);
        int best = 0;
        for (int k = 1; k < 6; ++k)
            if (std::abs(c - k * 51) < std::abs(c - best * 51)) best = k;
        r |= uint32_t(best * 51) << sh;
    }
    return r;
}

// What the VGA shows at pixel (x, y) of the screen, worked out directly,
// 24-bit colours exactly or, with cube, as sixel rounds them; x from the
// console column pan on.
uint32_t expected_px(const con::Console& c, int dot, int x, int y, bool blink_off, bool cube = false, int pan = 0) {
    // x and y are pixels at scale 1, and con::cell counts columns and rows from 1. With dot 9 and
    // pan 200, x = 20 falls in the third column shown, which is column 203.
    const con::Cell cell = con::cell(c, pan + x / dot + 1, y / 16 + 1);
    // rgb_row takes the row from 1 but is indexed by column from 0, hence no + 1 inside the
    // brackets. With the plane off both colours are empty and the palette decides below.
    const con::Rgb rgb = c.rgb ? con::rgb_row(c, y / 16 + 1)[pan + x / dot] : con::Rgb{};
    const int gx = x % dot, gy = y % 16;
    const uint8_t bits = rom()[size_t(cell.ch * 16 + gy)];
    // Bit 7 is the leftmost pixel. The ninth column has no bit of its own: for 0xC0 to 0xDF it
    // repeats the eighth, so that horizontal lines join between cells, and for other glyphs it is
    // background.
    bool on = gx < 8 ? (bits >> (7 - gx)) & 1 : (cell.ch >= 0xC0 && cell.ch <= 0xDF && (bits & 1));
    // With ice the high four bits are all background; without it bit 7 means blink and only three
    // remain. Attribute 0x8E is thus background 8 with ice, and a blinking cell on background 0
    // without.
    int bg = c.ice ? cell.attr >> 4 : (cell.attr >> 4) & 7;
    int fg = cell.attr & 15;
    if (!c.ice && (cell.attr & 0x80) && blink_off) on = false;
    const uint32_t own = on ? rgb.fg : rgb.bg;
    // The test is on the whole word, before the mask, so a 24-bit black stored together with
    // con::rgb_set still counts as a colour and does not fall through to the palette.
    if (own) return cube ? cube_rounded(own & 0xFFFFFF) : own & 0xFFFFFF;
    // Palette colours are returned unrounded even with cube set; only 24-bit colours go through
    // the cube.
    return cp437::vga_rgb[size_t(on ? fg : bg)];
}

// Compares the canvas with the screen drawn at g (its columns from the
// console's pan on); returns the first difference.
std::string compare(Canvas& cv, const con::Console& c, const pixels::Geometry& g, bool blink_off, int tol = 0,
                    bool cube = false) {
    // The origin is given in character cells, the comparison runs in pixels. Only the picture
    // itself is compared, not the margin around it.
    const int x0 = g.ox * g.cell_w, y0 = g.oy * g.cell_h;
    // A pan past the end shows the last columns: width 400 with 160 shown turns 999 into 240.
    // g.cols must not exceed c.width, or the bounds of the clamp would be reversed. Because encode
    // may refit the geometry, g has to be the state's geometry after the frame was encoded.
    const int pan = std::clamp(c.pan, 0, c.width - g.cols);
    for (int y = 0; y < con::rows * 16 * g.scale; ++y)
        for (int x = 0; x < g.cols * g.dot * g.scale; ++x) {
            // Dividing by the scale makes each glyph pixel stand for a square of scale by scale
            // canvas pixels, which must all have the same colour.
            uint32_t want = expected_px(c, g.dot, x / g.scale, y / g.scale, blink_off, cube, pan);
            uint32_t got = cv.at(x0 + x, y0 + y);
            bool same = true;
            // The channels are compared one by one as signed differences, so that tol applies to
            // each of red, green and blue and no borrow runs from one into the next.
            for (int s = 0; s <= 16; s += 8) {
                int d = int((want >> s) & 0xFF) - int((got >> s) & 0xFF);
                if (d < -tol || d > tol) same = false;
            }
            if (!same) {
                char b[160];
                std::snprintf(b, sizeof b, "pixel %d,%d (cell %d,%d): want %06X, got %06X", x, y,
                              x / g.scale / g.dot, y / g.scale / 16, want, got);
                return b;
            }
        }
    return "";
}

// ---- a small kitty: images by id, placements with z, a=T f=100, a=d ----

struct KImage {
    // The cell the image starts in, counted from 0, its pixel offset inside that cell and its
    // height in the stack. They are fixed when the command arrives; later cursor moves do not
    // shift the image.
    int col, row, xo, yo, z;
    int w, h;
    std::vector<uint32_t> px;
};

// Each character adds six bits and a byte is taken out as soon as eight are there. "QUI=" gives
// 16, 20 and 8: after two characters 1044 >> 4 is 65, 'A'; after the third the low byte is 66,
// 'B'. Padding and other characters outside the alphabet are skipped, and the bits left over at
// the end are dropped.
std::vector<uint8_t> unbase64(const std::string& s) {
    std::vector<uint8_t> out;
    uint32_t v = 0;
    int bits = 0;
    for (char ch : s) {
        int d;
        if (ch >= 'A' && ch <= 'Z') d = ch - 'A';
        else if (ch >= 'a' && ch <= 'z') d = ch - 'a' + 26;
        else if (ch >= '0' && ch <= '9') d = ch - '0' + 52;
        else if (ch == '+') d = 62;
        else if (ch == '/') d = 63;
        else continue;
        // v is never masked. Old bits run off the top of the unsigned word, and the cast to
        // uint8_t keeps just the byte wanted.
        v = v << 6 | uint32_t(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t(v >> bits));
        }
    }
    return out;
}

// Widened before the shift, because a uint8_t would be promoted to int and a first byte of 0x80 or
// more would be shifted into the sign bit.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// An indexed 4-bit or an 8-bit RGB PNG, unfiltered or "up" lines only, CRCs checked.
bool decode_png(const std::vector<uint8_t>& b, int& w, int& h, std::vector<uint32_t>& px, std::string& why) {
    // The comma expression sets the reason and then yields false, so each failure is a single
    // return.
    if (b.size() < 8 || std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) != 0) return why = "no PNG signature", false;
    std::vector<uint8_t> z;
    std::array<uint32_t, 16> pal{};
    bool rgb = false;
    // A chunk has 12 bytes besides its data: length, type and CRC of four bytes each. The
    // condition ensures that a whole length and type can be read before len is known.
    for (size_t at = 8; at + 12 <= b.size();) {
        uint32_t len = be32(&b[at]);
        std::string type(reinterpret_cast<const char*>(&b[at + 4]), 4);
        if (at + 12 + len > b.size()) return why = "chunk past the end", false;
        // The CRC of a PNG chunk covers the type and the data but not the length, hence the start
        // at + 4 and the size len + 4.
        uint32_t crc = uint32_t(crc32(0, &b[at + 4], len + 4));
        if (crc != be32(&b[at + 8 + len])) return why = "bad CRC in " + type, false;
        const uint8_t* d = &b[at + 8];
        if (type == "IHDR") {
            w = int(be32(d));
            h = int(be32(d + 4));
            // d[8] is the bit depth and d[9] the colour type: 8 and 2 are RGB, 4 and 3 are palette
            // indices of four bits.
            rgb = d[8] == 8 && d[9] == 2;
            if (!rgb && (d[8] != 4 || d[9] != 3)) return why = "not 4-bit indexed or 8-bit RGB", false;
        } else if (type == "PLTE") {
            for (uint32_t i = 0; i < len / 3 && i < 16; ++i)
                pal[i] = uint32_t(d[i * 3]) << 16 | uint32_t(d[i * 3 + 1]) << 8 | d[i * 3 + 2];
        } else if (type == "IDAT") {
            // The IDAT chunks together hold one zlib stream, which may be cut anywhere, so they
            // are joined before anything is inflated.
            z.insert(z.end(), d, d + len);
        }
        at += 12 + len;
    }
    // One filter byte, then the pixels. A width of 9 takes 28 bytes in RGB and 6 when indexed,
    // since two pixels share a byte and an odd last one still needs its own.
    const size_t line = rgb ? size_t(w) * 3 + 1 : size_t(w + 1) / 2 + 1;
    std::vector<uint8_t> raw(line * size_t(h));
    // n goes in as the room available and comes out as the bytes written. Too much data makes
    // uncompress fail, too little leaves n short, so the image has to have exactly h lines.
    uLongf n = raw.size();
    if (uncompress(raw.data(), &n, z.data(), z.size()) != Z_OK || n != raw.size()) return why = "zlib", false;
    px.assign(size_t(w * h), 0);
    std::vector<uint8_t> prev(line, 0);
    for (int y = 0; y < h; ++y) {
        uint8_t* l = &raw[size_t(y) * line];
        // The filter is undone in place, modulo 256, against the line above in its already decoded
        // form. Adding to the still filtered bytes would go wrong from the second "up" line on.
        if (l[0] == 2)
            for (size_t i = 1; i < line; ++i) l[i] = uint8_t(l[i] + prev[i]);
        else if (l[0] != 0)
            return why = "filter " + std::to_string(l[0]), false;
        // In the indexed form the left pixel of each pair is in the high four bits, so even x
        // takes the upper half and odd x the lower.
        for (int x = 0; x < w; ++x)
            px[size_t(y * w + x)] = rgb ? uint32_t(l[1 + x * 3]) << 16 | uint32_t(l[2 + x * 3]) << 8 | l[3 + x * 3]
                                        : pal[size_t(x & 1 ? l[1 + x / 2] & 15 : l[1 + x / 2] >> 4)];
        // Copied only after the filter is undone, since the next line builds on the decoded
        // values.
        std::memcpy(prev.data(), l, line);
    }
    return true;
}

// Takes the encoder's bytes through feed, which hands each graphics command to command(); that
// keeps images by id, and draw paints whatever is still kept. The object has to live as long as
// the pixels::State it follows, because later frames send only changes and delete images by the
// ids of earlier ones.
struct Kitty {
    Kitty(int cw_, int ch_) : cw(cw_), chh(ch_) {}
    int cw, chh;
    int cx = 0, cy = 0;  // cursor, 0-based
    std::map<uint32_t, KImage> images;
    std::string why;  // the first problem met
    size_t commands = 0;
    std::string pending_keys, pending_data;

    // Splits "a=T,f=100" into a map. A part without '=' is skipped, a repeated key keeps its last
    // value, and an empty string gives an empty map.
    std::map<std::string, std::string> keys(const std::string& s) {
        std::map<std::string, std::string> k;
        size_t at = 0;
        while (at < s.size()) {
            size_t comma = s.find(',', at);
            std::string kv = s.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            size_t eq = kv.find('=');
            if (eq != std::string::npos) k[kv.substr(0, eq)] = kv.substr(eq + 1);
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
        return k;
    }

    void command(const std::string& body) {
        ++commands;
        // Without a semicolon semi is npos, and substr(0, npos) then takes the whole body as keys.
        // Deletions carry no data and come in this form.
        size_t semi = body.find(';');
        std::string ks = body.substr(0, semi);
        std::string data = semi == std::string::npos ? "" : body.substr(semi + 1);
        auto k = keys(ks);
        // pending_keys is non-empty exactly while a transfer in several chunks is open. It
        // survives from one feed to the next, unlike a command cut in the middle.
        if (!pending_keys.empty()) {  // a continuation chunk
            // Checked before k is read with [], because [] inserts a missing key and would change
            // both the size and the count.
            if (k.size() > 2 || !k.count("m")) why = "a continuation chunk with other keys: " + ks;
            pending_data += data;
            // m=1 announces more. At the last chunk the first chunk's keys are put back together
            // with all the data collected, and the command is carried out as if it had come in one
            // piece.
            if (k["m"] == "1") return;
            ks = pending_keys;
            data = pending_data;
            pending_keys.clear();
            pending_data.clear();
            k = keys(ks);
        } else if (k["m"] == "1") {
            pending_keys = ks;
            pending_data = data;
            return;
        }
        // q=2 keeps the terminal from answering; an answer would come back to the program among
        // the keys typed. A missing key reads as an empty string, so leaving q out is caught as
        // well.
        if (k["q"] != "2") why = "a command that would be answered: " + ks;
        if (k["a"] == "d") {
            if (k["d"] == "A") images.clear();
            else if (k["d"] == "I") {
                if (!images.erase(uint32_t(std::stoul(k["i"])))) why = "deleted an image that is not there";
            } else why = "unknown delete " + ks;
            return;
        }
        // a=T sends and shows an image at once, f=100 says PNG, and C=1 leaves the cursor where it
        // is. The model relies on the last: it never moves cx and cy after an image.
        if (k["a"] != "T" || k["f"] != "100" || k["C"] != "1") {
            why = "unexpected command " + ks;
            return;
        }
        // X, Y and z have to be given in every picture command: stoi throws on the empty string
        // that a missing key yields, which fails the test.
        KImage im{cx, cy, std::stoi(k["X"]), std::stoi(k["Y"]), std::stoi(k["z"]), 0, 0, {}};
        // The offset moves the image within its starting cell, so it must be smaller than the
        // cell. For 9-pixel cells 0 to 8 will do; pixel 9 is the next cell at offset 0.
        if (im.xo >= cw || im.yo >= chh) why = "offset not inside the cell";
        std::string w;
        if (!decode_png(unbase64(data), im.w, im.h, im.px, w)) why = "PNG: " + w;
        // An id used again replaces the image that had it.
        images[uint32_t(std::stoul(k["i"]))] = im;
    }

    // Splits the stream into graphics commands, cursor moves and string terminators. Each call
    // starts at a sequence boundary, so the bytes given must hold whole sequences.
    void feed(const std::string& s) {
        for (size_t i = 0; i < s.size();) {
            if (s.compare(i, 3, "\x1b_G") == 0) {
                size_t end = s.find("\x1b\\", i);
                if (end == std::string::npos) {
                    why = "unterminated command";
                    return;
                }
                command(s.substr(i + 3, end - i - 3));
                i = end + 2;
            } else if (s.compare(i, 2, "\x1b[") == 0) {
                // Parameters run up to the first byte from 0x40 to 0x7E, which ends a CSI sequence
                // and names it. If none comes, j stops at the end of the string and the sequence
                // is reported as unexpected.
                size_t j = i + 2;
                while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7E)) ++j;
                std::string p = s.substr(i + 2, j - i - 2);
                if (s[j] == 'H') {
                    // sscanf leaves a number that is missing at its starting value, so a bare "H"
                    // means row 1, column 1, the home position.
                    int r = 1, c = 1;
                    std::sscanf(p.c_str(), "%d;%d", &r, &c);
                    cy = r - 1;
                    cx = c - 1;
                } else why = "unexpected CSI " + p + s[j];
                i = j + 1;
            } else if (s.compare(i, 2, "\x1b\\") == 0) {
                // A string terminator with no command open does nothing, so it is accepted.
                i += 2;
            } else {
                // Any other byte would be printed as text by a terminal, so it ends the feed with
                // an error.
                why = "stray byte " + std::to_string(int(uint8_t(s[i])));
                return;
            }
        }
    }

    // Paints over what the canvas already holds and does not clear it. An image deleted since the
    // last draw therefore stays visible unless something covers it or the caller fills the canvas
    // first.
    void draw(Canvas& cv) {
        std::vector<const KImage*> order;
        for (auto& [id, im] : images) order.push_back(&im);
        // The map is walked by rising id and the sort is stable, so images of equal z are painted
        // in the order of their ids.
        std::stable_sort(order.begin(), order.end(), [](auto a, auto b) { return a->z < b->z; });
        for (const KImage* im : order)
            for (int y = 0; y < im->h; ++y)
                for (int x = 0; x < im->w; ++x) {
                    int X = im->col * cw + im->xo + x, Y = im->row * chh + im->yo + y;
                    if (X < cv.w && Y < cv.h) cv.at(X, Y) = im->px[size_t(y * im->w + x)];
                }
    }
};

// ---- a small sixel decoder: DCS P1;P2;P3 q, raster, colours in %, data ----

struct Sixel {
    // Unlike Kitty it keeps no images: sixels are painted straight onto the canvas as they arrive.
    // The same canvas must be passed for every frame, since what a frame leaves out is still there
    // only from the frames before.
    Sixel(int cw_, int ch_) : cw(cw_), chh(ch_) {}
    int cw, chh;
    int cx = 0, cy = 0;
    std::string why;
    int images = 0, clears = 0;
    std::vector<std::pair<int, int>> origins;  // cells images started at
    void image(Canvas& cv, const std::string& s) {
        ++images;
        origins.push_back({cx, cy});
        size_t q = s.find('q');
        std::string params = s.substr(0, q);
        // With P2 at 1 a zero bit leaves the pixel as it was, and put() does just that. It lets
        // one colour after another be laid over the same band.
        if (params != "0;1;0") why = "P2 must keep unpainted pixels: " + params;
        // The registers start anew with each image, so an image has to define the colours it uses;
        // one selected without a definition paints black here and shows up in the comparison.
        std::array<uint32_t, 256> reg{};
        int x = 0, band = 0, colour = 0;
        const int X0 = cx * cw, Y0 = cy * chh;
        // Reads decimal digits from i on and leaves i at the first byte that is none. Where no
        // digit stands it returns 0 and does not move.
        auto num = [&](size_t& i) {
            int v = 0;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0');
            return v;
        };
        for (size_t i = q + 1; i < s.size();) {
            char ch = s[i];
            // The raster attributes are the pixel's aspect ratio followed by width and height.
            // Only the ratio is checked; the sizes are skipped, because the data itself shows how
            // far the picture reaches.
            if (ch == '"') {
                ++i;
                int a = num(i);
                ++i;
                int b = num(i);
                if (a != 1 || b != 1) why = "pixels not square";
                while (i < s.size() && (s[i] == ';' || (s[i] >= '0' && s[i] <= '9'))) ++i;
            } else if (ch == '#') {
                ++i;
                // "#5" selects register 5 for the data that follows, while "#5;2;r;g;b" defines it
                // in percent as well as selecting it.
                colour = num(i);
                if (i < s.size() && s[i] == ';') {
                    ++i;
                    int kind = num(i);
                    ++i;
                    int r = num(i);
                    ++i;
                    int g = num(i);
                    ++i;
                    int b = num(i);
                    if (kind != 2) why = "not RGB";
                    // Percent back to 0..255, rounded. 33 gives 8465 / 100 = 84 where the VGA has
                    // 85, and 67 gives 17135 / 100 = 171 where it has 170; 0 and 100 come back
                    // exactly.
                    auto lv = [](int p) { return uint32_t((p * 255 + 50) / 100); };
                    reg[size_t(colour)] = lv(r) << 16 | lv(g) << 8 | lv(b);
                }
            } else if (ch == '$') {
                // Back to the left edge of the same band, so that the next colour can fill pixels
                // the last one left out.
                x = 0;
                ++i;
            } else if (ch == '-') {
                x = 0;
                // A band is six pixels high, hence the band * 6 wherever a row is worked out.
                ++band;
                ++i;
            } else if (ch == '!') {
                ++i;
                // A repeat: "!5~" paints five columns with the pattern of '~'. That byte is 63
                // above '?', all six bits set, so the result is a solid block 5 wide and 6 high.
                int n = num(i);
                char d = s[i++];
                for (int k = 0; k < n; ++k, ++x) put(cv, X0 + x, Y0 + band * 6, d - '?', reg[size_t(colour)]);
            } else if (ch >= '?' && ch <= '~') {
                put(cv, X0 + x, Y0 + band * 6, ch - '?', reg[size_t(colour)]);
                ++x;
                ++i;
            } else {
                why = "unexpected byte in sixel data";
                ++i;
            }
        }
    }
    // Bit 0 is the top pixel of the six. Pixels past the right or bottom edge of the canvas are
    // dropped, as the last band may reach below the end of the picture.
    static void put(Canvas& cv, int x, int y, int bits, uint32_t rgb) {
        for (int k = 0; k < 6; ++k)
            if (bits & (1 << k) && x < cv.w && y + k < cv.h) cv.at(x, y + k) = rgb;
    }
    // Runs through image and cursor sequences in order, and as the model leaves the cursor alone
    // after an image, the next one starts at the same cell unless a move comes between.
    void feed(Canvas& cv, const std::string& s) {
        for (size_t i = 0; i < s.size();) {
            if (s.compare(i, 2, "\x1bP") == 0) {
                size_t end = s.find("\x1b\\", i);
                if (end == std::string::npos) return void(why = "unterminated sixel");
                image(cv, s.substr(i + 2, end - i - 2));
                i = end + 2;
            } else if (s.compare(i, 2, "\x1b[") == 0) {
                size_t j = i + 2;
                while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7E)) ++j;
                std::string p = s.substr(i + 2, j - i - 2);
                if (s[j] == 'H') {
                    int r = 1, c = 1;
                    std::sscanf(p.c_str(), "%d;%d", &r, &c);
                    cy = r - 1;
                    cx = c - 1;
                } else if (s[j] == 'J' && p == "2") {
                    // Clearing puts back the value the canvas started with, so a part that is not
                    // painted again afterwards fails the comparison.
                    std::fill(cv.px.begin(), cv.px.end(), 0x123456u);
                    ++clears;
                } else why = "unexpected CSI " + p + s[j];
                i = j + 1;
            } else {
                return void(why = "stray byte " + std::to_string(int(uint8_t(s[i]))));
            }
        }
    }
};

// Encodes one frame and returns all its bytes. The state remembers what it has sent, so a second
// call with an unchanged console is an update and not a full picture. EXPECT is used since ASSERT
// cannot stand in a function that returns a value.
std::string encode(pixels::State& s, const con::Console& c, bool blink_off) {
    static char buf[4096];
    std::string out;
    // The sink has a buffer of 4096 bytes and a function that appends to out whenever the buffer
    // is handed on, so a frame may be far longer than the buffer. The buffer is static and shared,
    // which is fine because it is drained before every return.
    pixels::Sink sink{buf, int(sizeof buf), 0, false,
                      [](void* ctx, const char* p, int n) {
                          static_cast<std::string*>(ctx)->append(p, size_t(n));
                          return true;
                      },
                      &out};
    EXPECT_TRUE(pixels::encode(s, c, blink_off, sink));
    // What is still in the buffer after the last command reaches out only through this call;
    // without it the end of the frame would be missing.
    EXPECT_TRUE(pixels::drain(sink));
    return out;
}

// A screen of every glyph in every colour pair, blink and the box range included.
con::Console busy_screen(uint32_t seed) {
    con::Console c = con::make_console();
    std::mt19937 rng(seed);
    // i runs along the rows, so column and row are its remainder and quotient, each plus 1. The
    // generator's sequence is fixed by the seed, and the same seed gives the same screen on every
    // run.
    for (int i = 0; i < con::cells_n; ++i) con::cell(c, i % con::cols + 1, i / con::cols + 1) = {uint8_t(i % 256), uint8_t(rng())};
    return c;
}

// The fields are in the order state_for passes them to pixels::Geometry. With dot 9, scale 2 and
// cells 7 wide, the second glyph starts at pixel 18, which is cell 2 plus 4 pixels: such a layout
// makes the encoders begin rectangles inside a cell.
struct Layout {
    int dot, scale, cell_w, cell_h, ox, oy;
};
// Cell sizes that do and do not divide the glyph cell, and offsets.
constexpr Layout layouts[] = {
    {9, 1, 9, 16, 0, 0}, {8, 1, 10, 20, 3, 1}, {9, 2, 7, 15, 2, 4}, {9, 1, 11, 23, 1, 0}, {8, 3, 12, 25, 0, 2},
};

// The font is passed as a pointer into rom(), so REQUIRE_FONT has to have run before.
pixels::State state_for(pixels::Mode m, const Layout& l) {
    pixels::State s;
    pixels::Geometry g{l.dot, l.scale, l.cell_w, l.cell_h, l.ox, l.oy};
    pixels::init(s, m, pixels::Font{rom().data(), 16}, g);
    return s;
}

Canvas canvas_for(const Layout& l) {
    // One cell is added to the right and below the picture. For the first layout this is 720 + 9
    // by 400 + 16 pixels.
    return Canvas(l.ox * l.cell_w + con::cols * l.dot * l.scale + l.cell_w,
                  l.oy * l.cell_h + con::rows * 16 * l.scale + l.cell_h);
}

// Changes that a viewer makes: a bar moved, a row drawn, a corner, a column.
void change(con::Console& c, int step) {
    // The four areas do not overlap and what is written depends only on step % 4. From the fifth
    // step on a case mostly repeats what is already on the screen, so frames with nothing to send
    // occur too.
    switch (step % 4) {
    case 0:
        // Only the attribute changes; the glyphs stay as they are.
        for (int x = 30; x < 45; ++x) con::cell(c, x + 1, 7 + 1).attr = 0x1F;
        break;
    case 1:
        for (int x = 0; x < con::cols; ++x) con::cell(c, x + 1, 24 + 1) = {uint8_t('A' + x % 26), 0x4E};
        break;
    case 2: con::cell(c, 1, 1) = {0xDB, 0x0C}; break;
    case 3:
        for (int y = 3; y < 20; ++y) con::cell(c, 79 + 1, y + 1) = {0xC4, uint8_t(0x30 + y % 16)};
        break;
    }
}

TEST(Pixels, KittyPicturesAreTheRomGlyphs) {
    REQUIRE_FONT();
    for (const Layout& l : layouts) {
        SCOPED_TRACE("dot " + std::to_string(l.dot) + " scale " + std::to_string(l.scale) + " cell " +
                     std::to_string(l.cell_w) + "x" + std::to_string(l.cell_h));
        con::Console c = busy_screen(7);
        pixels::State s = state_for(pixels::Mode::kitty, l);
        Kitty k(l.cell_w, l.cell_h);
        // The first frame of a new state has nothing to build on and must carry the whole screen,
        // as a single image.
        k.feed(encode(s, c, false));
        ASSERT_EQ(k.why, "");
        EXPECT_EQ(k.images.size(), 1u);
        Canvas cv = canvas_for(l);
        k.draw(cv);
        ASSERT_EQ(compare(cv, c, s.g, false), "");
        // Updates: only the changed rectangles go, each on top; images
        // wholly covered are deleted, so their number stays bounded.
        for (int step = 0; step < 40; ++step) {
            change(c, step);
            // One more cell somewhere on the screen every seventh step. Step 10 gives 130, which
            // is row 2, column 51 on an 80-column screen; the operators are taken from left to
            // right.
            if (step % 7 == 3) con::cell(c, step * 13 % con::cells_n % con::cols + 1, step * 13 % con::cells_n / con::cols + 1) = {uint8_t(step), uint8_t(step * 5)};
            std::string bytes = encode(s, c, false);
            k.feed(bytes);
            ASSERT_EQ(k.why, "") << "step " << step;
            EXPECT_LE(k.images.size(), size_t(pixels::max_images));
        }
        // Drawn only after all the steps, so it is the stack of images left over, with its z order
        // and deletions, that must give the final screen.
        k.draw(cv);
        ASSERT_EQ(compare(cv, c, s.g, false), "");
        // Nothing changed: nothing sent.
        EXPECT_EQ(encode(s, c, false), "");
    }
}

TEST(Pixels, SixelPicturesAreTheRomGlyphsWithinRounding) {
    REQUIRE_FONT();
    for (const Layout& l : layouts) {
        SCOPED_TRACE("dot " + std::to_string(l.dot) + " scale " + std::to_string(l.scale) + " cell " +
                     std::to_string(l.cell_w) + "x" + std::to_string(l.cell_h));
        con::Console c = busy_screen(11);
        pixels::State s = state_for(pixels::Mode::sixel, l);
        Sixel sx(l.cell_w, l.cell_h);
        Canvas cv = canvas_for(l);
        sx.feed(cv, encode(s, c, false));
        ASSERT_EQ(sx.why, "");
        // Percent registers put 0x55 and 0xAA one off; nothing more.
        ASSERT_EQ(compare(cv, c, s.g, false, 1), "");
        for (int step = 0; step < 40; ++step) {
            change(c, step);
            sx.feed(cv, encode(s, c, false));
            ASSERT_EQ(sx.why, "") << "step " << step;
            // Every eighth step is compared, the last one, 39, among them. Sixel errors stay on
            // the canvas until something is painted over them, so one from a step in between can
            // still be found.
            if (step % 8 == 7) {
                ASSERT_EQ(compare(cv, c, s.g, false, 1), "") << "step " << step;
            }
        }
        // No image may start left of or above the picture's first cell; it would touch the margin,
        // which compare does not look at.
        for (auto [x, y] : sx.origins) {
            EXPECT_GE(x, l.ox);
            EXPECT_GE(y, l.oy);
        }
    }
}

// 24-bit colours: kitty gets them exactly (an RGB PNG where a rectangle
// holds any), sixel in its cube of registers; through changes of those
// colours alone, blink's off half, and the plane going off again.
TEST(Pixels, TwentyFourBitColoursInBothEncoders) {
    REQUIRE_FONT();
    for (pixels::Mode m : {pixels::Mode::kitty, pixels::Mode::sixel}) {
        for (const Layout& l : {layouts[0], layouts[2]}) {
            SCOPED_TRACE(std::string(m == pixels::Mode::kitty ? "kitty" : "sixel") + " scale " + std::to_string(l.scale));
            con::Console c = busy_screen(5);
            c.rgb = true;
            std::mt19937 rng(3);
            for (int i = 0; i < con::cells_n; ++i) {
                // The row comes from the quotient plus 1, the column from the remainder without
                // it, as rgb_row wants them.
                con::Rgb& v = con::rgb_row(c, i / con::cols + 1)[i % con::cols];
                v = con::Rgb{};
                // Remainders by 3 and by 4 give all four mixtures: cell 0 has no 24-bit colour,
                // cell 1 has both, cell 3 only a background and cell 4 only a foreground. The
                // palette thus has to fill in for either one.
                if (i % 3 != 0) v.fg = con::rgb_set | (rng() & 0xFFFFFF);
                if (i % 4 != 0) v.bg = con::rgb_set | (rng() & 0xFFFFFF);
            }
            pixels::State s = state_for(m, l);
            Kitty k(l.cell_w, l.cell_h);
            Sixel sx(l.cell_w, l.cell_h);
            Canvas cv = canvas_for(l);
            const bool cube = m == pixels::Mode::sixel;
            // Sends one frame to the model in use, brings the canvas up to date and returns the
            // model's complaint, empty if there is none.
            auto send = [&](bool blink_off) {
                const std::string bytes = encode(s, c, blink_off);
                if (m == pixels::Mode::kitty) {
                    k.feed(bytes);
                    k.draw(cv);
                    return k.why;
                }
                sx.feed(cv, bytes);
                return sx.why;
            };
            ASSERT_EQ(send(false), "");
            ASSERT_EQ(compare(cv, c, s.g, false, cube ? 1 : 0, cube), "");
            // Glyphs and attributes stay the same here, so an encoder that looked for changes in
            // the cells alone would send nothing and the comparison would fail.
            for (int x = 20; x < 30; ++x) con::rgb_row(c, 5)[x] = con::Rgb{con::rgb_set | 0x123456, con::rgb_set | 0xFEDCBA};
            ASSERT_EQ(send(false), "");
            ASSERT_EQ(compare(cv, c, s.g, false, cube ? 1 : 0, cube), "");
            ASSERT_EQ(send(true), "");
            ASSERT_EQ(compare(cv, c, s.g, true, cube ? 1 : 0, cube), "");
            // The colours remain stored in the plane and only the flag changes, so the encoder
            // must notice the flag itself.
            c.rgb = false;  // the 16 colours again, everywhere
            ASSERT_EQ(send(false), "");
            ASSERT_EQ(compare(cv, c, s.g, false, cube ? 1 : 0, cube), "");
        }
    }
    static_assert(pixels::sixel_register(0xFFFFFF) == pixels::sixel_registers - 1);
    // Black is register 16. 0x1A is nearest to level 1 in each channel, and 36 + 6 + 1 gives the
    // 43.
    static_assert(pixels::sixel_register(0x000000) == 16 && pixels::sixel_register(0x1A1A1A) == 16 + 43);
}

TEST(Pixels, BlinkingCellsShowTheirBackgroundInTheOffHalf) {
    REQUIRE_FONT();
    con::Console c = con::make_console();
    // 0xDB is the full block, so the entire cell changes between yellow and its background. In
    // 0x8E bit 7 is the blink, or with ice a part of background 8.
    for (int x = 0; x < 10; ++x) con::cell(c, x + 1, 1) = {0xDB, 0x8E};  // blinking yellow blocks
    for (bool ice : {false, true}) {
        c.ice = ice;
        const Layout l{9, 1, 9, 16, 0, 0};
        pixels::State s = state_for(pixels::Mode::kitty, l);
        Kitty k(l.cell_w, l.cell_h);
        Canvas cv = canvas_for(l);
        k.feed(encode(s, c, false));
        std::string off = encode(s, c, true);
        // The same console is encoded twice and only blink_off differs. Without ice that has to
        // produce bytes; with ice the screen looks the same and nothing may be sent.
        EXPECT_EQ(off.empty(), ice) << "iCE has no blink to show";
        k.feed(off);
        ASSERT_EQ(k.why, "");
        k.draw(cv);
        EXPECT_EQ(compare(cv, c, s.g, true), "");
    }
}

TEST(Pixels, AHighlightMoveSendsOnlyItsRows) {
    REQUIRE_FONT();
    con::Console c = busy_screen(3);
    for (pixels::Mode m : {pixels::Mode::kitty, pixels::Mode::sixel}) {
        pixels::State s = state_for(m, layouts[0]);
        // A state just made has sent nothing, so its first frame is the full screen and serves as
        // the measure.
        size_t whole = encode(s, c, false).size();
        for (int x = 30; x < 44; ++x) {
            con::cell(c, x + 1, 9 + 1).attr = 0x1F;
            con::cell(c, x + 1, 10 + 1).attr = 0x07;
        }
        size_t moved = encode(s, c, false).size();
        EXPECT_LT(moved * 20, whole) << (m == pixels::Mode::kitty ? "kitty" : "sixel");
    }
}

TEST(Pixels, AFullSinkFailsAndTheNextFrameSendsEverything) {
    REQUIRE_FONT();
    con::Console c = busy_screen(5);
    pixels::State s = state_for(pixels::Mode::kitty, layouts[0]);
    char small[100];
    // No function to hand the bytes on is given, so the sink is full after 100 bytes and encode
    // has to report that.
    pixels::Sink sink{small, int(sizeof small)};
    EXPECT_FALSE(pixels::encode(s, c, false, sink));
    Kitty k(9, 16);
    // This terminal never saw the frame that was cut off. Had the state noted any of it as sent,
    // those cells would be missing here and the canvas would keep its starting value.
    k.feed(encode(s, c, false));
    ASSERT_EQ(k.why, "");
    Canvas cv = canvas_for(layouts[0]);
    k.draw(cv);
    EXPECT_EQ(compare(cv, c, s.g, false), "");
}

// The host fits its own state again after a resize: init from its own
// font and mode must keep them.
TEST(Pixels, InitFromTheStatesOwnFontKeepsIt) {
    REQUIRE_FONT();
    pixels::State s = state_for(pixels::Mode::kitty, layouts[0]);
    pixels::Geometry g;
    ASSERT_TRUE(pixels::fit(g, 100, 30, 10, 20, 16));
    // The mode and the font passed in are members of the very state that init sets up anew.
    pixels::init(s, s.mode, s.font, g);
    // Compares the pointer and not the glyphs: the font must still refer to the one table in
    // rom().
    EXPECT_EQ(s.font.rows, rom().data());
    EXPECT_EQ(s.g.cell_w, 10);
    Kitty k(10, 20);
    con::Console c = busy_screen(2);
    k.feed(encode(s, c, false));
    // A single image shows that the first frame after init is a whole one.
    EXPECT_EQ(k.images.size(), 1u);
}

TEST(Pixels, FitTakesTheLargestWholeScale) {
    // The first four numbers are the terminal, in cells and in pixels per cell; the rest is
    // expected. For 200 x 50 cells of 10 x 20, scale 2 leaves 560 x 200 pixels, half of which on
    // each side is 28 cells and 5 rows. Rows that stop early take the usual width, and where fits
    // is false the numbers after it are not looked at.
    struct Case {
        int cols, rows, cw, ch;
        bool fits;
        int dot, scale, ox, oy;
        int width = con::cols, shown = con::cols;
    } cases[] = {
        {80, 25, 9, 16, true, 9, 1, 0, 0},     // exactly the VGA's 720 x 400
        {80, 25, 8, 16, true, 8, 1, 0, 0},     // 640 wide: 8-pixel cells
        {80, 24, 9, 16, false, 0, 0, 0, 0},    // 384 pixels high
        {200, 50, 10, 20, true, 9, 2, 28, 5},   // 2000 x 1000: 1440 x 800, centred
        {160, 50, 8, 16, true, 8, 2, 0, 0},     // 1280 x 800: 8 at 2 beats 9 at 1
        {300, 100, 20, 40, true, 9, 8, 6, 10},  // huge: the scale stops at 8
        {80, 25, 0, 16, false, 0, 0, 0, 0},
        // Wider consoles: whole at the largest scale that holds them, else
        // at scale 1 as many columns as fit, to pan.
        {160, 25, 9, 16, true, 9, 1, 0, 0, 160, 160},      // 1,440 across: 160 columns at 1
        {200, 50, 10, 20, true, 9, 1, 28, 15, 160, 160},   // scale 2 would be 2,880
        {130, 25, 10, 16, true, 8, 1, 1, 0, 160, 160},     // 1,300 across: 8-pixel cells hold it
        {400, 50, 10, 20, true, 9, 2, 20, 5, 200, 200},    // 4,000 x 1,000: 200 columns at 2
        {160, 25, 9, 16, true, 9, 1, 0, 0, 400, 160},      // too wide: the 160 that fit
        {100, 25, 7, 16, true, 8, 1, 0, 0, 400, 87},       // 700 across: 9-pixel cells do not hold 80
        {1100, 25, 9, 16, true, 9, 1, 38, 0, 1024, 1024},  // the widest whole
        {80, 24, 9, 16, false, 0, 0, 0, 0, 400, 0},        // too low at any width
    };
    for (const Case& k : cases) {
        pixels::Geometry g;
        bool f = pixels::fit(g, k.cols, k.rows, k.cw, k.ch, 16, k.width);
        SCOPED_TRACE(std::to_string(k.cols) + "x" + std::to_string(k.rows) + " cells of " + std::to_string(k.cw) +
                     "x" + std::to_string(k.ch));
        ASSERT_EQ(f, k.fits);
        // The geometry is examined only where fit succeeded.
        if (!f) continue;
        EXPECT_EQ(g.dot, k.dot);
        EXPECT_EQ(g.scale, k.scale);
        EXPECT_EQ(g.ox, k.ox);
        EXPECT_EQ(g.oy, k.oy);
        EXPECT_EQ(g.cols, k.shown);
    }
}

// A console of width w filled like busy_screen.
con::Console wide_screen(int w, uint32_t seed) {
    con::Console c = con::make_console();
    // The width is set before the cells are written, as columns past the usual width exist only
    // from then on.
    con::set_width(c, w);
    std::mt19937 rng(seed);
    for (int i = 0; i < w * con::rows; ++i) con::cell(c, i % w + 1, i / w + 1) = {uint8_t(i % 256), uint8_t(rng())};
    return c;
}

// The encoders on a console wider than 80: fitted again to the same
// terminal at the new width, the whole picture or the panned part of it
// drawn, changes past column 80 sent as rectangles, blink included; and
// back at 80 columns the same bytes as a state that never left them.
TEST(Pixels, AWideConsoleIsDrawnWholeWhereItFitsAndPannedElse) {
    REQUIRE_FONT();
    // 1,440 x 800 pixels: 80 columns at scale 2, 160 at scale 1.
    const int tc = 160, tr = 50, cw = 9, chh = 16;
    for (pixels::Mode m : {pixels::Mode::kitty, pixels::Mode::sixel}) {
        const bool kitty = m == pixels::Mode::kitty;
        SCOPED_TRACE(kitty ? "kitty" : "sixel");
        pixels::Geometry g80;
        ASSERT_TRUE(pixels::fit(g80, tc, tr, cw, chh, 16));
        ASSERT_EQ(g80.scale, 2);
        pixels::State s;
        pixels::init(s, m, pixels::Font{rom().data(), 16}, g80);
        Kitty k(cw, chh);
        Sixel sx(cw, chh);
        Canvas cv(tc * cw, tr * chh);
        // Sends a frame to the model in use and returns its bytes too, so that their number and
        // content can be tested.
        auto show = [&](const con::Console& c, bool blink_off) {
            const std::string bytes = encode(s, c, blink_off);
            if (kitty) k.feed(bytes);
            else sx.feed(cv, bytes);
            return bytes;
        };
        // An ASSERT inside a lambda leaves only the lambda, so the test runs on after a failure;
        // what tells which check it was.
        auto check = [&](const con::Console& c, bool blink_off, const char* what) {
            ASSERT_EQ(kitty ? k.why : sx.why, "") << what;
            if (kitty) {
                // Kitty's images can all be drawn again, so the canvas is wiped first and deleted
                // images really disappear. For sixel the canvas is the only record of the screen
                // and must not be touched.
                std::fill(cv.px.begin(), cv.px.end(), 0x123456u);
                k.draw(cv);
            }
            ASSERT_EQ(compare(cv, c, s.g, blink_off, kitty ? 0 : 1), "") << what;
        };
        con::Console c80 = busy_screen(4);
        show(c80, false);
        check(c80, false, "80 columns at scale 2");

        con::Console c = wide_screen(160, 9);
        show(c, false);
        // The geometry in s has changed although only encode was called: it fits the picture again
        // when the console's width is a new one.
        EXPECT_EQ(s.g.scale, 1);
        EXPECT_EQ(s.g.cols, 160);
        // 800 pixels less 400 leave 400, half of that is 200, and 200 / 16 is 12 whole rows; the
        // half row left over is dropped.
        EXPECT_EQ(s.g.oy, 12);
        check(c, false, "160 columns whole");
        if (!kitty) {
            EXPECT_EQ(sx.clears, 1) << "the larger picture before is cleared away";
        }
        for (int y = 2; y < 9; ++y) con::cell(c, 150, y) = {0xDB, 0x8C};  // blinking, past column 80
        const std::string bytes = show(c, false);
        EXPECT_LT(bytes.size(), 2000u) << "a narrow column goes as its own rectangle";
        check(c, false, "a change at column 150");
        show(c, true);
        check(c, true, "blink off");

        // 400 columns: the 160 that fit, from the pan.
        con::Console w = wide_screen(400, 13);
        // pan counts columns from 0, so the picture starts at column 201 of the console and ends
        // at 360.
        w.pan = 200;
        show(w, false);
        EXPECT_EQ(s.g.cols, 160);
        check(w, false, "400 columns from 200");
        w.pan = 999;  // past the end: the last 160
        show(w, false);
        check(w, false, "400 columns at the right end");
        // The pan still asks for 999 and is held at 240, so column 390 is the 150th of those
        // shown.
        con::cell(w, 390, 20) = {'X', 0x1E};
        show(w, false);
        check(w, false, "a change near the right end");

        // Back at 80: as though it had never been wide.
        pixels::State fresh;
        pixels::init(fresh, m, pixels::Font{rom().data(), 16}, g80);
        std::string want = encode(fresh, c80, false);
        // A sixel picture can only be painted over or cleared away, so the change of width adds a
        // move home and a clear that the fresh state does not send. For kitty the bytes must be
        // equal as they are.
        if (!kitty) want = "\x1b[H\x1b[2J" + want;
        EXPECT_EQ(show(c80, false), want);
        check(c80, false, "back at 80 columns");
        con::cell(c80, 3, 3) = {'A', 0x1F};
        // Both states have now sent the same screen and must also send the same update. They share
        // nothing but the buffer in encode, which is empty again after each call, so it does not
        // matter which argument is evaluated first.
        EXPECT_EQ(show(c80, false), encode(fresh, c80, false));
    }
}

TEST(Pixels, PercentRoundsEachVgaLevelToTheNearest) {
    EXPECT_EQ(pixels::percent(0x00), 0);
    // 85 of 255 is 33.3 percent and 170 is 66.7, so one is rounded down and the other up.
    EXPECT_EQ(pixels::percent(0x55), 33);
    EXPECT_EQ(pixels::percent(0xAA), 67);
    EXPECT_EQ(pixels::percent(0xFF), 100);
}

// ---- the terminal's answers ----

probe::Parser parse(const std::string& s, int piece = 0) {
    // With piece at 0 all bytes go in at once, otherwise in slices of that length with a shorter
    // last one. The same parser takes them all, so it has to remember a sequence it is in the
    // middle of.
    probe::Parser p;
    if (piece <= 0) {
        probe::feed(p, reinterpret_cast<const uint8_t*>(s.data()), int(s.size()));
    } else {
        for (size_t i = 0; i < s.size(); i += size_t(piece))
            probe::feed(p, reinterpret_cast<const uint8_t*>(s.data() + i), int(std::min(size_t(piece), s.size() - i)));
    }
    return p;
}

TEST(Probe, AnswersAsTerminalsGiveThem) {
    // The cell size answer gives the height before the width: "6;20;10t" is a cell 10 wide and 20
    // high. Sixel is a 4 standing alone among the primary attributes, and kitty counts only for an
    // OK with id 31. rest holds the bytes that belong to no sequence the parser consumes, such as
    // keys typed, in their order.
    struct Case {
        const char* name;
        std::string bytes;
        bool kitty, da1, sixel;
        int cw, chh;
        std::string rest;
    } cases[] = {
        {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62;c", true, true, false, 10, 20, ""},
        {"xterm vt340", "\x1b[6;16;9t\x1b[?63;1;2;4;6;9;15;16;22;28c", false, true, true, 9, 16, ""},
        {"no graphics", "\x1b[?1;2c", false, true, false, 0, 0, ""},
        {"a refusal", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62c", false, true, false, 0, 0, ""},
        {"another id", "\x1b_Gi=3;OK\x1b\\\x1b_Gi=311;OK\x1b\\\x1b[?62c", false, true, false, 0, 0, ""},
        {"BEL ends the string", "\x1b_Gi=31;OK\a\x1b[?6c", true, true, false, 0, 0, ""},
        {"keys typed meanwhile", "ab\x1b[6;16;8t\x1bOAq\x1b[?4c", false, true, true, 8, 16, "ab\x1bOAq"},
        {"4 as a value is not 4 in the list", "\x1b[?64c\x1b[?1;40c", false, true, false, 0, 0, ""},
        {"secondary attributes are not DA1", "\x1b[>1;4c", false, false, false, 0, 0, ""},
        {"cell size of nonsense", "\x1b[6;0;9t\x1b[6;5000;9t\x1b[6;16;9;1t", false, false, false, 0, 0, ""},
        {"numbers past any bound", "\x1b[6;99999999999999999999;9t", false, false, false, 0, 0, ""},
        {"a cancelled sequence", "\x1b[6;16\x18;9t", false, false, false, 0, 0, ";9t"},
        {"an APC cut by a CSI", "\x1b_Gi=31;OK\x1b[?4c", false, true, true, 0, 0, ""},
        {"an OSC skipped", "\x1b]11;rgb:0000/0000/0000\x1b\\\x1b[?4c", false, true, true, 0, 0, ""},
        {"a long APC", "\x1b_Gi=31," + std::string(200, 'x') + ";OK\x1b\\", false, false, false, 0, 0, ""},
        {"too many parameters", "\x1b[?" + std::string(40, ';') + "4c", false, false, false, 0, 0, ""},
    };
    for (const Case& k : cases) {
        // Pieces of 1 and 3 bytes cut the sequences at many places, inside numbers and between the
        // two bytes of a terminator; the result must be the same as in one go.
        for (int piece : {0, 1, 3}) {
            SCOPED_TRACE(std::string(k.name) + " in pieces of " + std::to_string(piece));
            probe::Parser p = parse(k.bytes, piece);
            EXPECT_EQ(p.a.kitty, k.kitty);
            EXPECT_EQ(p.a.da1, k.da1);
            EXPECT_EQ(p.a.sixel, k.sixel);
            EXPECT_EQ(p.a.cell_w, k.cw);
            EXPECT_EQ(p.a.cell_h, k.chh);
            // rest is a byte array with a count and is compared by that length, not up to a zero
            // byte.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.rest.data()), size_t(p.rest_n)), k.rest);
        }
    }
}

TEST(Probe, TextOnlyInsideMultiplexers) {
    // The first argument decides although the terminal's name speaks for kitty.
    EXPECT_TRUE(probe::text_only("/tmp/tmux-0/default,1,0", nullptr, "xterm-kitty"));
    EXPECT_TRUE(probe::text_only(nullptr, "1234.pts-0.host", "xterm"));
    EXPECT_TRUE(probe::text_only(nullptr, nullptr, "screen-256color"));
    EXPECT_TRUE(probe::text_only(nullptr, nullptr, "tmux-256color"));
    EXPECT_TRUE(probe::text_only(nullptr, nullptr, "linux"));
    // An empty string counts as not set, just like a null pointer, and a terminal without a name
    // is not taken for text only.
    EXPECT_FALSE(probe::text_only("", "", "xterm-kitty"));
    EXPECT_FALSE(probe::text_only(nullptr, nullptr, nullptr));
}

TEST(Probe, TheChoiceAndWhy) {
    using probe::Want;
    using pixels::Mode;
    // The fields are kitty, da1, sixel and the cell's width and height. none and silent both lack
    // graphics but differ in da1, which is what separates "draws no graphics" from "did not
    // answer".
    probe::Answers kitty{true, true, false, 10, 20}, sixel{false, true, true, 9, 16}, none{false, true, false, 9, 16},
        silent{}, no_size{false, true, true, 0, 0};
    // pxw and pxh are the whole terminal in pixels and stand in when the cell size is unknown: 800
    // x 500 over 80 x 25 cells gives cells of 10 x 20, enough for 720 x 400. An explicit
    // Want::sixel wins over both the text flag and an answer without sixel.
    struct Case {
        Want want;
        bool text;
        probe::Answers a;
        int cols, rows, pxw, pxh;
        Mode mode;
        const char* why;
    } cases[] = {
        {Want::automatic, false, kitty, 100, 30, 0, 0, Mode::kitty, "pixels: kitty graphics, 9-pixel cells at scale 1"},
        {Want::automatic, false, sixel, 80, 25, 0, 0, Mode::sixel, "pixels: sixel, 9-pixel cells at scale 1"},
        {Want::automatic, false, none, 80, 25, 0, 0, Mode::off, "text mode: the terminal draws no kitty graphics and no sixel"},
        {Want::automatic, false, silent, 80, 25, 0, 0, Mode::off, "text mode: the terminal did not answer"},
        {Want::automatic, true, kitty, 100, 30, 0, 0, Mode::off, "text mode: inside tmux or screen, or on the Linux console"},
        {Want::off, false, kitty, 100, 30, 0, 0, Mode::off, "text mode: --pixels off"},
        {Want::sixel, true, none, 80, 25, 0, 0, Mode::sixel, "pixels: sixel, 9-pixel cells at scale 1"},
        {Want::automatic, false, no_size, 80, 25, 800, 500, Mode::sixel, "pixels: sixel, 9-pixel cells at scale 1"},
        {Want::automatic, false, no_size, 80, 25, 0, 0, Mode::off, "text mode: sixel, but the cell's size in pixels is unknown"},
        {Want::automatic, false, sixel, 80, 24, 0, 0, Mode::off, "text mode: sixel, but 720x384 pixels hold no 640x400 picture"},
    };
    for (const Case& k : cases) {
        probe::Choice c = probe::choose(k.want, k.text, true, k.a, k.cols, k.rows, k.pxw, k.pxh, 16);
        EXPECT_EQ(c.mode, k.mode) << k.why;
        // why is a C string, so its characters are compared; EXPECT_EQ would compare the pointers.
        EXPECT_STREQ(c.why, k.why);
    }
}

}  // namespace
