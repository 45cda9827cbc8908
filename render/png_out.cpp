#include "png_out.h"

#include <fcntl.h>
#include <limits.h>
#include <png.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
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
bool repeats_eighth(const Font& f, unsigned glyph) { return f.runs_on && glyph >= 0xC0 && glyph <= 0xDF; }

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

const con::Cell* sheet_row(const Sheet& s, int y) {
    return s.art ? formats::row(*s.art, y) : row(*s.console, y);
}

// A text row's cells as they are drawn: each cell's two colour indices
// (repeated in every nibble), its glyph's rows, and whether it runs on into
// a ninth column.
struct Inked {
    std::array<uint32_t, formats::max_width> fg, bg;
    std::array<const uint8_t*, formats::max_width> glyph;
    std::array<bool, formats::max_width> ninth;
};

// A row's pixel rows from ink, as 4-bit indices, two pixels a byte, each
// after its filter byte (none: indexed art compresses best unfiltered).
void draw_nibbles(const Inked& ink, int width, size_t h, bool nine, size_t line_len, uint8_t* out) {
    if (!nine) {
        for (size_t y = 0; y < h; ++y, out += line_len) {
            out[0] = 0;
            uint8_t* at = out + 1;
            for (size_t x = 0; x < size_t(width); ++x, at += 4) {
                const uint32_t m = spread[ink.glyph[x][y]];
                const uint32_t v = (ink.fg[x] & m) | (ink.bg[x] & ~m);
                for (int k = 0; k < 4; ++k) at[k] = uint8_t(v >> (8 * k));
            }
        }
        return;
    }
    // Nine pixels a cell do not fall on byte edges: a pixel at a time.
    for (size_t y = 0; y < h; ++y, out += line_len) {
        out[0] = 0;
        uint8_t* row = out + 1;
        int px = 0;
        for (size_t x = 0; x < size_t(width); ++x) {
            const uint8_t f = uint8_t(ink.fg[x] & 0x0F), b = uint8_t(ink.bg[x] & 0x0F);
            const uint8_t bits = ink.glyph[x][y];
            const bool last = ink.ninth[x] && (bits & 1);
            for (int k = 0; k < 9; ++k, ++px) {
                const uint8_t v = (k < 8 ? (bits >> (7 - k)) & 1 : last) ? f : b;
                if (px & 1) row[px / 2] = uint8_t(row[px / 2] | v);
                else row[px / 2] = uint8_t(v << 4);
            }
        }
    }
}

// Pixel row y of the same as 8-bit indices, a pixel a byte.
void draw_bytes(const Inked& ink, int width, size_t y, bool nine, uint8_t* out) {
    out[0] = 0;
    uint8_t* at = out + 1;
    for (size_t x = 0; x < size_t(width); ++x) {
        const uint8_t f = uint8_t(ink.fg[x]), b = uint8_t(ink.bg[x]);
        const uint8_t bits = ink.glyph[x][y];
        for (int k = 0; k < 8; ++k) *at++ = (bits >> (7 - k)) & 1 ? f : b;
        if (nine) *at++ = ink.ninth[x] && (bits & 1) ? f : b;
    }
}

// A text row's pixel rows in the 16 colours of its attributes.
void draw_text_row(const con::Cell* cells, int width, const Font& font, bool banks, bool nine, bool ice,
                   size_t line_len, uint8_t* out, Inked& ink) {
    const uint8_t bg_mask = ice ? 0x0F : 0x07;
    const bool wide = banks && font.count == 512;
    const uint8_t fg_mask = wide ? 0x07 : 0x0F;
    const size_t h = size_t(font.height);
    for (int x = 0; x < width; ++x) {
        const con::Cell c = cells[x];
        const unsigned g = c.ch | (wide && (c.attr & 0x08) ? 256u : 0u);
        ink.fg[size_t(x)] = uint32_t(c.attr & fg_mask) * 0x11111111u;
        ink.bg[size_t(x)] = uint32_t((c.attr >> 4) & bg_mask) * 0x11111111u;
        ink.glyph[size_t(x)] = font.bytes.data() + g * h;
        ink.ninth[size_t(x)] = repeats_eighth(font, g);
    }
    draw_nibbles(ink, width, h, nine, line_len, out);
}

