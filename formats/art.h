// A picture of a character-cell format read whole from its bytes: its
// width, its rows of cells, and the palette, font and flags it brings.
// The store is fixed: at most max_width columns and max_cells cells; a
// taller or wider picture keeps what fits and says it was cut.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "console.h"

namespace formats {

inline constexpr int max_width = 1024;          // columns
inline constexpr int max_cells = 1 << 22;       // 4,194,304: 1,024 x 4,096, or 80 x 52,428
inline constexpr int max_glyph_rows = 32;       // a font's pixel rows
inline constexpr int max_glyphs = 512;
inline constexpr int why_max = 95;              // one line

enum class Kind : uint8_t { none, ansi, text, xbin, bintext, adf, idf, tundra, pcboard, avatar };

// A bitmap font 8 pixels wide: glyph g's row y is bits[g * height + y], MSB left.
struct Font {
    int height = 0;  // 1-32; 0 when there is none
    int count = 0;   // 256 or 512
    std::array<uint8_t, max_glyphs * max_glyph_rows> bits{};
};

struct Picture {
    Kind kind = Kind::none;
    int width = 0, rows = 0;  // cells[y * width + x]
    // The blink bit is a bright background (iCE, XBin's non-blink flag).
    bool ice = false;
    bool has_palette = false;
    std::array<uint32_t, 16> palette{};  // 0xRRGGBB, for the 16 colours of an attribute
    Font font;                           // font.height 0: the format brings none
    bool cut = false;                    // past max_width or max_cells: what fits is kept
    char why[why_max + 1] = "";          // what was wrong with the file, one line; "" none
    std::array<con::Cell, max_cells> cells{};
};

// What a file's SAUCE record says, for the readers that use it.
struct Hints {
    bool sauce = false;
    uint8_t data_type = 0, file_type = 0;
    uint16_t tinfo1 = 0, tinfo2 = 0;
    uint8_t flags = 0;
};

inline con::Cell* row(Picture& p, int y) { return p.cells.data() + size_t(y) * size_t(p.width); }
inline const con::Cell* row(const Picture& p, int y) { return p.cells.data() + size_t(y) * size_t(p.width); }

// Readers' shared steps: a fresh picture of a width (bounded: cut and why
// set when it was not), and a reason kept once, the first.
void begin(Picture& p, Kind kind, int width);
int rows_max(const Picture& p);
void fail(Picture& p, const char* why);

// Cells in reading order of a picture src_width columns wide: the columns
// past p.width are dropped, and put is false once past the rows kept.
struct Grid {
    int src_width = 1;
    int x = 0, y = 0;
};
bool put(Picture& p, Grid& g, con::Cell c);
bool put_run(Picture& p, Grid& g, con::Cell c, uint32_t count);  // count of c, dropped columns skipped at once
void end(Picture& p, const Grid& g);  // rows = the rows begun; the last one's rest blank

// A cursor over the picture for formats that are streams of text and
// codes: cells at the pen, rows blank until written. False once past the
// rows kept.
struct Pen {
    int x = 0, y = 0;
    uint8_t attr = 0x07;
};
bool reach(Picture& p, int y);  // rows up to y exist
bool draw(Picture& p, Pen& pen, uint8_t ch);  // the glyph at the pen, then right, wrapping

// 6-bit VGA DAC values (0-63) as 8-bit ones, 48 bytes read into the palette.
void palette_from_dac(Picture& p, const uint8_t* rgb);

}  // namespace formats
