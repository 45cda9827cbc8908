// The renderer against a real terminal emulator: paint's bytes go into
// libvterm, and what libvterm then shows must be the console's cells.
#include <gtest/gtest.h>
#include <vterm.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ansi.h"
#include "console.h"
#include "cp437.h"
#include "harness.h"
#include "paint.h"

namespace {

// Indexed by the four-bit colour of an attribute, each entry 0xRRGGBB, so colour 1 (blue) is
// 0000AA. The expected colours in differs come from here and not from cp437::vga_rgb;
// PaletteTables checks that the two agree.
constexpr std::array<uint32_t, 16> vga = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
// The red and blue bits trade places between the two numberings, so 1 becomes 4, 4 becomes 1, 3
// becomes 6 and 6 becomes 3, while 0, 2, 5 and 7 stay. Bright colours go through the same table
// with 8 added.
constexpr std::array<int, 8> ansi = {0, 4, 2, 6, 1, 5, 3, 7};
// Worked out by hand from the xterm cube (0, 95, 135, 175, 215, 255) and greys (8 + 10n).
constexpr std::array<int, 16> x256 = {16, 19, 34, 37, 124, 127, 130, 248,
                                      240, 63, 83, 87, 203, 207, 227, 231};

// Owns one libvterm terminal. It can't be copied, because a copy would free the terminal twice,
// and the registered callback would go on writing into the first object. Arguments are columns
// then rows, while libvterm takes rows first.
struct Vt {
    VTerm* vt;
    VTermScreen* screen;
    int rows, cols;
    // Follows what the painted bytes say about showing and hiding the cursor, through the
    // settermprop callback below. The cells alone can't tell a test this.
    bool cursor_visible = true;

    Vt(int cols_, int rows_) : rows(rows_), cols(cols_) {
        vt = vterm_new(rows, cols);
        // The painter sends glyphs as UTF-8. Without this libvterm would read each byte of a block
        // glyph as a character of its own.
        vterm_set_utf8(vt, 1);
        screen = vterm_obtain_screen(vt);
        // libvterm keeps the pointer and not a copy, so the table has to outlive the constructor.
        // All Vt objects share it; the lambda captures nothing and finds its own object through
        // the user pointer.
        static VTermScreenCallbacks cb{};
        cb.settermprop = [](VTermProp p, VTermValue* v, void* user) {
            if (p == VTERM_PROP_CURSORVISIBLE) static_cast<Vt*>(user)->cursor_visible = v->boolean;
            return 1;
        };
        vterm_screen_set_callbacks(screen, &cb, this);
        // Callbacks are registered before the reset, so property changes that the reset reports
        // already reach this object.
        vterm_screen_reset(screen, 1);
    }
    // The screen and the state belong to the VTerm and go with it, so neither is freed separately.
    ~Vt() { vterm_free(vt); }
    Vt(const Vt&) = delete;
    Vt& operator=(const Vt&) = delete;

    // The terminal keeps its contents, pen and cursor between calls. That is what lets a test push
    // a full paint and then small updates on top of it, and see mistakes add up as they would on a
    // real screen.
    void push(const std::string& s) { vterm_input_write(vt, s.data(), s.size()); }
    // Column and row count from 0, unlike con::cell, which counts from 1. The cell starts zeroed,
    // so a position libvterm refuses reads as empty.
    VTermScreenCell cell(int col, int row) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen, VTermPos{row, col}, &c);
        return c;
    }
    // Counts from 0, and is read from the state layer, which holds the position whether or not the
    // cursor is shown.
    VTermPos cursor() const {
        VTermPos p;
        vterm_state_get_cursorpos(vterm_obtain_state(vt), &p);
        return p;
    }
};

// Colours are compared as text so that a failure prints both sides. The default test has to come
// first: a default colour in libvterm also carries an RGB or indexed kind and would otherwise be
// printed as one of those.
std::string colour_text(const VTermColor& c) {
    char b[64];
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return "default";
    if (VTERM_COLOR_IS_INDEXED(&c)) std::snprintf(b, sizeof b, "idx %d", c.indexed.idx);
    else std::snprintf(b, sizeof b, "rgb %02X%02X%02X", c.rgb.red, c.rgb.green, c.rgb.blue);
    return b;
}

// Gives the text colour_text should return for colour v, 0 to 15, so the two formats must match to
// the letter. Blue, 1, is \"rgb 0000AA\", \"idx 19\" or \"idx 4\" depending on the mode, and
// \"default\" in mono.
std::string want_colour(paint::Colors m, int v, bool bg) {
    char b[64];
    switch (m) {
    case paint::Colors::rgb: std::snprintf(b, sizeof b, "rgb %06X", vga[v]); break;
    case paint::Colors::c256: std::snprintf(b, sizeof b, "idx %d", x256[v]); break;
    case paint::Colors::c16:  // bright backgrounds only with iCE
        (void)bg;
        // SGR 30-37 and 40-47 set indexes 0 to 7, 90-97 and 100-107 set 8 to 15. Yellow, 14, is
        // therefore 8 + ansi[6] = 11.
        std::snprintf(b, sizeof b, "idx %d", v < 8 ? ansi[v] : 8 + ansi[v - 8]);
        break;
    case paint::Colors::mono: return "default";
    }
    return b;
}

