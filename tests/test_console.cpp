#include <gtest/gtest.h>

#include <cstring>

#include "harness.h"

using namespace th;

TEST(Console, WindowRefusesBadRectanglesAndKeepsTheOld) {
    auto& c = fresh();
    ASSERT_TRUE(con::window(c, 10, 5, 20, 8));
    struct { int l, t, r, b; } bad[] = {{0, 1, 5, 5}, {1, 0, 5, 5}, {1, 1, 81, 5}, {1, 1, 5, 26},
                                        {6, 1, 5, 5}, {1, 6, 5, 5}};
    for (auto w : bad) EXPECT_FALSE(con::window(c, w.l, w.t, w.r, w.b));
    EXPECT_EQ(c.left, 10);
    EXPECT_EQ(c.bottom, 8);
    EXPECT_TRUE(con::window(c, 80, 25, 80, 25));  // one cell is a window
}

TEST(Console, GotoxyIsRelativeAndIgnoresOutside) {
    auto& c = fresh();
    con::window(c, 10, 5, 20, 8);
    con::gotoxy(c, 3, 2);
    EXPECT_EQ(c.x, 12);
    EXPECT_EQ(c.y, 6);
    con::gotoxy(c, 12, 1);  // past the right column
    con::gotoxy(c, 1, 5);   // past the bottom
    con::gotoxy(c, 0, 1);
    EXPECT_EQ(c.x, 12);
    EXPECT_EQ(c.y, 6);
}

TEST(Console, PutchWrapsInTheWindowAndScrollsIt) {
    auto& c = fresh();
    con::window(c, 10, 5, 12, 6);  // 3 x 2
    con::textattr(c, 0x1F);
    for (char ch : std::string("abcdefg")) con::putch(c, ch);
    // "abc" scrolled out, "def" on top, "g" below, and the rest blank in 0x1F.
    EXPECT_EQ(row(con::screen(c), 5, 10, 12), "def");
    EXPECT_EQ(row(con::screen(c), 6, 10, 12), "g  ");
    EXPECT_EQ(attr(con::screen(c), 12, 6), 0x1F);
    EXPECT_EQ(row(con::screen(c), 5, 9, 13).front(), ' ');
    EXPECT_EQ(attr(con::screen(c), 13, 5), 0x07);  // nothing outside the window changed
    EXPECT_EQ(wherex(c), 2);
    EXPECT_EQ(wherey(c), 2);
}

TEST(Console, ColoursSetTheirOwnBits) {
    auto& c = fresh();
    con::textattr(c, 0x8F);
    con::textbackground(c, 1);
    EXPECT_EQ(c.attr, 0x9F);
    con::textcolor(c, 5);
    EXPECT_EQ(c.attr, 0x95);
    con::textbackground(c, 9);  // only 0-7 fit
    EXPECT_EQ(c.attr, 0x95);
}

TEST(Console, ClrscrFillsOnlyTheWindow) {
    auto& c = fresh();
    con::window(c, 2, 2, 3, 3);
    con::textattr(c, 0x40);
    con::clrscr(c);
    EXPECT_EQ(attr(con::screen(c), 2, 2), 0x40);
    EXPECT_EQ(attr(con::screen(c), 3, 3), 0x40);
    EXPECT_EQ(attr(con::screen(c), 4, 3), 0x07);
    EXPECT_EQ(attr(con::screen(c), 1, 1), 0x07);
    EXPECT_EQ(c.x, 2);
    EXPECT_EQ(c.y, 2);
}

TEST(Console, InslineAndDellineMoveRowsBelowTheCursor) {
    auto& c = fresh();
    con::window(c, 1, 1, 3, 4);
    std::vector<con::Cell> rows(12);
    for (int i = 0; i < 12; ++i) rows[i] = con::Cell{uint8_t("abcd"[i / 3]), 0x07};
    con::puttext(c, 1, 1, 3, 4, rows.data());
    con::gotoxy(c, 2, 2);
    con::textattr(c, 0x70);
    con::insline(c);
    EXPECT_EQ(row(con::screen(c), 1, 1, 3), "aaa");
    EXPECT_EQ(row(con::screen(c), 2, 1, 3), "   ");
    EXPECT_EQ(attr(con::screen(c), 1, 2), 0x70);
    EXPECT_EQ(row(con::screen(c), 3, 1, 3), "bbb");
    EXPECT_EQ(row(con::screen(c), 4, 1, 3), "ccc");  // ddd lost
    EXPECT_EQ(ch(con::screen(c), 4, 4), ' ');
    con::delline(c);
    con::delline(c);
    EXPECT_EQ(row(con::screen(c), 2, 1, 3), "ccc");
    EXPECT_EQ(row(con::screen(c), 3, 1, 3), "   ");
    EXPECT_EQ(row(con::screen(c), 4, 1, 3), "   ");
    EXPECT_EQ(c.clock_us, 3u * con::scroll_cost_us);
}

