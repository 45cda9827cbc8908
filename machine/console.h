// The text console: an 80 x 25 screen of 2-byte cells with a text window,
// a cursor and a current attribute, as the PC run time's console library
// gave it; for art drawn wider, the same screen up to max_cols wide. Positions given to gotoxy are relative to the window; window,
// gettext and puttext take absolute coordinates.
#pragma once
#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace con {

inline constexpr int cols = 80;        // the DOS screen's width, and the console's unless set
inline constexpr int max_cols = 1024;  // the widest a console is set to: its memory is sized on it
inline constexpr int rows = 25;
inline constexpr int cells_n = cols * rows;
inline constexpr int max_cells = max_cols * rows;

struct Cell {
    uint8_t ch;
    uint8_t attr;
};
static_assert(sizeof(Cell) == 2);

using Screen = std::array<Cell, cells_n>;  // the 80 x 25 screen
using Page = std::array<Cell, max_cells>;  // a screen of any width, its rows end to end
using Row = std::array<Cell, cols>;          // a row of the 80-column screen
using WideRow = std::array<Cell, max_cols>;  // room for a row of any width

// A cell's 24-bit colours, kept beside its cell: the attribute keeps the
// 16 colours the file gave too. Each is 0xRRGGBB with rgb_set, or 0 for
// none (the attribute's colour shows).
inline constexpr uint32_t rgb_set = 0x0100'0000;
struct Rgb {
    uint32_t fg = 0, bg = 0;
};
static_assert(sizeof(Rgb) == 8);
inline bool operator==(Rgb a, Rgb b) { return a.fg == b.fg && a.bg == b.bg; }
using RgbScreen = std::array<Rgb, max_cells>;  // a screen's 24-bit colours, rows of its width end to end

// Modelled console speeds: the build-up of a picture and the fade are meant
// to be seen, so output through the ANSI path and line scrolls cost time.
inline constexpr unsigned ansi_bytes_per_second = 50'000;
inline constexpr unsigned ansi_byte_cost_us = 1'000'000 / ansi_bytes_per_second;  // 20 us
inline constexpr unsigned scroll_cost_us = 250;  // 2000 fade scrolls: half a second
inline constexpr unsigned pace_slice_us = 1000;  // output is paced a millisecond at a time

inline constexpr int at(int x, int y) { return (y - 1) * cols + (x - 1); }  // absolute, 1-based

// BIOS-style keyboard buffer of key words: low byte the character code,
// high byte the scan code (low byte 0 for keys without a character).
struct KeyBuf {
    std::array<uint16_t, 64> k{};
    int head = 0;
    int count = 0;
};

// Rows that scrolled off the top of the whole screen, oldest first, in a
// ring of fixed size: a picture far taller than the screen can be looked
// back through. Once full, the oldest rows are dropped. The store is of
// cells: 10,000 rows of 80, fewer of a wider console (781 of 1,024).
inline constexpr int history_rows = 10'000;
inline constexpr int history_cells = history_rows * cols;
struct History {
    std::array<Cell, history_cells> cells{};
    // All zero until the first row is kept, so that a store held for the
    // program's life costs nothing in its file.
    int width = 0;                  // of every row kept
    int capacity = 0;               // rows of that width the store holds
    std::array<Rgb, history_cells> rgb{};      // each row's 24-bit colours, laid out as cells
    std::array<bool, history_rows> has_rgb{};  // by ring index: whether that row has any
    int head = 0;        // ring index of the oldest row kept
    int count = 0;       // rows kept
    uint64_t dropped = 0;  // rows lost off the front since the last clear
};
void clear(History& h);
void clear(History& h, int width);  // and its rows of width cells from now on
const Cell* row(const History& h, int i);  // i from 0, the oldest kept; h.width cells
const Rgb* rgb_row(const History& h, int i);  // its 24-bit colours; null when it has none