// Empty when the emulator shows exactly the console (blink in the given
// phase, or with iCE bright backgrounds), and nothing outside the centred
// 80 x 25; else the first difference.
std::string differs(const Vt& v, const paint::Term& t, const con::Console& c) {
    // Walks the whole terminal and not just the console's area, so glyphs left in the margins are
    // found too.
    for (int y = 0; y < v.rows; ++y)
        for (int x = 0; x < v.cols; ++x) {
            VTermScreenCell got = v.cell(x, y);
            // From terminal to console position, both from 0. ox and oy are the margins, top the
            // number of console rows hidden above the view: with oy 0 and top 1, terminal row 0 is
            // console row 1, the second one.
            int cx = x - t.ox, cy = y - t.oy + t.top;
            char where[48];
            std::snprintf(where, sizeof where, "at terminal (%d,%d): ", x, y);
            if (cx < 0 || cy < t.top || cx >= con::cols || cy >= t.top + t.view) {
                // A cell that was erased or not written holds 0, one painted blank holds a space.
                // Both count as empty, here and in the glyph comparison below.
                if (got.chars[0] != 0 && got.chars[0] != ' ')
                    return std::string(where) + "something outside the screen";
                continue;
            }
            con::Cell cell = th::flat(c, cy * con::cols + cx);
            char32_t g = cp437::glyph[cell.ch];
            char32_t shown = got.chars[0] ? got.chars[0] : U' ';
            if (shown != g) {
                char b[96];
                std::snprintf(b, sizeof b, "glyph U+%04X, want U+%04X (byte %02X)", unsigned(shown),
                              unsigned(g), cell.ch);
                return where + std::string(b);
            }
            // Without iCE bit 7 means blink, so the background has three bits: 0x9E is yellow on
            // blue, blinking. With iCE it has four, and the same byte is yellow on bright blue.
            int fg = cell.attr & 15, bg = c.ice ? cell.attr >> 4 : (cell.attr >> 4) & 7;
            // A 24-bit colour shows as itself, or its nearest of 256, and in 16 colours not at all.
            con::Rgb rgb = c.rgb ? con::rgb_row(c, cy + 1)[cx] : con::Rgb{};
            // Zero in either half of an Rgb means that half has no 24-bit colour, so clearing both
            // makes the attribute's colours count again.
            if (t.colors != paint::Colors::rgb && t.colors != paint::Colors::c256) rgb = con::Rgb{};
            // In the off phase the glyph stays in the cell and takes the background's colour,
            // 24-bit or not. If there is no 24-bit background, rgb.fg becomes 0 and the
            // attribute's background, just copied to fg, is used.
            if ((cell.attr & 0x80) && t.blink_off && !c.ice) fg = bg, rgb.fg = rgb.bg;
            // The mask takes off con::rgb_set, the flag that tells a 24-bit black from no 24-bit
            // colour.
            auto want_rgb = [&](uint32_t v) {
                char b[32];
                if (t.colors == paint::Colors::rgb) std::snprintf(b, sizeof b, "rgb %06X", v & 0xFFFFFF);
                else std::snprintf(b, sizeof b, "idx %d", cp437::nearest256(v & 0xFFFFFF));
                return std::string(b);
            };
            // Foregrounds are compared under blanks as well, so a stale foreground on a space
            // counts as a difference.
            std::string gf = colour_text(got.fg), gb = colour_text(got.bg);
            std::string wf = rgb.fg ? want_rgb(rgb.fg) : want_colour(t.colors, fg, false);
            std::string wb = rgb.bg ? want_rgb(rgb.bg) : want_colour(t.colors, bg, true);
            if (gf != wf) return where + ("fg " + gf + ", want " + wf);
            if (gb != wb) return where + ("bg " + gb + ", want " + wb);
            // Brightness has to come from the colour number and blinking from repainting with
            // blink_off. Bold or the terminal's own blink would change the look from one terminal
            // to another.
            if (got.attrs.bold || got.attrs.blink || got.attrs.reverse || got.attrs.underline)
                return std::string(where) + "unexpected rendition";
        }
    return "";
}

// paint sends the difference between the console and what t remembers of the terminal, and updates
// t. Each result must therefore be pushed to the same Vt in order, or the two drift apart. The
// static buffer is reused by the next call; the returned string is a copy.
std::string paint_once(paint::Term& t, const con::Console& c) {
    static std::vector<char> buf(paint::frame_max);
    int n = paint::paint(t, c, buf.data(), int(buf.size()));
    return std::string(buf.data(), size_t(n));
}

// Something like a piece of ANSI art: runs of one colour, block glyphs,
// text, every byte value somewhere.
void art(con::Console& c, uint32_t seed) {
    // A fixed seed gives the same picture on each run, so a failure can be repeated.
    std::mt19937 rng(seed);
    const uint8_t glyphs[] = {0xDB, 0xDC, 0xDF, 0xB0, 0xB1, 0xB2, ' ', ' ', 'a', 'K', 0xC4, 0xCD};
    int i = 0;
    while (i < con::cells_n) {
        int run = 1 + int(rng() % 14);
        // Bit 7 stays clear, so this art has no blinking cells and no bright iCE backgrounds.
        // Tests that need those set them afterwards.
        uint8_t a = uint8_t(rng() % 0x80);
        for (int k = 0; k < run && i < con::cells_n; ++k, ++i)
            th::flat(c, i) = con::Cell{glyphs[rng() % sizeof glyphs], a};
    }
    // Cells 600 to 855 take the byte values in order and keep the colours of the runs they fall
    // in.
    for (int b = 0; b < 256; ++b) th::flat(c, 600 + b).ch = uint8_t(b);
}

// Bytes a full paint may take: one glyph per cell, a whole colour change
// at each change of attribute, a move per row and the clear before.
size_t full_budget(const con::Console& c, paint::Colors m) {
    size_t n = 32;
    // Equal to no attribute, so the first cell is charged for a whole colour change.
    int pen = -1;
    for (int i = 0; i < con::cells_n; ++i) {
        n += size_t(cp437::utf8_len(cp437::glyph[th::flat(c, i).ch]));
        // Without iCE bit 7 changes no colour while the blink is in its on phase, so 0x8E after
        // 0x0E costs nothing.
        int a = c.ice ? th::flat(c, i).attr : th::flat(c, i).attr & 0x7F;
        if (a != pen) {
            char s[64];
            n += size_t(paint::sgr(m, uint8_t(a), s, c.ice));
            pen = a;
        }
    }
    return n + con::rows * 12;
}

struct Term_size {
    paint::Colors colors;
    int cols, rows;
};
// An exact fit in each colour mode, then larger terminals with margins. 81 x 26 leaves one spare
// column and one spare row, which can't be split evenly.
const Term_size setups[] = {
    {paint::Colors::rgb, 80, 25},  {paint::Colors::c256, 80, 25}, {paint::Colors::c16, 80, 25},
    {paint::Colors::rgb, 100, 31}, {paint::Colors::c16, 81, 26},  {paint::Colors::c256, 132, 43},
};