// The colours a picture with 24-bit colours is drawn in, as a palette of
// at most 256 in the order first met: most such art uses a few dozen, and
// an indexed PNG of them is the same pixels at a third of the bytes or less.
struct Colours {
    static constexpr size_t slots = 1024;  // at most a quarter full: short probes
    std::array<uint32_t, slots> key;  // the colour with bit 24 set; 0: empty
    std::array<uint8_t, slots> index;
    std::array<uint32_t, 256> palette;
    int n = 0;
};

// c's index; with add, a new colour takes the next one. -1 for a colour not
// there, or past 256.
int index_of(Colours& t, uint32_t c, bool add) {
    const uint32_t k = (c & 0xFFFFFFu) | 1u << 24;
    for (size_t i = (k * 2654435761u) >> 22;; i = (i + 1) & (Colours::slots - 1)) {
        if (t.key[i] == k) return t.index[i];
        if (t.key[i] != 0) continue;
        if (!add || t.n == 256) return -1;
        t.key[i] = k;
        t.index[i] = uint8_t(t.n);
        t.palette[size_t(t.n)] = c & 0xFFFFFFu;
        return t.n++;
    }
}

// A cell's two colours as drawn: its 24-bit ones where it has them.
inline uint32_t fg_of(con::Cell c, const con::Rgb* rgb, int x, const std::array<uint32_t, 16>& palette) {
    return rgb && rgb[x].fg ? rgb[x].fg : palette[c.attr & 0x0Fu];
}
inline uint32_t bg_of(con::Cell c, const con::Rgb* rgb, int x, const std::array<uint32_t, 16>& palette, bool ice) {
    return rgb && rgb[x].bg ? rgb[x].bg : palette[(c.attr >> 4) & (ice ? 0x0Fu : 0x07u)];
}

// Whether glyph g sets a pixel (bit 0) and leaves one clear (bit 1) in its
// cell: a colour a cell never shows takes no place in the palette.
uint8_t ink_of(const Font& font, unsigned g, bool nine) {
    const uint8_t* rows = glyph(font, int(g));
    uint8_t all = 0xFF, any = 0;
    for (int y = 0; y < font.height; ++y) all &= rows[y], any |= rows[y];
    bool set = any != 0, clear = all != 0xFF;
    if (nine) {
        if (repeats_eighth(font, g)) set = set || (any & 1), clear = clear || !(all & 1);
        else clear = true;
    }
    return uint8_t((set ? 1 : 0) | (clear ? 2 : 0));
}

// The console's colours into t, afresh: false past 256.
bool gather(const Sheet& sh, const Font& font, bool nine, Colours& t) {
    t.key.fill(0);
    t.n = 0;
    std::array<uint8_t, 256> ink;
    for (unsigned g = 0; g < 256; ++g) ink[g] = ink_of(font, g, nine);
    for (int r = 0; r < sh.rows; ++r) {
        const con::Cell* cells = row(*sh.console, r);
        const con::Rgb* rgb = rgb_row(*sh.console, r);
        for (int x = 0; x < sh.width; ++x) {
            const uint8_t k = ink[cells[x].ch];
            if ((k & 1) && index_of(t, fg_of(cells[x], rgb, x, sh.palette), true) < 0) return false;
            if ((k & 2) && index_of(t, bg_of(cells[x], rgb, x, sh.palette, sh.ice), true) < 0) return false;
        }
    }
    return true;
}

// A text row of the console in the indices of t's palette.
void ink_row(const con::Cell* cells, const con::Rgb* rgb, const Sheet& sh, const Font& font, Colours& t, Inked& ink) {
    const size_t h = size_t(font.height);
    const uint32_t every = t.n <= 16 ? 0x11111111u : 1u;  // the index in every nibble, or once a byte
    for (int x = 0; x < sh.width; ++x) {
        const con::Cell c = cells[x];
        // A colour the cell never shows is not in t: any index does.
        const int f = index_of(t, fg_of(c, rgb, x, sh.palette), false);
        const int b = index_of(t, bg_of(c, rgb, x, sh.palette, sh.ice), false);
        ink.fg[size_t(x)] = uint32_t(f < 0 ? 0 : f) * every;
        ink.bg[size_t(x)] = uint32_t(b < 0 ? 0 : b) * every;
        ink.glyph[size_t(x)] = font.bytes.data() + size_t(c.ch) * h;
        ink.ninth[size_t(x)] = repeats_eighth(font, c.ch);
    }
}