// The screen switched to graphics, as a viewer of 1993 switched the VGA to
// show a GIF: a picture of w x h pixels (R, G, B, A each) that the host
// shows in place of the cells, fitted to what it draws on, until rgba is
// null again. The cells stay as they were beneath. serial tells one
// picture from the next.
struct Graphics {
    const uint8_t* rgba = nullptr;
    uint32_t w = 0, h = 0;
    uint32_t serial = 0;
};

// A terminal taller than the screen shows, at a prompt, rows of the
// picture above it: the oldest first, the last of them just over row 1.
// Rows of width cells each, end to end, as the screen's: shown only over
// a console of that width.
inline constexpr int view_rows_max = 256;
inline constexpr int above_max = view_rows_max - rows;
struct Above {
    std::array<Cell, std::size_t(above_max) * max_cols> cells{};
    int width = 0;  // set with n
    int n = 0;
};
inline Cell* row(Above& a, int j) { return a.cells.data() + std::size_t(j) * std::size_t(a.width); }
inline const Cell* row(const Above& a, int j) { return a.cells.data() + std::size_t(j) * std::size_t(a.width); }

// The screen's rows lie in a ring: a whole-screen scroll moves where the
// top row starts instead of moving every row. Read and write them through
// row() and cell(); screen() gives them in screen order. Ring slot s holds
// width cells from ring[s * width]: at 80 columns the ring is the 80 x 25
// screen it always was.
struct Console {
    Page ring{};
    int width = cols;  // columns of every row; set through set_width
    bool rgb = false;  // some cell may carry 24-bit colour (else rgb_ring is stale)
    int first = 0;  // the ring slot of screen row 1
    int left = 1, top = 1, right = cols, bottom = rows;  // the text window
    int x = 1, y = 1;                                    // cursor, absolute
    uint8_t attr = 0x07;
    int cursortype = 2;  // 0 hidden, 1 solid, 2 normal
    KeyBuf keys;
    int pending_scan = -1;  // second half of a two-code key
    uint64_t clock_us = 0;  // modelled time, advanced by delay and by paced output
    unsigned unpaced_us = 0;  // output cost the host has not been told of yet
    bool bell = false;      // a beep is due; the back-end rings it once a frame
    bool ice = false;       // blink bit means a bright background (the VGA's blink disabled)
    unsigned byte_cost_us = ansi_byte_cost_us;  // modelled time of one byte of standard output
    History* history = nullptr;  // where whole-screen scrolls put the top row, if anywhere
    int pan = 0;  // the first column shown (0-based) where a host shows fewer than width
    Graphics graphics;           // rgba set: a picture is shown instead of the cells
    Above* above = nullptr;      // rows shown above the screen, if any
    int view_rows = rows;        // rows of a picture the host can show: the terminal's height, at most view_rows_max
    int view_cols = cols;        // columns the host can show: the terminal's width, at most max_cols
    bool lays_out = false;       // the screen follows the host's size: a change of it comes as a key (resized)
    int click_above = 0;         // rows over row 1 of the last click on the rows above (its scan code 0xC0 or 0xE0)
    RgbScreen rgb_ring{};  // the cells' 24-bit colours, slot for slot; live only while rgb is set
    // A new field gets its start in reset() too.
};

Console make_console();  // blank screen in 0x07, whole-screen window, cursor home
void reset(Console& c);  // c made so in place, with no copy of its cells on the stack

