// The built-in screens. Every cell whose place and colour are fixed, as tables
// of expectations; the list area kept clear of the artwork; HELP's blue field;
// and what puttext makes of the pictures (row 25 untouched, HELP sheared in a
// narrower rectangle).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console.h"
#include "harness.h"
#include "screens.h"

namespace {

constexpr int any = -1;  // a character left to the artwork

// A rectangle, given as puttext takes one, of one character (or any) whose
// attributes, masked, are attr: mask 0xFF fixes the attribute, 0x0F only the
// foreground, 0xF0 only the background, 0 nothing.
struct Fill {
    int left, top, right, bottom;
    int ch;
    uint8_t attr, mask = 0xFF;
};

// A text on row `row` from column `col` on, one code page 437 byte a cell,
// the attributes masked as for Fill.
struct Text {
    int row, col;
    std::string_view text;
    uint8_t attr, mask = 0xFF;
};

template <std::size_t N>
struct Image {
    const std::array<con::Cell, N>& cells;
    con::Cell at(int col, int row) const { return cells[(row - 1) * 80 + (col - 1)]; }
};
template <std::size_t N>
Image(const std::array<con::Cell, N>&) -> Image<N>;

// Checks every expectation.
template <std::size_t N, std::size_t F, std::size_t T>
void check(Image<N> img, const std::array<Fill, F>& fills, const std::array<Text, T>& texts) {
    auto expect = [&](int col, int row, int ch, uint8_t attr, uint8_t mask) {
        const con::Cell c = img.at(col, row);
        if (ch != any) {
            EXPECT_EQ(int(c.ch), ch) << "character at column " << col << ", row " << row;
        }
        EXPECT_EQ(c.attr & mask, attr & mask)
            << "attribute 0x" << std::hex << int(c.attr) << std::dec << " at column " << col
            << ", row " << row;
    };
    for (const Fill& f : fills)
        for (int row = f.top; row <= f.bottom; ++row)
            for (int col = f.left; col <= f.right; ++col) expect(col, row, f.ch, f.attr, f.mask);
    for (const Text& t : texts)
        for (std::size_t i = 0; i < t.text.size(); ++i)
            expect(t.col + int(i), t.row, uint8_t(t.text[i]), t.attr, t.mask);
}

// The cells the expectations fix, row-major, 80 a row.
template <std::size_t N, std::size_t F, std::size_t T>
std::array<bool, N> fixed(const std::array<Fill, F>& fills, const std::array<Text, T>& texts) {
    std::array<bool, N> out{};
    for (const Fill& f : fills)
        for (int row = f.top; row <= f.bottom; ++row)
            for (int col = f.left; col <= f.right; ++col) out[(row - 1) * 80 + (col - 1)] = true;
    for (const Text& t : texts)
        for (std::size_t i = 0; i < t.text.size(); ++i) out[(t.row - 1) * 80 + t.col - 1 + i] = true;
    return out;
}

// ---- IMAGEDATA (screen coordinates) ----

constexpr std::array imagedata_fills = {
    Fill{1, 1, 80, 1, 0xDF, 0x7F},    // top border
    Fill{1, 3, 80, 3, 0xDC, 0x07},    // closing the label frames
    Fill{35, 6, 46, 16, ' ', 0x0F},   // list area
    Fill{34, 5, 47, 5, 0xDC, 0x78},   // list frame
    Fill{34, 17, 47, 17, 0xDF, 0x78},
    Fill{34, 6, 34, 16, 0xDD, 0x08},
    Fill{47, 6, 47, 16, 0xDE, 0x08},
    Fill{48, 5, 48, 17, ' ', 0x70, 0xF0},  // arrow strip: blanks on light grey
    Fill{50, 5, 50, 17, ' ', 0x70, 0xF0},
    Fill{49, 5, 49, 5, ' ', 0x70, 0xF0},
    Fill{49, 17, 49, 17, ' ', 0x70, 0xF0},
    Fill{49, 6, 49, 6, 0x1E, 0x7F},
    Fill{49, 7, 49, 15, 0xDE, 0x08},
    Fill{49, 16, 49, 16, 0x1F, 0x7F},
};

constexpr std::array imagedata_texts = {
    Text{2, 5, "Use the", 0x1F},
    Text{2, 13, "\x18", 0x1F},
    Text{2, 15, "\x19", 0x1F},
    Text{2, 17, "Keys", 0x1F},
    Text{2, 27, "The KyX ANSi Viewing Utility", 0x1F},
    Text{2, 67, "ESC=QUIT", 0x1F},
    Text{6, 2, "[\xFE]", 0, 0},  // close box, colours open
    // the credit, "\-\Coded by Moonreef KyX '93/-/", by colour
    Text{24, 24, "\\", 0x0F},
    Text{24, 25, "-", 0x0E},
    Text{24, 26, "\\", 0x01},
    Text{24, 27, "C", 0x09},
    Text{24, 28, "oded by ", 0x01},
    Text{24, 36, "M", 0x09},
    Text{24, 37, "oonreef ", 0x01},
    Text{24, 45, "K", 0x09},
    Text{24, 46, "y", 0x0F},
    Text{24, 47, "X ", 0x09},
    Text{24, 49, "'", 0x0E},
    Text{24, 50, "93", 0x09},
    Text{24, 52, "/", 0x01},
    Text{24, 53, "-", 0x0E},
    Text{24, 54, "/", 0x0F},
};

TEST(Imagedata, FixedCells) {
    check(Image{IMAGEDATA}, imagedata_fills, imagedata_texts);
}

TEST(Imagedata, CreditReadsAsOneString) {
    std::string credit;
    for (int col = 24; col <= 54; ++col) credit += char(Image{IMAGEDATA}.at(col, 24).ch);
    EXPECT_EQ(credit, "\\-\\Coded by Moonreef KyX '93/-/");
}

TEST(Imagedata, ArrowStripBlanksAreGreyOrWhiteOnGrey) {
    const Image img{IMAGEDATA};
    for (int row = 5; row <= 17; ++row)
        for (int col = 48; col <= 50; ++col) {
            const con::Cell c = img.at(col, row);
            if (c.ch == ' ') {
                EXPECT_TRUE(c.attr == 0x78 || c.attr == 0x7F) << "column " << col << ", row " << row;
            }
        }
}

// The artwork stays out of the list area, its frame and the arrow strip:
// every cell of columns 34-50, rows 5-17 is one the tables fix.
TEST(Imagedata, NothingElseInTheListAreaOrItsFrame) {
    const auto covered = fixed<80 * 24>(imagedata_fills, imagedata_texts);
    for (int row = 5; row <= 17; ++row)
        for (int col = 34; col <= 50; ++col)
            EXPECT_TRUE(covered[(row - 1) * 80 + (col - 1)]) << "column " << col << ", row " << row;
}

TEST(Imagedata, DrawnOnRows1To24LeavesRow25) {
    con::Console c = con::make_console();
    for (int col = 1; col <= 80; ++col) con::cell(c, col, 25) = {'#', 0x4E};
    con::puttext(c, 1, 1, 80, 24, IMAGEDATA.data());
    for (int i = 0; i < 80 * 24; ++i) {
        EXPECT_EQ(th::flat(c, i).ch, IMAGEDATA[i].ch) << "cell " << i;
        EXPECT_EQ(th::flat(c, i).attr, IMAGEDATA[i].attr) << "cell " << i;
    }
    for (int col = 1; col <= 80; ++col) {
        EXPECT_EQ(con::cell(c, col, 25).ch, '#');
        EXPECT_EQ(con::cell(c, col, 25).attr, 0x4E);
    }
}

// ---- HELP (image rows and columns) ----

constexpr std::array help_fills = {
    Fill{1, 1, 80, 1, 0xC4, 0x01},     // lines
    Fill{1, 20, 80, 20, 0xC4, 0x01},
    Fill{16, 3, 62, 3, 0xDC, 0, 0},    // panel top edge, colours open
    Fill{16, 4, 16, 16, 0xDB, 0x0F},   // panel left column
    Fill{17, 4, 61, 16, any, 0x70, 0xF0},  // the panel is light grey
    Fill{62, 4, 62, 16, 0xDB, 0x08},   // shadow
    Fill{16, 17, 62, 17, 0xDF, 0x08, 0x0F},
    Fill{18, 4, 18, 4, 0xDA, 0, 0},    // frame, colours open
    Fill{19, 4, 59, 4, 0xC4, 0, 0},
    Fill{60, 4, 60, 4, 0xBF, 0, 0},
    Fill{18, 5, 18, 15, 0xB3, 0, 0},
    Fill{60, 5, 60, 15, 0xB3, 0, 0},
    Fill{18, 16, 18, 16, 0xC0, 0, 0},
    Fill{19, 16, 59, 16, 0xC4, 0, 0},
    Fill{60, 16, 60, 16, 0xD9, 0, 0},
    Fill{4, 4, 13, 4, any, 0x01},      // the tab's frame of blue blocks
    Fill{13, 5, 13, 5, any, 0x01},
    Fill{4, 6, 13, 6, any, 0x01},
};

constexpr std::array help_texts = {
    Text{5, 4, " Help #1 ", 0x7F},
    Text{5, 32, "[", 0x70},
    Text{5, 33, "How to Use]", 0x7F},
    Text{7, 20, "1. Scroll through the ANSi Files list.", 0x78},
    Text{8, 23, "Using the Arrow Keys. Hit ENTER to", 0x78},
    Text{9, 23, "view the ANSi that is currently", 0x78},
    Text{10, 23, "selected under the highlight bar.", 0x78},
    Text{11, 20, "2. Continue this way. You may use PGDN", 0x78},
    Text{12, 23, "and PGUP for more ANSi lists.", 0x78},
    Text{13, 20, "3. Hit ESC to exit", 0x78},
    Text{14, 20, "4. Have a Great time...", 0x78},
};

TEST(Help, FixedCells) {
    check(Image{HELP}, help_fills, help_texts);
}

TEST(Help, TabFrameIsBlocks) {
    const Image img{HELP};
    auto block = [](uint8_t ch) {
        return ch == 0xDB || ch == 0xDC || ch == 0xDF || ch == 0xDD || ch == 0xDE;
    };
    for (int col = 4; col <= 13; ++col) {
        EXPECT_TRUE(block(img.at(col, 4).ch)) << "column " << col << ", row 4";
        EXPECT_TRUE(block(img.at(col, 6).ch)) << "column " << col << ", row 6";
    }
    EXPECT_TRUE(block(img.at(13, 5).ch));
}

// Rows 2-19 are blanks in 0x1F wherever the panel and the tab are not.
TEST(Help, BlueFieldEverywhereElse) {
    const Image img{HELP};
    const auto covered = fixed<80 * 20>(help_fills, help_texts);
    for (int row = 2; row <= 19; ++row)
        for (int col = 1; col <= 80; ++col) {
            if (covered[(row - 1) * 80 + (col - 1)]) continue;
            EXPECT_EQ(img.at(col, row).ch, ' ') << "column " << col << ", row " << row;
            EXPECT_EQ(img.at(col, row).attr, 0x1F) << "column " << col << ", row " << row;
        }
}

// puttext reads HELP as rows of the rectangle's width, so a narrower
// rectangle shows a sheared picture (the intro's slide-in).
TEST(Help, PutTextNarrowerRectangleShears) {
    for (int n : {80, 60, 41, 2, 1}) {
        SCOPED_TRACE(n);
        con::Console c = con::make_console();
        con::puttext(c, n, 3, 80, 22, HELP.data());
        const int w = 81 - n;
        for (int r = 0; r < 20; ++r)
            for (int k = 0; k < w; ++k) {
                const con::Cell got = con::cell(c, n + k, 3 + r);
                EXPECT_EQ(got.ch, HELP[r * w + k].ch) << "rectangle row " << r << ", cell " << k;
                EXPECT_EQ(got.attr, HELP[r * w + k].attr) << "rectangle row " << r << ", cell " << k;
            }
        for (int col = 1; col < n; ++col)  // left of the rectangle: untouched
            EXPECT_EQ(con::cell(c, col, 12).attr, 0x07);
    }
}

TEST(Help, SlideInFirstStepIsTheTopRowsFirstCells) {
    con::Console c = con::make_console();
    con::puttext(c, 80, 3, 80, 22, HELP.data());
    for (int row = 3; row <= 22; ++row) {
        EXPECT_EQ(con::cell(c, 80, row).ch, 0xC4) << "row " << row;
        EXPECT_EQ(con::cell(c, 80, row).attr, 0x01) << "row " << row;
    }
}

TEST(Help, ShearedRowsDifferFromThePicture) {
    // Forty columns wide: screen row 4 starts with the second half of the
    // top line, not with the blue field of image row 2.
    con::Console c = con::make_console();
    con::puttext(c, 41, 3, 80, 22, HELP.data());
    EXPECT_EQ(con::cell(c, 41, 4).ch, 0xC4);
    EXPECT_EQ(HELP[80 + 40].ch, ' ');
}

TEST(Help, LastStepShowsThePictureExactly) {
    con::Console c = con::make_console();
    con::puttext(c, 1, 3, 80, 22, HELP.data());
    for (int i = 0; i < 80 * 20; ++i) {
        EXPECT_EQ(th::flat(c, 2 * 80 + i).ch, HELP[i].ch) << "cell " << i;
        EXPECT_EQ(th::flat(c, 2 * 80 + i).attr, HELP[i].attr) << "cell " << i;
    }
    for (int row : {1, 2, 23, 24, 25})
        for (int col = 1; col <= 80; ++col) {
            EXPECT_EQ(con::cell(c, col, row).ch, ' ');
            EXPECT_EQ(con::cell(c, col, row).attr, 0x07);
        }
}

}  // namespace