std::string name(const Term_size& s) {
    const char* m = s.colors == paint::Colors::rgb ? "rgb" : s.colors == paint::Colors::c256 ? "256" : "16";
    return std::string(m) + " " + std::to_string(s.cols) + "x" + std::to_string(s.rows);
}

TEST(Paint, FullPaintShowsEveryCellWithinBudget) {
    for (const Term_size& s : setups) {
        SCOPED_TRACE(name(s));
        con::Console c = con::make_console();
        art(c, 1);
        Vt v(s.cols, s.rows);
        paint::Term t;
        // The size must be that of the Vt, since the margins and the view that differs relies on
        // come from t.
        paint::init(t, s.colors, s.cols, s.rows);
        std::string out = paint_once(t, c);
        v.push(out);
        EXPECT_EQ(differs(v, t, c), "");
        EXPECT_LE(out.size(), full_budget(c, s.colors));
        EXPECT_EQ(paint_once(t, c), "") << "nothing changed, nothing to send";
    }
}

TEST(Paint, CellBytesNeverReachTheTerminalRaw) {
    con::Console c = con::make_console();
    // The index wraps at 256, so the 2000 cells hold every byte value at least seven times,
    // control codes included.
    for (int i = 0; i < con::cells_n; ++i) th::flat(c, i) = con::Cell{uint8_t(i), 0x1E};
    paint::Term t;
    paint::init(t, paint::Colors::c16, 80, 25);
    std::string out = paint_once(t, c);
    // Every control byte is one of ours: ESC starting a sequence, or CR/LF/BS as moves.
    for (char ch : out) {
        uint8_t b = uint8_t(ch);
        EXPECT_TRUE(b >= 0x20 || b == 0x1B || b == '\r' || b == '\n' || b == '\b') << int(b);
    }
    // ESC ] opens an operating system command, such as one that sets the window title. The loop
    // above lets ESC through, so this is checked separately.
    EXPECT_EQ(out.find("\x1b]"), std::string::npos);
    Vt v(80, 25);
    v.push(out);
    EXPECT_EQ(differs(v, t, c), "");
    // Cell 0x1B is column 27 of the first row and shows the left arrow. Byte 0x7F is cell 127,
    // column 47 of the second row, and shows the house.
    EXPECT_EQ(v.cell(0x1B, 0).chars[0], U'\u2190');
    EXPECT_EQ(v.cell(0x7F - 80, 1).chars[0], U'\u2302');
}

TEST(Paint, ChangesScrollsAndBlinkStayInStep) {
    for (const Term_size& s : setups) {
        SCOPED_TRACE(name(s));
        std::mt19937 rng(7);
        con::Console c = con::make_console();
        art(c, 2);
        th::flat(c, 300).attr = 0x8E;  // blinking yellow on black
        th::flat(c, 301).attr = 0xF1;  // blinking blue on light grey
        Vt v(s.cols, s.rows);
        paint::Term t;
        paint::init(t, s.colors, s.cols, s.rows);
        v.push(paint_once(t, c));
        // Each step makes one kind of change, paints, and compares the whole screen, so an error
        // in what t remembers shows at the step that caused it. The ASSERT ends the test there,
        // since later steps would build on a wrong screen.
        for (int step = 0; step < 300; ++step) {
            SCOPED_TRACE(step);
            switch (rng() % 6) {
            case 0:  // scattered cells
                for (int k = int(rng() % 20); k >= 0; --k)
                    th::flat(c, rng() % con::cells_n) = con::Cell{uint8_t(rng()), uint8_t(rng())};
                break;
            case 1: {  // a rectangle in one colour, as puttext or clrscr leave
                int x0 = 1 + int(rng() % 80), y0 = 1 + int(rng() % 25);
                // Clipped to the console, since con::cell takes columns 1 to 80 and rows 1 to 25.
                // The rectangle is at most 20 columns by 6 rows.
                int x1 = std::min(80, x0 + int(rng() % 20)), y1 = std::min(25, y0 + int(rng() % 6));
                uint8_t a = uint8_t(rng());
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x) con::cell(c, x, y) = con::Cell{' ', a};
                break;
            }
            case 2: {  // the art scrolling up one or a few rows, new text at the bottom
                int k = 1 + int(rng() % 3);
                // Several scrolls between two paints: the painter sees just the end result and has
                // to cope with a shift of up to three rows.
                for (int i = 0; i < k; ++i) con::scroll(c, 1, 1, 80, 25, 1, 0x07);
                for (int x = 1; x <= 80; x += 1 + int(rng() % 3))
                    con::cell(c, x, 25) = con::Cell{uint8_t(rng()), uint8_t(rng() % 0x80)};
                break;
            }
            // The phase is kept in the Term and not in the console, so here the painter has to
            // send changes although no cell differs.
            case 3: t.blink_off = !t.blink_off; break;
            case 4:
                c.cursortype = int(rng() % 3);
                c.x = 1 + int(rng() % 80);
                c.y = 1 + int(rng() % 25);
                break;
            case 5: {  // one column moving down, as the fade does
                int x = 1 + int(rng() % 80);
                // The window is a single column, x to x, moved down by one. Scrolling whole
                // terminal rows would move the other 79 columns too, so this has to go out as
                // changed cells.
                con::scroll(c, x, 1, x, 25, -1, 0x00);
                break;
            }
            }
            v.push(paint_once(t, c));
            ASSERT_EQ(differs(v, t, c), "");
            // A hidden cursor may be left where the last glyph ended, so its place counts only
            // while it shows. c.x and c.y count from 1, the terminal from 0, hence the - 1.
            if (c.cursortype != 0) {
                VTermPos p = v.cursor();
                EXPECT_EQ(p.col, t.ox + c.x - 1);
                EXPECT_EQ(p.row, t.oy + c.y - 1);
            }
            EXPECT_EQ(v.cursor_visible, c.cursortype != 0);
        }
    }
}