TEST(Console, GettextAndPuttextShearWithTheRectangleWidth) {
    auto& c = fresh();
    std::vector<con::Cell> src(6);
    for (int i = 0; i < 6; ++i) src[i] = con::Cell{uint8_t('a' + i), uint8_t(0x10 + i)};
    con::window(c, 5, 5, 6, 6);
    con::puttext(c, 1, 1, 3, 2, src.data());  // rows of 3
    EXPECT_EQ(row(con::screen(c), 1, 1, 3), "abc");
    EXPECT_EQ(row(con::screen(c), 2, 1, 3), "def");
    con::puttext(c, 10, 1, 11, 3, src.data());  // rows of 2: the same cells shear
    EXPECT_EQ(row(con::screen(c), 1, 10, 11), "ab");
    EXPECT_EQ(row(con::screen(c), 3, 10, 11), "ef");
    EXPECT_EQ(attr(con::screen(c), 11, 3), 0x15);
    std::vector<con::Cell> back(6);
    con::gettext(c, 1, 1, 3, 2, back.data());
    EXPECT_EQ(back[5].ch, 'f');
    EXPECT_EQ(c.left, 5);  // window and cursor untouched
    EXPECT_EQ(c.x, 5);
}

TEST(Console, GetchSplitsExtendedKeysAndKeepsOrder) {
    auto& c = fresh();
    press(c, {'a', up, enter});
    EXPECT_EQ(con::getch(c), 'a');
    EXPECT_EQ(con::getch(c), 0);
    EXPECT_EQ(con::getch(c), 72);
    EXPECT_EQ(con::getch(c), 13);
    EXPECT_EQ(con::getch(c), 27);  // headless: a dry buffer answers Esc
}

TEST(Console, DelayAdvancesTheModelledClock) {
    auto& c = fresh();
    con::delay(c, 10);
    con::delay(c, 5);
    EXPECT_EQ(c.clock_us, 15000u);
}

TEST(Console, LineOperationsOnTheBottomRowOfTheWholeWidth) {
    auto& c = fresh();
    for (int y : {25, 1}) {
        con::window(c, 1, y, 80, 25);
        con::gotoxy(c, 1, 1);
        con::cell(c, 5, y) = {'z', 0x4E};
        con::cell(c, 5, 25) = {'z', 0x4E};
        con::textattr(c, 0x1F);
        con::insline(c);
        EXPECT_EQ(ch(con::screen(c), 5, y), ' ');
        EXPECT_EQ(attr(con::screen(c), 5, y), 0x1F);
        con::window(c, 1, 1, 80, 25);
        con::gotoxy(c, 1, 25);
        con::cell(c, 5, 25) = {'z', 0x4E};
        con::delline(c);
        EXPECT_EQ(ch(con::screen(c), 5, 25), ' ');
        EXPECT_EQ(attr(con::screen(c), 5, 25), 0x1F);
    }
}