// Screen row y (1-based) of c: c.width cells, left to right.
inline Cell* row(Console& c, int y) {
    int slot = c.first + y - 1;
    if (slot >= rows) slot -= rows;
    return c.ring.data() + slot * c.width;
}
inline const Cell* row(const Console& c, int y) { return row(const_cast<Console&>(c), y); }
// The history rows that go above c's screen: none of another width.
inline int history_kept(const Console& c) {
    return c.history && c.history->width == c.width ? c.history->count : 0;
}
// The 24-bit colours of screen row y, laid out as row(c, y); they mean
// something only while c.rgb is set.
inline Rgb* rgb_row(Console& c, int y) {
    int slot = c.first + y - 1;
    if (slot >= rows) slot -= rows;
    return c.rgb_ring.data() + slot * c.width;
}
inline const Rgb* rgb_row(const Console& c, int y) { return rgb_row(const_cast<Console&>(c), y); }
inline Cell& cell(Console& c, int x, int y) { return row(c, y)[x - 1]; }
inline Cell cell(const Console& c, int x, int y) { return row(c, y)[x - 1]; }
// The whole screen in screen order, row 1 first (the --cells layout), and
// back; of a wider console its first 80 columns.
Screen screen(const Console& c);
void set_screen(Console& c, const Screen& s);  // the cells alone: no 24-bit colour left
// The same at the console's width: width * rows cells.
void screen(const Console& c, Page& to);
void set_screen(Console& c, const Page& from);
void fill(Console& c, Cell with);  // likewise
// The 24-bit colours in screen order, rows of c.width end to end (all none
// while c.rgb is clear), and back.
void rgb_screen(const Console& c, RgbScreen& out);
void set_rgb_screen(Console& c, const RgbScreen& s);
// Clears the 24-bit colours of cells left..right (1-based) of row y, when any are live.
void clear_rgb_live(Console& c, int left, int right, int y);
inline void clear_rgb(Console& c, int left, int right, int y) {
    if (c.rgb) clear_rgb_live(c, left, right, y);
}

// Makes the console width columns wide (cols to max_cols, clamped): each
// screen row keeps its cells from column from (1-based) on, blank past
// them; the window becomes the whole screen, the cursor stays where it
// fits, the view pans back to column 1 and the history starts afresh.
void set_width(Console& c, int width, int from = 1);
inline constexpr int clamp_width(int w) { return w < cols ? cols : w > max_cols ? max_cols : w; }

// The console the viewer's plain calls below act on.
void bind(Console& c);
Console& active();

// Explicit forms, taking the console they act on.
bool window(Console& c, int left, int top, int right, int bottom);
void gotoxy(Console& c, int x, int y);
int wherex(const Console& c);
int wherey(const Console& c);
void textcolor(Console& c, int color);
void textbackground(Console& c, int color);
void textattr(Console& c, int attr);
void putch(Console& c, int ch);
void clrscr(Console& c);
void insline(Console& c);
void delline(Console& c);
void gettext(const Console& c, int left, int top, int right, int bottom, void* buf);
void puttext(Console& c, int left, int top, int right, int bottom, const void* buf);
void setcursortype(Console& c, int t);
int getch(Console& c);
bool kbhit(Console& c);
// Lets the host show the screen and take keys typed meanwhile, without
// waiting: true when a key waits. For work done between keys.
bool poll(Console& c);
void delay(Console& c, unsigned ms);

// Scrolls the rectangle up (dir > 0) or down (dir < 0) by one row, filling
// with attr. A whole-screen scroll up keeps the lost top row in c.history.
void scroll(Console& c, int left, int top, int right, int bottom, int dir, uint8_t attr);

// printf formatting into a fixed buffer: the length kept (cut to fit), or < 0.
int vformat(char* buf, int cap, const char* fmt, va_list ap);

bool push_key(KeyBuf& kb, uint16_t key);  // false when the buffer is full
bool pop_key(KeyBuf& kb, uint16_t& key);

// Plain forms on the active console, named as the viewer calls them.
// Console writes always go straight into the cells; the flag is kept for
// the programs that set it.
extern int directvideo;
int window(int left, int top, int right, int bottom);
void gotoxy(int x, int y);
void textcolor(int color);
void textbackground(int color);
int putch(int ch);
int cprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void clrscr();
void insline();
void delline();
int gettext(int left, int top, int right, int bottom, void* buf);
int puttext(int left, int top, int right, int bottom, const void* buf);
void _setcursortype(int t);
int getch();
void delay(unsigned ms);


}  // namespace con