TEST(Paint, OneRowScrollGoesOutAsATerminalScroll) {
    for (const Term_size& s : setups) {
        SCOPED_TRACE(name(s));
        con::Console c = con::make_console();
        art(c, 3);
        // With the cursor hidden, the byte count below includes no move to put it back.
        c.cursortype = 0;
        Vt v(s.cols, s.rows);
        paint::Term t;
        paint::init(t, s.colors, s.cols, s.rows);
        v.push(paint_once(t, c));

        con::scroll(c, 1, 1, 80, 25, 1, 0x07);
        const char text[] = "The next line of the picture";
        for (int i = 0; text[i]; ++i) con::cell(c, 1 + i, 25) = con::Cell{uint8_t(text[i]), 0x0B};
        // The limit below is 200 bytes for 28 letters, the blanks after them and the scroll.
        // Repainting 2000 cells would take at least a byte for each.
        std::string out = paint_once(t, c);
        v.push(out);
        EXPECT_EQ(differs(v, t, c), "");
        // the new row and the scroll itself; a repaint would be thousands
        EXPECT_LE(out.size(), 80u + 3 * 40u);
    }
}

TEST(Paint, BlinkOffShowsTheBackgroundAndTouchesOnlyBlinkingCells) {
    for (const Term_size& s : setups) {
        SCOPED_TRACE(name(s));
        con::Console c = con::make_console();
        art(c, 4);
        // Six cells, columns 10 to 15, yellow on blue with the blink bit. art leaves bit 7 clear,
        // so nothing else on the screen blinks.
        for (int x = 10; x < 16; ++x) con::cell(c, x, 12) = con::Cell{'B', 0x9E};
        c.cursortype = 0;
        Vt v(s.cols, s.rows);
        paint::Term t;
        paint::init(t, s.colors, s.cols, s.rows);
        v.push(paint_once(t, c));
        EXPECT_EQ(differs(v, t, c), "");
        // Column 10 and row 11 from 0 are column 11 and row 12 of the console, inside the blinking
        // run. Its foreground is 14 now and must become 1, the background, in the off phase.
        EXPECT_EQ(colour_text(v.cell(t.ox + 10, t.oy + 11).fg), want_colour(s.colors, 14, false));

        t.blink_off = true;
        std::string off = paint_once(t, c);
        v.push(off);
        EXPECT_EQ(differs(v, t, c), "");
        EXPECT_EQ(colour_text(v.cell(t.ox + 10, t.oy + 11).fg), want_colour(s.colors, 1, false));
        EXPECT_LE(off.size(), 60u);  // a move, one colour change, six glyphs

        t.blink_off = false;
        v.push(paint_once(t, c));
        EXPECT_EQ(differs(v, t, c), "");
    }
}

// The chooser's highlight: a 12-cell bar, white on blue, over white on black.
void bar(con::Console& c, int row, uint8_t attr) {
    // Padded to 12 characters, so the loop stops before the terminator. Row 1 of the list lands on
    // console row 6, columns 35 to 46.
    const char* name = "ASYLUM.KYX  ";
    for (int i = 0; i < 12; ++i) con::cell(c, 35 + i, 5 + row) = con::Cell{uint8_t(name[i]), attr};
}

TEST(Paint, HighlightMoveIsSmall) {
    for (const Term_size& s : setups) {
        SCOPED_TRACE(name(s));
        con::Console c = con::make_console();
        art(c, 5);
        c.cursortype = 0;
        for (int r = 1; r <= 11; ++r) bar(c, r, 0x0F);
        bar(c, 1, 0x1F);
        Vt v(s.cols, s.rows);
        paint::Term t;
        paint::init(t, s.colors, s.cols, s.rows);
        v.push(paint_once(t, c));
        // The first move after a full paint also changes the foreground from
        // whatever the art ended in; from then on only the background changes.
        bar(c, 1, 0x0F);
        bar(c, 2, 0x1F);
        v.push(paint_once(t, c));
        int where = 2;
        // Starting from 2 the bar visits 3, 4, 3, 2, 1, 2, 3, 4 and 5, so both directions and the
        // top of the list are covered, and it stays within the 11 rows drawn.
        for (int move : {1, 1, -1, -1, -1, 1, 1, 1, 1}) {
            bar(c, where, 0x0F);
            where += move;
            bar(c, where, 0x1F);
            std::string out = paint_once(t, c);
            v.push(out);
            EXPECT_EQ(differs(v, t, c), "");
            // Two bars of 12 letters take 24 bytes, which leaves 40 for two cursor moves and two
            // colour changes.
            EXPECT_LE(out.size(), 64u) << "moving " << move << " to row " << where << ": " << testing::PrintToString(out);
        }
    }
}

// --- iCE: bit 7 a bright background -------------------------------------

TEST(Paint, IceDrawsBrightBackgroundsWithinBudget) {
    for (const Term_size& s : setups) {
        SCOPED_TRACE(name(s));
        con::Console c = con::make_console();
        c.ice = true;
        art(c, 11);
        for (int i = 0; i < 256; ++i) th::flat(c, 1200 + i).attr = uint8_t(i);  // every pair of colours
        // Byte 0 has a space for its glyph, so these cells show by their background alone. A
        // painter that took them for untouched blanks would leave them dark.
        for (int i = 1600; i < 1700; ++i) th::flat(c, i) = con::Cell{0, 0xFF};  // blank on bright white
        Vt v(s.cols, s.rows);
        paint::Term t;
        paint::init(t, s.colors, s.cols, s.rows);
        std::string out = paint_once(t, c);
        v.push(out);
        EXPECT_EQ(differs(v, t, c), "");
        EXPECT_LE(out.size(), full_budget(c, s.colors));
        // Cell 1600 is column 0 of row 20, the first of the blank run, and must have background
        // 15.
        EXPECT_EQ(colour_text(v.cell(t.ox + 1600 % 80, t.oy + 1600 / 80).bg), want_colour(s.colors, 15, true));
        EXPECT_EQ(paint_once(t, c), "");
        t.blink_off = true;  // no blink phase with iCE
        EXPECT_EQ(paint_once(t, c), "");
    }
}

