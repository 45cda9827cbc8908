// The console as pixels, for terminals that draw images: the cells in the
// VGA's own glyphs, sent through the kitty graphics protocol or as sixel.
// Like paint.h it remembers what the terminal shows and sends only the
// rectangles of cells that changed; it never touches a file descriptor,
// its bytes leave through a Sink the caller empties.
#pragma once
#include <array>
#include <cstdint>

#include "console.h"

namespace pixels {

enum class Mode : uint8_t { off, kitty, sixel };

// 256 glyphs in code page 437 order, height bytes each, bit 7 the left pixel.
struct Font {
    const uint8_t* rows = nullptr;
    int height = 16;
};

// Where the picture goes: its pixel cells, its scale, and the terminal
// cell its top-left corner sits on.
struct Geometry {
    int dot = 9;            // pixels a cell is wide: 9 as the VGA drew text, or 8
    int scale = 1;          // each pixel drawn scale x scale
    int cell_w = 0, cell_h = 0;  // the terminal's cell, in pixels
    int ox = 0, oy = 0;     // the terminal cell of the picture's corner, 0-based
    int cols = con::cols;   // console columns drawn, from the pan on
    int width = con::cols;  // the console's width this was fitted for
    int term_cols = 0, term_rows = 0;  // the terminal's size it was fitted to
};

inline constexpr int max_scale = 8;
// The widest picture drawn, in pixels: the widest console at scale 1.
inline constexpr int max_px = con::max_cols * 9;

// The largest whole scale at which width x 25 cells of dot x font_h pixels
// fit a terminal of cols x rows cells of cell_w x cell_h pixels, 9-pixel
// cells winning a tie; centred on the terminal. A console too wide for
// that is drawn at scale 1 as far as it fits, to be panned. False when
// even 80 columns at scale 1 do not fit (or the cell size is not known).
bool fit(Geometry& g, int cols, int rows, int cell_w, int cell_h, int font_h, int width = con::cols);

// Where the bytes go. When buf fills up, flush (if any) is called with
// what it holds and the buffer starts again; a flush that returns false,
// or a full buffer without one, fails the sink and the rest is dropped.
struct Sink {
    char* buf = nullptr;
    int cap = 0;
    int n = 0;
    bool failed = false;
    bool (*flush)(void* ctx, const char* p, int n) = nullptr;
    void* ctx = nullptr;
};
void put(Sink& s, const char* p, int n);
void put(Sink& s, const char* text);
bool drain(Sink& s);  // flushes what is left; false if the sink failed

// A cell as drawn: glyph (bits 0-7), foreground (8-32), background
// (33-57); blink already applied. A colour is a VGA index 0-15, or
// con::rgb_set with 0xRRGGBB for a 24-bit one.
using Look = uint64_t;
inline constexpr Look unknown = ~Look(0);
inline constexpr uint32_t look_fg(Look l) { return uint32_t(l >> 8) & 0x1FF'FFFF; }
inline constexpr uint32_t look_bg(Look l) { return uint32_t(l >> 33) & 0x1FF'FFFF; }
inline constexpr bool look_rgb(Look l) { return ((l >> 8 | l >> 33) & 0x100'0000) != 0; }

// Kitty images on screen: the rectangle of cells each covers.
struct Image {
    uint32_t id = 0;
    uint16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // cells, 0-based, x1 and y1 past the end
};
inline constexpr int max_images = 48;

struct State {
    Mode mode = Mode::off;
    Geometry g;
    Font font;
    std::array<Look, con::max_cells> shown{};  // g.cols a row
    int pan = 0;  // the first console column of those shown
    bool full = true;               // everything is sent next time
    std::array<Image, max_images> live{};
    int nlive = 0;
    uint32_t next_id = 1;
    int since_full = 0;             // sixel images sent since the last whole screen
};

void init(State& s, Mode mode, const Font& font, const Geometry& g);
void invalidate(State& s);  // the terminal's picture is lost: send it all again

// Sends what changed since the last call: the cells of c, blinking cells
// showing their background only when blink_off. Returns false when the
// sink failed; then the next call sends everything.
bool encode(State& s, const con::Console& c, bool blink_off, Sink& out);

// What takes every image away again, for the way out. Fixed text, so that
// a signal handler may send it.
const char* leave_text(Mode mode);

// Sixel colour registers are in percent: each VGA level, 0x00 0x55 0xAA
// 0xFF, rounded to the nearest whole percent (0, 33, 67, 100).
inline constexpr int percent(int level) { return (level * 100 + 127) / 255; }

// A 24-bit colour in sixel goes to one of 216 more registers, 16 on: the
// cube of six levels a channel (0, 51, ... 255: 0, 20, ... 100 percent),
// each channel rounded to the nearest level. The registers needed stay
// 232, within what sixel terminals offer (xterm 256, VT340-style 16 at
// the least, where only the 16 are right).
inline constexpr int sixel_registers = 16 + 216;
inline constexpr int cube_level(int v) { return (v * 5 + 127) / 255; }
inline constexpr int sixel_register(uint32_t rgb) {
    return 16 + 36 * cube_level(int(rgb >> 16 & 0xFF)) + 6 * cube_level(int(rgb >> 8 & 0xFF)) + cube_level(int(rgb & 0xFF));
}

// One pixel row of cells x0..x1 (0-based, x1 past the end) of text row
// cy, glyph row gy, unscaled: (x1 - x0) * dot colour indices 0-15 (a
// 24-bit colour as its sixel_register), one byte a pixel. Both encoders
// draw through it, and the tests check it.
void draw_line(const State& s, int x0, int x1, int cy, int gy, uint8_t* out);
// The same in 8-bit RGB, three bytes a pixel, 24-bit colours exact.
void draw_line_rgb(const State& s, int x0, int x1, int cy, int gy, uint8_t* out);

// The look of a cell: what draw_line draws for it, with its 24-bit colours.
Look look(con::Cell cell, con::Rgb rgb, bool ice, bool blink_off);

// A rectangle of cells, x1 and y1 past the end.
struct Rect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
inline constexpr int max_rects = 25;

// The rectangles of cells whose look differs from what s shows, at most
// max_rects, and the looks taken into s; n = -1: so much changed that the
// whole screen is one rectangle.
struct Changes {
    std::array<Rect, max_rects> r{};
    int n = 0;
};
Changes take_changes(State& s, const con::Console& c, bool blink_off);

// Decimal digits into out; returns their count.
int dec(char* out, int v);

namespace detail {
bool encode_kitty(State& s, const Changes& ch, Sink& out);
bool encode_sixel(State& s, const Changes& ch, Sink& out);
}  // namespace detail

}  // namespace pixels
