#include <gtest/gtest.h>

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
    EXPECT_EQ(row(c.cells, 5, 10, 12), "def");
    EXPECT_EQ(row(c.cells, 6, 10, 12), "g  ");
    EXPECT_EQ(attr(c.cells, 12, 6), 0x1F);
    EXPECT_EQ(row(c.cells, 5, 9, 13).front(), ' ');
    EXPECT_EQ(attr(c.cells, 13, 5), 0x07);  // nothing outside the window changed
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
    EXPECT_EQ(attr(c.cells, 2, 2), 0x40);
    EXPECT_EQ(attr(c.cells, 3, 3), 0x40);
    EXPECT_EQ(attr(c.cells, 4, 3), 0x07);
    EXPECT_EQ(attr(c.cells, 1, 1), 0x07);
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
    EXPECT_EQ(row(c.cells, 1, 1, 3), "aaa");
    EXPECT_EQ(row(c.cells, 2, 1, 3), "   ");
    EXPECT_EQ(attr(c.cells, 1, 2), 0x70);
    EXPECT_EQ(row(c.cells, 3, 1, 3), "bbb");
    EXPECT_EQ(row(c.cells, 4, 1, 3), "ccc");  // ddd lost
    EXPECT_EQ(ch(c.cells, 4, 4), ' ');
    con::delline(c);
    con::delline(c);
    EXPECT_EQ(row(c.cells, 2, 1, 3), "ccc");
    EXPECT_EQ(row(c.cells, 3, 1, 3), "   ");
    EXPECT_EQ(row(c.cells, 4, 1, 3), "   ");
    EXPECT_EQ(c.clock_us, 3u * con::scroll_cost_us);
}

TEST(Console, GettextAndPuttextShearWithTheRectangleWidth) {
    auto& c = fresh();
    std::vector<con::Cell> src(6);
    for (int i = 0; i < 6; ++i) src[i] = con::Cell{uint8_t('a' + i), uint8_t(0x10 + i)};
    con::window(c, 5, 5, 6, 6);
    con::puttext(c, 1, 1, 3, 2, src.data());  // rows of 3
    EXPECT_EQ(row(c.cells, 1, 1, 3), "abc");
    EXPECT_EQ(row(c.cells, 2, 1, 3), "def");
    con::puttext(c, 10, 1, 11, 3, src.data());  // rows of 2: the same cells shear
    EXPECT_EQ(row(c.cells, 1, 10, 11), "ab");
    EXPECT_EQ(row(c.cells, 3, 10, 11), "ef");
    EXPECT_EQ(attr(c.cells, 11, 3), 0x15);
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
        c.cells[con::at(5, y)] = {'z', 0x4E};
        c.cells[con::at(5, 25)] = {'z', 0x4E};
        con::textattr(c, 0x1F);
        con::insline(c);
        EXPECT_EQ(ch(c.cells, 5, y), ' ');
        EXPECT_EQ(attr(c.cells, 5, y), 0x1F);
        con::window(c, 1, 1, 80, 25);
        con::gotoxy(c, 1, 25);
        c.cells[con::at(5, 25)] = {'z', 0x4E};
        con::delline(c);
        EXPECT_EQ(ch(c.cells, 5, 25), ' ');
        EXPECT_EQ(attr(c.cells, 5, 25), 0x1F);
    }
}