TEST(Paint, IceBackgroundsInSixteenColoursAreSgr100To107) {
    struct Case {
        uint8_t attr;
        const char* sgr;
    };
    // For 0x9E the foreground 14 gives 90 + ansi[6] = 93 and the background 9 gives 100 + ansi[1]
    // = 104. In 0x70 the background is 7, below 8, so it stays in the 40s as 47.
    const Case cases[] = {
        {0x8F, "\x1b[97;100m"}, {0xF0, "\x1b[30;107m"}, {0x9E, "\x1b[93;104m"},
        {0xC1, "\x1b[34;101m"}, {0x70, "\x1b[30;47m"},
    };
    for (const Case& k : cases) {
        char b[64];
        // sgr returns a length, and the string is built from that and not from a terminator. The
        // string constructor runs after its arguments are evaluated, so b is filled by the time it
        // is read.
        EXPECT_EQ(std::string(b, size_t(paint::sgr(paint::Colors::c16, k.attr, b, true))), k.sgr) << int(k.attr);
    }
    char b[64];  // without iCE bit 7 is no colour
    EXPECT_EQ(std::string(b, size_t(paint::sgr(paint::Colors::c16, 0x9E, b))), "\x1b[93;44m");
}

TEST(Paint, IceChangesAndSwitchingItStayInStep) {
    for (const Term_size& s : setups) {
        SCOPED_TRACE(name(s));
        std::mt19937 rng(12);
        con::Console c = con::make_console();
        c.ice = true;
        art(c, 13);
        Vt v(s.cols, s.rows);
        paint::Term t;
        paint::init(t, s.colors, s.cols, s.rows);
        v.push(paint_once(t, c));
        for (int step = 0; step < 200; ++step) {
            SCOPED_TRACE(step);
            switch (rng() % 4) {
            case 0:  // scattered cells in any attribute
                for (int k = int(rng() % 20); k >= 0; --k)
                    th::flat(c, rng() % con::cells_n) = con::Cell{uint8_t(rng()), uint8_t(rng())};
                break;
            case 1:  // a scroll, the new row in bright backgrounds
                con::scroll(c, 1, 1, 80, 25, 1, 0x07);
                // The cast keeps the low byte, so bit 7 is set and the other seven bits are
                // random.
                for (int x = 1; x <= 80; ++x) con::cell(c, x, 25) = con::Cell{'#', uint8_t(0x80 | rng())};
                break;
            // The cells keep their bytes but those with bit 7 set change colour, so the painter
            // can't go by changed cells alone.
            case 2: c.ice = !c.ice; break;
            case 3: t.blink_off = !t.blink_off; break;
            }
            v.push(paint_once(t, c));
            ASSERT_EQ(differs(v, t, c), "");
        }
    }
}

TEST(Paint, IceMeansNothingBlinks) {
    con::Console c = con::make_console();
    th::flat(c, 5).attr = 0x8E;
    EXPECT_TRUE(paint::has_blink(c));
    c.ice = true;
    EXPECT_FALSE(paint::has_blink(c));  // so no timer wakes the program for it
}

// --- no colours: bold and reverse ----------------------------------------

// Empty when the emulator shows the console as a mono terminal should:
// default colours, bold for a bright foreground, reverse for a background,
// blank where the colours are the same; else the first difference.
std::string mono_differs(const Vt& v, const paint::Term& t, const con::Console& c) {
    // Covers the console's 25 rows and takes no account of t.top, so it fits terminals with room
    // for all of them.
    for (int y = 0; y < con::rows; ++y)
        for (int x = 0; x < con::cols; ++x) {
            VTermScreenCell got = v.cell(t.ox + x, t.oy + y);
            con::Cell cell = th::flat(c, y * con::cols + x);
            int fg = cell.attr & 15, bg = c.ice ? cell.attr >> 4 : (cell.attr >> 4) & 7;
            // Makes the colours equal, so a blinking cell in its off phase is expected as a blank,
            // still in reverse if it has a background.
            if ((cell.attr & 0x80) && t.blink_off && !c.ice) fg = bg;
            // Default colours can't hide a glyph by painting it in its background's colour, so a
            // cell such as 0x11 has to be sent as a space.
            char32_t want = fg == bg ? U' ' : cp437::glyph[cell.ch];
            char32_t shown = got.chars[0] ? got.chars[0] : U' ';
            char where[64];
            std::snprintf(where, sizeof where, "at (%d,%d) attr %02X: ", x, y, cell.attr);
            if (shown != want) return where + std::string("glyph");
            if (colour_text(got.fg) != "default" || colour_text(got.bg) != "default")
                return where + std::string("a colour");
            // Bright starts at 9 here: colour 8, dark grey, is drawn plain, as the 0x08 case in
            // MonoKeepsTheChoosersBarVisible also expects.
            if (bool(got.attrs.bold) != (fg > 8)) return where + std::string("bold");
            if (bool(got.attrs.reverse) != (bg != 0)) return where + std::string("reverse");
        }
    return "";
}

TEST(Paint, MonoDrawsBoldAndReverseOnly) {
    for (bool ice : {false, true}) {
        SCOPED_TRACE(ice ? "iCE" : "blink");
        std::mt19937 rng(21);
        con::Console c = con::make_console();
        c.ice = ice;
        art(c, 22);
        // Every attribute once, which includes the 16 with equal foreground and background
        // nibbles.
        for (int i = 0; i < 256; ++i) th::flat(c, 1200 + i).attr = uint8_t(i);
        Vt v(80, 25);
        paint::Term t;
        paint::init(t, paint::Colors::mono, 80, 25);
        v.push(paint_once(t, c));
        ASSERT_EQ(mono_differs(v, t, c), "");
        for (int step = 0; step < 100; ++step) {
            SCOPED_TRACE(step);
            switch (rng() % 3) {
            case 0:
                for (int k = int(rng() % 20); k >= 0; --k)
                    th::flat(c, rng() % con::cells_n) = con::Cell{uint8_t(rng()), uint8_t(rng())};
                break;
            case 1: con::scroll(c, 1, 1, 80, 25, 1, 0x07); break;
            case 2: t.blink_off = !t.blink_off; break;
            }
            v.push(paint_once(t, c));
            ASSERT_EQ(mono_differs(v, t, c), "");
        }
    }
}

