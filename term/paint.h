// The renderer: brings a real terminal up to date with the console's cells.
// It remembers what the terminal shows and sends only the difference, as
// bytes into the caller's buffer; it never touches a file descriptor.
#pragma once
#include <array>
#include <cstdint>

#include "console.h"

namespace paint {

// mono: a terminal without colours, bold for bright, reverse for a background.
enum class Colors : uint8_t { rgb, c256, c16, mono };

inline constexpr unsigned blink_half_ms = 250;  // about the VGA rate

// Colours as the terminal draws them: foreground in bits 0-3, background in
// bits 4-7 (8-15 only with iCE), blink already applied; in mono only the
// mono_bold and mono_reverse bits. Every 8-bit value is a real pair of
// colours, so "not known" lies above them.
using Pen = uint16_t;
inline constexpr Pen unknown = 0x100;
inline constexpr Pen mono_bold = 1, mono_reverse = 2;

// A cell as the terminal shows it: with 24-bit or 256 colours, a cell's
// 24-bit colours (con::Rgb's form, 0 for none) stand in for the pen's.
// No padding: rows compare with memcmp.
struct Drawn {
    uint16_t ch;
    Pen pen;
    uint32_t fg = 0, bg = 0;
};
static_assert(sizeof(Drawn) == 12);
// The screen, and at a prompt on a tall terminal the console's rows above
// it: rows of the w cells shown, end to end. Room for 256 rows of 256
// columns (200 x 60 many times over); a wider frame gets fewer rows above.
inline constexpr int lines_max = con::view_rows_max;
inline constexpr int shown_max = 256 * lines_max;
static_assert(shown_max >= con::max_cells && shown_max >= con::cols * lines_max);
using Shown = std::array<Drawn, shown_max>;

struct Term {
    Shown shown{};             // what each cell of the screen shows
    Shown eff{};               // what each should show: the frame being painted
    Colors colors = Colors::c16;
    int cols = con::cols, rows = con::rows;  // the terminal's size
    int w = con::cols;         // console columns shown: as many as fit, at most its width
    int pan = 0;               // the first of them, 0-based
    int ox = 0, oy = 0;        // where the w x 25 view (and rows above) starts in it, 0-based
    int view = con::rows;      // rows shown: 24 on a terminal of 24 rows, more with rows above
    int top = 0;               // the first of them, 0-based
    int lift = 0;              // rows of the console's above shown over the screen
    int lines = con::rows;     // rows painted: lift and the screen's 25
    bool hint = false;         // wanted, with view 24: how to get the full view
    int hint_row = -1;         // the view's row the hint is drawn on, -1 none
    std::array<con::WideRow, 2> edges{};  // rows 1 and 25 as last painted
    int cx = -1, cy = -1;      // the terminal's cursor; -1 unknown
    bool wrap = false;         // cursor sits past the last column, wrap pending
    Pen pen = unknown;         // colours of the current SGR
    uint32_t pen_fg = 0, pen_bg = 0;  // and its 24-bit ones, when pen is known
    int cursor_on = -1;        // -1 unknown, 0 hidden, 1 shown
    bool blink_off = false;    // blinking cells show their background only
    bool full = true;          // clear and redraw everything next time
    bool notice = false;       // the too-small notice is what the terminal shows
    const char* notice_keys = nullptr;  // the notice's last line, the caller's: which keys still act
};

// Worst case of one paint: every cell with a move and a full 24-bit colour
// change, and the hint's line.
inline constexpr int frame_max = shown_max * 56 + 768;

// How many of c's columns a terminal of cols columns shows at once.
inline int columns_shown(int width, int cols) { return width < cols ? width : cols; }

inline constexpr char hint_text[] = "80x24: rows scroll to follow; make the terminal 25 rows tall for the full view";
static_assert(sizeof hint_text - 1 <= con::cols);

void init(Term& t, Colors colors, int cols, int rows);
void resize(Term& t, int cols, int rows);  // also asks for a full repaint
void invalidate(Term& t);                  // the terminal's contents are lost
bool fits(const Term& t);                  // large enough for 80 x 25, or 80 x 24 with a view
// A wider console shows as many of its columns as the terminal has, from
// c.pan on (kept inside the console).

// Cells that blink: with iCE there are none, bit 7 being a bright background.
bool has_blink(const con::Console& c);
inline bool blink_phase_off(uint64_t ms) { return (ms / blink_half_ms) % 2 == 1; }

// Appends the bytes that make the terminal show c into buf, at most cap of
// them, and returns their count. A frame that would not fit is dropped and
// the next one repaints fully.
int paint(Term& t, const con::Console& c, char* buf, int cap);

// Decimal digits of v into s; returns their count, at most 10.
int decimal(char* s, unsigned v);

// One of the 16 VGA colours as the parameters of an SGR (no CSI, no "m"):
// "38;2;R;G;B", "48;5;N", "31", "101" ...; in mono bold or reverse, on or
// off. Returns the length, below sgr_colour_max.
inline constexpr int sgr_colour_max = 24;
int sgr_colour(Colors colors, int vga, bool bg, char* out);

// Whether a COLORTERM value says the terminal takes 24-bit colour.
bool truecolor(const char* colorterm);

// SGR for attribute a setting both colours, bit 7 ignored or, with ice, a
// bright background; returns the length.
int sgr(Colors colors, uint8_t a, char* out, bool ice = false);

// A 24-bit colour (0xRRGGBB) as SGR parameters: exactly with rgb,
// "38;5;N" with the nearest of the 256 colours with c256; 0 (nothing)
// otherwise, where the cell's attribute stands for it.
int sgr_rgb(Colors colors, uint32_t rgb, bool bg, char* out);

}  // namespace paint

namespace paint {

// A row of cells as plain text for a terminal that is only written to:
// each cell's glyph in UTF-8 and, where the colours change, an SGR setting
// both. The blink bit is SGR 5 (turned off again with 25), or with ice a
// bright background. Returns the length; text_row_max bytes always suffice
// for a whole row. No reset at the end: the caller ends the line. The
// cells' 24-bit colours, where rgb gives them, go out as sgr_rgb makes them.
inline constexpr int text_row_max = con::max_cols * 48 + 16;
int text_row(Colors colors, bool ice, const con::Cell* cells, int n, char* out, const con::Rgb* rgb = nullptr);

}  // namespace paint