// One pixel row (glyph row y) of a text row in 8-bit RGB, after its filter
// byte (none): each cell in its 24-bit colours where it has them, else in
// the palette's.
void draw_rgb_line(const con::Cell* cells, const con::Rgb* rgb, int width, const Font& font, bool nine, bool ice,
                   const std::array<uint32_t, 16>& palette, size_t y, uint8_t* out) {
    *out++ = 0;
    for (int x = 0; x < width; ++x) {
        const con::Cell c = cells[x];
        const uint32_t f = fg_of(c, rgb, x, palette), b = bg_of(c, rgb, x, palette, ice);
        const uint8_t bits = glyph(font, c.ch)[y];
        const bool last = repeats_eighth(font, c.ch) && (bits & 1);
        const int n = nine ? 9 : 8;
        for (int k = 0; k < n; ++k, out += 3) {
            const uint32_t v = (k < 8 ? (bits >> (7 - k)) & 1 : last) ? f : b;
            out[0] = uint8_t(v >> 16);
            out[1] = uint8_t(v >> 8);
            out[2] = uint8_t(v);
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

// How a picture's text rows become the PNG's pixel rows.
enum class Pixels : unsigned char { vga16, mapped4, mapped8, rgb };
struct Layout {
    const Sheet* sh = nullptr;
    const Font* font = nullptr;
    bool nine = false;
    Pixels kind = Pixels::vga16;
    Colours* colours = nullptr;  // for mapped4 and mapped8
    size_t line_len = 0;         // bytes a pixel row, its filter byte first
    size_t band = 0;             // bytes a text row
    uint32_t cell = 0;           // bytes a cell (two cells where 9 pixels do not end on a byte)
};

// What drawing a row needs of its own, one for each thread that draws.
struct Pen {
    Inked ink;
    // A band wider than the compressor takes at once is drawn here and
    // passed on in parts.
    std::array<uint8_t, (1 + (formats::max_width * 9 + 1) / 2) * font_height_max> aside;
};

// Text row r's pixel rows into z.
void put_row(deflate::Stream& z, const Layout& L, int r, Pen& pen) {
    const Sheet& sh = *L.sh;
    const Font& font = *L.font;
    const size_t h = size_t(font.height);
    if (L.kind == Pixels::rgb || L.kind == Pixels::mapped8) {
        // A pixel row at a time: even the widest is far below what the
        // compressor takes at once.
        const con::Cell* cells = row(*sh.console, r);
        const con::Rgb* rgb = rgb_row(*sh.console, r);
        if (L.kind == Pixels::mapped8) ink_row(cells, rgb, sh, font, *L.colours, pen.ink);
        for (size_t y = 0; y < h; ++y) {
            uint8_t* to = deflate::room(z, L.line_len);
            if (L.kind == Pixels::mapped8) draw_bytes(pen.ink, sh.width, y, L.nine, to);
            else draw_rgb_line(cells, rgb, sh.width, font, L.nine, sh.ice, sh.palette, y, to);
            deflate::wrote(z, L.line_len);
        }
        return;
    }
    const bool direct = L.band <= deflate::most_written;
    uint8_t* to = direct ? deflate::room(z, L.band) : pen.aside.data();
    if (L.kind == Pixels::mapped4) {
        ink_row(row(*sh.console, r), rgb_row(*sh.console, r), sh, font, *L.colours, pen.ink);
        draw_nibbles(pen.ink, sh.width, h, L.nine, L.line_len, to);
    } else {
        draw_text_row(sheet_row(sh, r), sh.width, font, sh.banks, L.nine, sh.ice, L.line_len, to, pen.ink);
    }
    if (direct) deflate::wrote(z, L.band);
    else deflate::feed(z, pen.aside.data(), L.band);
}

// A picture large enough is compressed in two pieces at once, the second
// on a thread of its own with the 32 kB before it as history: a piece ends
// on a byte boundary, so the two make one zlib stream, a few bytes longer.
// Below piece_from bytes the thread costs more than it saves, and the
// second piece's output is held until the first is out, so only pictures
// whose half fits in that are cut.
constexpr uint64_t piece_from = 256 * 1024;
constexpr size_t piece_out_max = 8 * 1024 * 1024;

struct Second {
    const Layout* L = nullptr;
    int from = 0, to = 0;    // its text rows
    int history_from = 0;    // the rows before them it may match against
    deflate::Stream z;
    Pen pen;
    std::array<uint8_t, piece_out_max> out;
    size_t out_len = 0;
    bool full = false;       // out could not hold it (the bound below rules that out)
    uint32_t adler = 1;
};

void* second_piece(void* arg) {
    Second& p = *static_cast<Second*>(arg);
    const Layout& L = *p.L;
    deflate::begin(p.z, uint32_t(L.line_len), L.cell, uint32_t(L.band), 0, false);
    for (int r = p.history_from; r < p.from; ++r) put_row(p.z, L, r, p.pen);
    deflate::history(p.z);
    auto keep = [&] {
        if (p.out_len + p.z.out_len + 4 > p.out.size()) p.full = true;
        else std::memcpy(p.out.data() + p.out_len, p.z.out, p.z.out_len), p.out_len += p.z.out_len;
        p.z.out_len = 0;
    };
    for (int r = p.from; r < p.to; ++r) {
        put_row(p.z, L, r, p.pen);
        if (p.z.out_len >= deflate::out_keep) keep();
    }
    deflate::finish(p.z, deflate::End::last_piece);
    keep();
    p.adler = p.z.adler;
    return nullptr;
}

// The second piece's thread, placed off this processor (a scheduler may
// otherwise run it here once the first piece is done) and taking no
// signals: this thread's cleanup knows the files. False when there is none.
bool start_second(Second& p, pthread_t& thread) {
    sigset_t all, was;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &was);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
        const int here = sched_getcpu();
        if (here >= 0 && CPU_COUNT(&cpus) > 1) CPU_CLR(here, &cpus);
        pthread_attr_setaffinity_np(&attr, sizeof cpus, &cpus);
    }
    const bool started = pthread_create(&thread, &attr, second_piece, &p) == 0;
    pthread_attr_destroy(&attr);
    pthread_sigmask(SIG_SETMASK, &was, nullptr);
    return started;
}

// libpng's errors come back through longjmp: nothing here needs unwinding.
bool encode(Sink& out, const Sheet& sh, const Font& font, bool nine, const char*& why) {
    static Failure fail;
    fail.why = nullptr;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &fail, on_error, on_warning);
    if (!png) {
        why = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Set before anything can jump here: a second piece still running is
    // waited for.
    static Second second;
    static bool second_running = false;
    static pthread_t second_thread;
    if (!info || setjmp(fail.jump)) {
        if (second_running) pthread_join(second_thread, nullptr), second_running = false;
        png_destroy_write_struct(&png, &info);
        why = fail.why ? fail.why : "out of memory";
        return false;
    }
    png_set_write_fn(png, &out, on_write, on_flush);
    const int width = sh.width * (nine ? 9 : 8);
    static deflate::Stream z;
    static Colours colours;
    Layout L;
    L.sh = &sh;
    L.font = &font;
    L.nine = nine;
    L.colours = &colours;
    if (sh.rgb && sh.console)  // indexed in the colours shown, truecolour past 256 of them
        L.kind = !gather(sh, font, nine, colours) ? Pixels::rgb : colours.n <= 16 ? Pixels::mapped4 : Pixels::mapped8;
    const bool nibbles = L.kind == Pixels::vga16 || L.kind == Pixels::mapped4;
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(sh.rows * font.height), nibbles ? 4 : 8,
                 L.kind == Pixels::rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (L.kind != Pixels::rgb) {
        const bool vga = L.kind == Pixels::vga16;
        const uint32_t* from = vga ? sh.palette.data() : colours.palette.data();
        const int n = vga ? 16 : colours.n;
        static std::array<png_color, 256> palette;
        for (int i = 0; i < n; ++i)
            palette[size_t(i)] = png_color{png_byte(from[i] >> 16), png_byte(from[i] >> 8), png_byte(from[i])};
        png_set_PLTE(png, info, palette.data(), n);
    }
    png_write_info(png, info);
    static_assert(1 + formats::max_width * 9 * 3 <= deflate::most_written);
    L.line_len = L.kind == Pixels::rgb ? 1 + size_t(width) * 3 : nibbles ? 1 + size_t(width + 1) / 2 : 1 + size_t(width);
    L.band = L.line_len * size_t(font.height);
    L.cell = L.kind == Pixels::rgb ? (nine ? 9 : 8) * 3 : nibbles ? (nine ? 9 : 4) : (nine ? 9 : 8);
    const uint64_t bytes = uint64_t(L.band) * uint64_t(sh.rows);

    // The image data is compressed here rather than by libpng, with a match
    // search that knows the rows of a picture of text (deflate.h).
    deflate::begin(z, uint32_t(L.line_len), L.cell, uint32_t(L.band), bytes);
    // IDAT chunks of at least out_keep bytes: each costs 12 more.
    auto chunk = [&](const uint8_t* p, size_t n) {
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), p, n);
    };
    auto drain = [&](bool all) {
        if (z.out_len && (all || z.out_len >= deflate::out_keep)) chunk(z.out, z.out_len), z.out_len = 0;
    };
    int split = sh.rows;
    // At most 16 bits a byte and 600 bytes a block of at least 4,096
    // (deflate.h): what the second piece can come to.
    const uint64_t second_bytes = uint64_t(sh.rows - sh.rows / 2) * L.band;
    if (sh.pieces && bytes >= piece_from && sh.rows >= 4 && second_bytes * 9 / 4 + 65536 <= piece_out_max) {
        split = sh.rows / 2;
        second.L = &L;
        second.from = split;
        second.to = sh.rows;
        // A window's worth of rows before it, which the compressor holds
        // with a row more; a text row wider than a window has none.
        const int before = L.band > deflate::window ? 0 : int((deflate::window + L.band - 1) / L.band);
        second.history_from = split > before ? split - before : 0;
        second.out_len = 0;
        second.full = false;
        second_running = start_second(second, second_thread);
        if (!second_running) split = sh.rows;  // no thread: one piece, as a small picture is made
    }
    static Pen pen;
    for (int r = 0; r < split; ++r) {
        put_row(z, L, r, pen);
        drain(false);
    }
    if (second_running) {
        deflate::finish(z, deflate::End::piece);
        drain(true);
        pthread_join(second_thread, nullptr);
        second_running = false;
        if (second.full) png_error(png, "the picture's second half did not fit its buffer");
        // The second piece's last block is the stream's: its checksum goes after it.
        const uint32_t sum = uint32_t(adler32_combine(z.adler, second.adler, z_off_t(second_bytes)));
        for (int k = 3; k >= 0; --k) second.out[second.out_len++] = uint8_t(sum >> (8 * k));
        for (size_t at = 0; at < second.out_len; at += deflate::out_keep * 4)
            chunk(second.out.data() + at, std::min(second.out_len - at, deflate::out_keep * 4));
    } else {
        deflate::finish(z);
        drain(true);
    }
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

static_assert(con::max_cols <= formats::max_width, "a console's row is drawn as a picture's");

Sheet sheet(const Picture& console) {
    Sheet s;
    s.console = &console;
    s.width = console.width;
    s.rows = console.rows;
    s.ice = console.ice;
    s.rgb = has_rgb(console);
    for (int i = 0; i < 16; ++i) s.palette[size_t(i)] = cp437::vga_rgb[size_t(i)];
    return s;
}

Sheet sheet(const formats::Picture& art) {
    Sheet s;
    s.art = &art;
    s.width = art.width;
    s.rows = art.rows;
    s.ice = art.ice;
    s.banks = art.font.height > 0 && art.font.count == 512;
    for (int i = 0; i < 16; ++i) s.palette[size_t(i)] = art.has_palette ? art.palette[size_t(i)] : cp437::vga_rgb[size_t(i)];
    return s;
}

bool write_png(const char* path, const Sheet& sh, const Font& font, bool nine, const char*& why) {
    static Target t;
    t = Target{};
    if (!open_target(path, t, why)) return false;
    static Sink out;
    out.fd = t.fd;
    out.err = 0;
    out.n = 0;
    bool ok = encode(out, sh, font, nine, why);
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