TEST(Paint, MonoKeepsTheChoosersBarVisible) {
    con::Console c = con::make_console();
    c.cursortype = 0;
    for (int r = 1; r <= 11; ++r) bar(c, r, 0x0F);
    bar(c, 3, 0x1F);
    paint::Term t;
    paint::init(t, paint::Colors::mono, 80, 25);
    Vt v(80, 25);
    v.push(paint_once(t, c));
    // Bar 3 is on console row 8 and starts in column 35, which is (34,7) counted from 0. The row
    // above holds bar 2, which has no highlight.
    EXPECT_TRUE(v.cell(34, 7).attrs.reverse);
    EXPECT_FALSE(v.cell(34, 6).attrs.reverse);
    char b[64];
    // Each sequence states both bold and reverse, on or off: 1;7 for bright on a background, 22;27
    // to end both. Nothing then carries over from the cell before.
    EXPECT_EQ(std::string(b, size_t(paint::sgr(paint::Colors::mono, 0x1F, b))), "\x1b[1;7m");
    EXPECT_EQ(std::string(b, size_t(paint::sgr(paint::Colors::mono, 0x07, b))), "\x1b[22;27m");
    EXPECT_EQ(std::string(b, size_t(paint::sgr(paint::Colors::mono, 0x08, b))), "\x1b[22;27m");
}

TEST(Paint, SmallTerminalGetsANoticeUntilResized) {
    con::Console c = con::make_console();
    art(c, 6);
    paint::Term t;
    paint::init(t, paint::Colors::rgb, 60, 20);
    t.notice_keys = "Esc quits from the list";
    {
        Vt v(60, 20);
        v.push(paint_once(t, c));
        // The screen is gathered as text with a newline after each row, so the searches below
        // can't match words that run from one row into the next.
        std::string all;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 60; ++x) {
                uint32_t ch = v.cell(x, y).chars[0];
                all += ch ? char(ch) : ' ';
            }
            all += '\n';
        }
        EXPECT_NE(all.find("80 x 25"), std::string::npos) << all;
        EXPECT_NE(all.find("60 x 20"), std::string::npos) << all;
        EXPECT_NE(all.find("Esc quits"), std::string::npos) << all;
        EXPECT_FALSE(v.cursor_visible);
        EXPECT_EQ(paint_once(t, c), "") << "the notice is drawn once";
    }
    // A fresh emulator stands for the resized terminal and starts blank. resize therefore has to
    // make the next paint a full one, at the new margins.
    Vt v(90, 28);
    paint::resize(t, 90, 28);
    v.push(paint_once(t, c));
    EXPECT_EQ(differs(v, t, c), "");
}

// --- a terminal of 24 rows: a view of 24 of the 25 ------------------------

std::string row_text(const Vt& v, int row) {
    std::string s;
    for (int x = 0; x < v.cols; ++x) {
        uint32_t ch = v.cell(x, row).chars[0];
        // One character for each column, with ? for anything outside ASCII, so that positions in
        // the string are terminal columns.
        s += ch > 0 && ch < 0x80 ? char(ch) : ch ? '?' : ' ';
    }
    return s;
}

void label_rows(con::Console& c) {
    for (int y = 1; y <= con::rows; ++y) {
        std::string s = "row " + std::to_string(y);
        for (size_t i = 0; i < s.size(); ++i) con::cell(c, 1 + int(i), y) = con::Cell{uint8_t(s[i]), 0x07};
    }
}

TEST(Paint, TwentyFourRowsFollowTheEdgeInUse) {
    struct Step {
        const char* what;
        int cursortype, cx, cy;  // the console's cursor
        int write_row;           // a row written before the paint, 0 none
        int top;                 // the view then shows rows top+1 .. top+24
    };
    // The steps depend on their order: \"as before\" means the view left by the step above. In the
    // last one row 25 is written while the cursor stands on row 1, and the visible cursor decides.
    const Step steps[] = {
        {"start: rows 1-24", 0, 1, 10, 0, 0},
        {"the cursor on row 25", 2, 1, 25, 0, 1},
        {"a row between: as before", 2, 1, 12, 0, 1},
        {"a write on row 1, cursor hidden", 0, 5, 12, 1, 0},
        {"a write on row 25, cursor hidden", 0, 5, 12, 25, 1},
        {"a write between: as before", 0, 5, 12, 7, 1},
        {"the cursor on row 1", 2, 3, 1, 25, 0},
    };
    con::Console c = con::make_console();
    label_rows(c);
    paint::Term t;
    paint::init(t, paint::Colors::c256, 80, 24);
    Vt v(80, 24);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        c.cursortype = s.cursortype;
        c.x = s.cx;
        c.y = s.cy;
        // Flipping the lowest bit makes the byte differ from the last paint each time a row is
        // chosen, and column 40 is clear of the row labels.
        if (s.write_row) con::cell(c, 40, s.write_row).ch ^= 1;
        v.push(paint_once(t, c));
        EXPECT_EQ(t.top, s.top);
        EXPECT_EQ(differs(v, t, c), "");
        // The two blanks after the number tell row 1 from row 10 and row 2 from row 20.
        EXPECT_EQ(row_text(v, 0).substr(0, 7), "row " + std::to_string(s.top + 1) + "  ");
        if (s.cursortype) {
            EXPECT_TRUE(v.cursor_visible);
            // With top 1 the cursor on row 25 is at 25 - 1 - 1 = 23, the last row of the terminal.
            EXPECT_EQ(v.cursor().row, s.cy - 1 - s.top);
        }
    }
}