// Whole-screen scrolls turn the ring of rows instead of moving them: every
// reader must still see the rows in screen order wherever the ring stands,
// and every writer must hit the row it names.
TEST(Console, ReadersAndWritersKeepScreenOrderAsTheRingTurns) {
    auto& c = fresh();
    static con::History h;  // megabytes: not on the stack
    c.history = &h;
    auto label = [](int n) {
        char b[8];
        std::snprintf(b, sizeof b, "row %02d", n);
        return std::string(b);
    };
    for (int n = 1; n <= 40; ++n) out(label(n) + (n < 40 ? "\n" : ""));  // 15 scrolls
    const con::Screen s = con::screen(c);
    for (int y = 1; y <= con::rows; ++y) ASSERT_EQ(row(s, y, 1, 6), label(y + 15)) << "row " << y;
    ASSERT_EQ(h.count, 15);
    for (int i = 0; i < h.count; ++i) EXPECT_EQ(std::string(1, char(con::row(h, i)[4].ch)) + char(con::row(h, i)[5].ch), label(i + 1).substr(4));
    EXPECT_EQ(c.y, 25);

    // gettext over the whole screen gives screen order; puttext puts it back so.
    con::Screen got;
    con::gettext(c, 1, 1, 80, 25, got.data());
    EXPECT_EQ(0, std::memcmp(got.data(), s.data(), sizeof s));
    std::vector<con::Cell> block(9, con::Cell{'#', 0x4E});
    con::puttext(c, 2, 9, 4, 11, block.data());  // rows that straddle the ring's seam
    for (int y = 9; y <= 11; ++y) EXPECT_EQ(row(con::screen(c), y, 1, 5), label(y + 15).substr(0, 1) + "###" + label(y + 15)[4]);

    // A whole-screen scroll down turns the ring back; a partial one moves rows.
    con::scroll(c, 1, 1, 80, 25, -1, 0x1F);
    EXPECT_EQ(row(con::screen(c), 1), std::string(80, ' '));
    EXPECT_EQ(attr(con::screen(c), 80, 1), 0x1F);
    EXPECT_EQ(row(con::screen(c), 2, 1, 6), label(16));
    EXPECT_EQ(row(con::screen(c), 25, 1, 6), label(39));
    con::window(c, 1, 5, 80, 20);
    con::gotoxy(c, 1, 3);  // screen row 7
    con::delline(c);
    EXPECT_EQ(row(con::screen(c), 7, 1, 6), label(22));
    EXPECT_EQ(row(con::screen(c), 19, 1, 6), label(34));
    EXPECT_EQ(row(con::screen(c), 20, 1, 6), "      ");
    EXPECT_EQ(row(con::screen(c), 21, 1, 6), label(35));

    // Setting a screen and clearing start the ring afresh.
    con::set_screen(c, s);
    EXPECT_EQ(0, std::memcmp(con::screen(c).data(), s.data(), sizeof s));
    con::window(c, 1, 1, 80, 25);
    con::clrscr(c);
    EXPECT_EQ(row(con::screen(c), 25), std::string(80, ' '));
}

// The 24-bit plane follows its cells through every console operation: a
// narrow scroll (the fade's) and insline move it, what the console library
// writes clears it, the ring's turns keep it with its row, and a whole
// screen put back leaves none.
TEST(Console, TwentyFourBitColoursFollowTheirCells) {
    auto& c = fresh();
    c.rgb = true;
    c.rgb_ring.fill(con::Rgb{});
    auto mark = [](int x, int y) { return con::Rgb{con::rgb_set | uint32_t(y << 8 | x), 0}; };
    auto at = [&](int x, int y) { return con::rgb_row(c, y)[x - 1]; };
    for (int y = 1; y <= con::rows; ++y)
        for (int x = 1; x <= con::cols; ++x) con::rgb_row(c, y)[x - 1] = mark(x, y);
    con::scroll(c, 5, 3, 6, 10, 1, 0x07);  // a narrow window up: its rows' colours move up
    EXPECT_EQ(at(5, 3), mark(5, 4));
    EXPECT_EQ(at(6, 9), mark(6, 10));
    EXPECT_EQ(at(5, 10), con::Rgb{}) << "the row that enters has none";
    EXPECT_EQ(at(7, 3), mark(7, 3)) << "outside the window nothing moves";
    con::window(c, 1, 12, 80, 20);
    con::gotoxy(c, 1, 2);
    con::insline(c);  // row 13 moves down to 14
    EXPECT_EQ(at(9, 14), mark(9, 13));
    EXPECT_EQ(at(9, 13), con::Rgb{});
    con::window(c, 1, 1, 80, 25);
    con::gotoxy(c, 40, 1);
    con::putch(c, 'x');
    EXPECT_EQ(at(40, 1), con::Rgb{}) << "a console write is in the 16 colours";
    EXPECT_EQ(at(41, 1), mark(41, 1));
    con::scroll(c, 1, 1, con::cols, con::rows, 1, 0x07);  // the ring turns
    EXPECT_EQ(at(41, 24), mark(41, 25));
    EXPECT_EQ(at(3, 25), con::Rgb{});
    static con::Screen s;
    con::gettext(c, 1, 1, 80, 25, s.data());
    con::puttext(c, 1, 1, 80, 25, s.data());
    EXPECT_FALSE(c.rgb);
}