TEST(Paint, TwentyFourRowsStayInStepThroughChangesAndScrolls) {
    for (paint::Colors m : {paint::Colors::rgb, paint::Colors::c16}) {
        std::mt19937 rng(31);
        con::Console c = con::make_console();
        art(c, 32);
        paint::Term t;
        paint::init(t, m, 80, 24);
        Vt v(80, 24);
        v.push(paint_once(t, c));
        for (int step = 0; step < 300; ++step) {
            SCOPED_TRACE(step);
            switch (rng() % 4) {
            case 0:
                for (int k = int(rng() % 20); k >= 0; --k)
                    th::flat(c, rng() % con::cells_n) = con::Cell{uint8_t(rng()), uint8_t(rng() % 0x80)};
                break;
            case 1: {  // scrolled up, a new bottom row: the cursor is there as text arrives
                int k = 1 + int(rng() % 3);
                for (int i = 0; i < k; ++i) con::scroll(c, 1, 1, 80, 25, 1, 0x07);
                for (int x = 1; x <= 80; x += 2) con::cell(c, x, 25) = con::Cell{'a', 0x0E};
                c.y = 25;
                break;
            }
            case 2:
                c.cursortype = int(rng() % 3);
                c.x = 1 + int(rng() % 80);
                c.y = 1 + int(rng() % 25);
                break;
            // A write on row 1 or row 25 is what can move a 24-row view, so this keeps switching
            // it between its two positions.
            case 3: th::flat(c, con::at(1 + int(rng() % 80), rng() % 2 ? 1 : 25)).ch = uint8_t(rng()); break;
            }
            v.push(paint_once(t, c));
            ASSERT_EQ(differs(v, t, c), "");
        }
    }
}

TEST(Paint, TwentyFourRowsScrollGoesOutAsATerminalScroll) {
    con::Console c = con::make_console();
    art(c, 33);
    c.cursortype = 0;
    c.y = 25;  // as while a tall picture is coming in
    paint::Term t;
    paint::init(t, paint::Colors::c256, 80, 24);
    Vt v(80, 24);
    v.push(paint_once(t, c));
    // The view has to be at the bottom already. Otherwise the next paint would move it as well,
    // and the byte count would not be that of the scroll.
    ASSERT_EQ(t.top, 1);
    con::scroll(c, 1, 1, 80, 25, 1, 0x07);
    for (int x = 1; x <= 30; ++x) con::cell(c, x, 25) = con::Cell{'n', 0x0B};
    std::string out = paint_once(t, c);
    v.push(out);
    EXPECT_EQ(differs(v, t, c), "");
    EXPECT_LE(out.size(), 80u + 3 * 40u);
}

TEST(Paint, TwentyFourRowsHintOnTheBottomRowNeverOverTheCursor) {
    con::Console c = con::make_console();
    label_rows(c);
    paint::Term t;
    paint::init(t, paint::Colors::c16, 80, 24);
    t.hint = true;
    Vt v(80, 24);
    c.cursortype = 2;
    c.y = 5;
    v.push(paint_once(t, c));
    // sizeof counts the terminating zero, so - 1 compares the text alone.
    EXPECT_EQ(row_text(v, 23).substr(0, sizeof paint::hint_text - 1), paint::hint_text);
    EXPECT_EQ(row_text(v, 0).substr(0, 5), "row 1");
    EXPECT_EQ(paint_once(t, c), "") << "drawn once";

    c.y = 24;  // a prompt on the bottom row of the view: the hint goes to the top
    v.push(paint_once(t, c));
    EXPECT_EQ(row_text(v, 23).substr(0, 6), "row 24");
    EXPECT_EQ(row_text(v, 0).substr(0, sizeof paint::hint_text - 1), paint::hint_text);
    EXPECT_EQ(v.cursor().row, 23);

    t.hint = false;  // time is up: the row under it comes back
    v.push(paint_once(t, c));
    // No cell of the console changed when the hint went away, so the painter has to know for
    // itself that the row beneath needs drawing again.
    EXPECT_EQ(differs(v, t, c), "");
}

TEST(Paint, FullRepaintAfterTheTerminalLostItsContents) {
    con::Console c = con::make_console();
    art(c, 8);
    paint::Term t;
    paint::init(t, paint::Colors::c256, 80, 25);
    // The bytes are dropped on purpose: t now takes the screen for painted, while the emulator
    // made next has seen none of it.
    paint_once(t, c);
    Vt v(80, 25);  // as after a resume: the terminal shows something else
    v.push("\x1b[41mgarbage\x1b[5;5Hmore");
    // Without this the painter would find nothing changed and send nothing. The garbage also
    // leaves a red pen and a moved cursor, so the repaint has to set its own colour and position.
    paint::invalidate(t);
    v.push(paint_once(t, c));
    EXPECT_EQ(differs(v, t, c), "");
}

TEST(Paint, PaletteTables) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(cp437::vga_rgb[i], vga[i]) << i;
        EXPECT_EQ(cp437::xterm256[i], x256[i]) << i;
    }
    EXPECT_EQ(cp437::ansi_of_vga[1], 4);  // blue
    EXPECT_EQ(cp437::ansi_of_vga[4], 1);  // red
}

TEST(Paint, Utf8OfGlyphs) {
    struct Case {
        uint8_t b;
        const char* utf8;
    };
    // Bytes 0x00 and 0xFF both become a plain space. The others cover one, two and three bytes of
    // UTF-8, and control codes that have a picture in this character set.
    const Case cases[] = {
        {0x00, " "},        {0x01, "\u263A"}, {0x03, "\u2665"}, {0x0A, "\u25D9"}, {0x1B, "\u2190"},
        {'A', "A"},         {0x7F, "\u2302"}, {0x80, "\u00C7"}, {0xB0, "\u2591"}, {0xC9, "\u2554"},
        {0xDB, "\u2588"},   {0xE1, "\u00DF"}, {0xFE, "\u25A0"}, {0xFF, " "},
    };
    for (const Case& k : cases) {
        char b[4];
        int n = cp437::utf8(cp437::glyph[k.b], b);
        EXPECT_EQ(std::string(b, size_t(n)), k.utf8) << int(k.b);
    }
}

}  // namespace

namespace {
// Art with 24-bit colours through the driver, as PabloDraw writes it: the
// 16-colour SGR, then the t sequences; some cells without any.
void rgb_art(con::Console& c, uint32_t seed) {
    std::mt19937 rng(seed);
    ansi::State s;
    s.rgb_codes = true;
    std::string b = "\x1b[2J";
    // Stops one cell short of the full screen, so the text can't run past the bottom right corner.
    for (int i = 0; i < con::cells_n - 1; ++i) {
        if (rng() % 5 == 0) {
            b += "\x1b[0;" + std::to_string(30 + rng() % 8) + ";" + std::to_string(40 + rng() % 8) + "m";
            if (rng() % 4 == 0) b += "\x1b[5m";
        }
        // A first number of 1 sets the foreground and 0, further down, the background. The two are
        // drawn independently, so a cell can get one, both or neither anew.
        if (rng() % 3 == 0) b += "\x1b[1;" + std::to_string(rng() % 256) + ";" + std::to_string(rng() % 256) + ";" +
                                 std::to_string(rng() % 256) + "t";
        if (rng() % 3 == 0) b += "\x1b[0;" + std::to_string(rng() % 256) + ";" + std::to_string(rng() % 256) + ";" +
                                 std::to_string(rng() % 256) + "t";
        // The space is one of the four glyphs and also ends the \\xdc escape, which would
        // otherwise take the a as another hex digit.
        b += "\xdb\xdc a"[rng() % 4];
    }
    ansi::write(c, s, reinterpret_cast<const uint8_t*>(b.data()), b.size());
}
}  // namespace

// 24-bit colour exactly with COLORTERM=truecolor, the nearest of 256 in
// 256 colours, the file's own 16-colour SGR in 16: after a full paint,
// after changes of 24-bit colour alone, and with blink in its off phase.
TEST(Paint, TwentyFourBitColourInEachColourMode) {
    for (paint::Colors m : {paint::Colors::rgb, paint::Colors::c256, paint::Colors::c16}) {
        SCOPED_TRACE(int(m));
        con::Console c = con::make_console();
        rgb_art(c, 7);
        // Without any 24-bit colour in the console the comparisons below would pass and prove
        // nothing.
        ASSERT_TRUE(c.rgb);
        Vt v(80, 25);
        paint::Term t;
        paint::init(t, m, 80, 25);
        v.push(paint_once(t, c));
        EXPECT_EQ(differs(v, t, c), "");
        // The same glyphs and attributes, other 24-bit colours.
        for (int y = 3; y <= 9; ++y)
            for (int x = 10; x <= 50; ++x) con::rgb_row(c, y)[x - 1] = con::Rgb{con::rgb_set | uint32_t(x * 0x10101), 0};
        // Only Rgb entries differ from the last paint, so in the two modes that show them the
        // painter has to compare those as well as the cells.
        const std::string change = paint_once(t, c);
        v.push(change);
        EXPECT_EQ(differs(v, t, c), "");
        if (m == paint::Colors::c16) {
            EXPECT_EQ(change, "") << "16 colours never show the 24-bit ones";
        }
        t.blink_off = true;
        v.push(paint_once(t, c));
        EXPECT_EQ(differs(v, t, c), "");
        EXPECT_EQ(paint_once(t, c), "");
    }
}

// The text form for output never redrawn carries them the same way.
TEST(Paint, TextRowCarriesTwentyFourBitColour) {
    // Attribute 0x1C is foreground 12 on background 1. Cell A has its own foreground and takes
    // 0;0;170 from the palette, cell B has its own background and takes 255;85;85.
    const con::Cell cells[2] = {{'A', 0x1C}, {'B', 0x1C}};
    const con::Rgb rgb[2] = {{con::rgb_set | 0x102030, 0}, {0, con::rgb_set | 0xFF0000}};
    char out[paint::text_row_max];
    const int n = paint::text_row(paint::Colors::rgb, false, cells, 2, out, rgb);
    EXPECT_EQ(std::string(out, size_t(n)), "\x1b[38;2;16;32;48;48;2;0;0;170mA\x1b[38;2;255;85;85;48;2;255;0;0mB");
    // Without the 24-bit colours both cells have the same attribute, so one colour change serves
    // for A and B.
    const int k = paint::text_row(paint::Colors::c16, false, cells, 2, out, rgb);
    EXPECT_EQ(std::string(out, size_t(k)), "\x1b[91;44mAB");
}

// The nearest of the 256 colours above 15, worked out by channel, is the
// nearest a search of all 240 finds, for colours all over the cube.
TEST(Paint, NearestOf256IsTheNearestOfAll) {
    // Squared distance summed over blue, green and red. Each channel is made an int before
    // subtracting, as an unsigned difference would wrap; the largest sum, 3 * 255 * 255, fits
    // easily.
    auto d2 = [](uint32_t a, uint32_t b) {
        int d = 0;
        for (int s = 0; s <= 16; s += 8) {
            const int x = int((a >> s) & 0xFF) - int((b >> s) & 0xFF);
            d += x * x;
        }
        return d;
    };
    // The step is 0x1003, which adds 3 to blue and 16 to green before carries. That spreads some
    // 4000 samples over all three channels without trying all 16 million.
    for (uint32_t v = 0; v < (1u << 24); v += 4099) {
        int best = 16;
        for (int i = 17; i < 256; ++i)
            if (d2(cp437::xterm_rgb(i), v) < d2(cp437::xterm_rgb(best), v)) best = i;
        // Distances are compared and not indexes, because two entries can be equally near: 0D0D0D
        // is 5 away per channel from both grey 8 and grey 18.
        ASSERT_EQ(d2(cp437::xterm_rgb(cp437::nearest256(v)), v), d2(cp437::xterm_rgb(best), v)) << std::hex << v;
    }
    static_assert(cp437::nearest256(0xFFFFFF) == 231 && cp437::nearest256(0x000000) == 16);
    // 0x80 is 128 = 8 + 10 * 12, an exact grey, and the greys start at 232, so the index is 232 +
    // 12 = 244.
    static_assert(cp437::nearest256(0x808080) == 244);
}
