// The viewer's own logic run on the headless console with scripted keys.
#include <gtest/gtest.h>

#include <algorithm>

#include "dodir.h"
#include "harness.h"
#include "kyx-pakv.h"
#include "screens.h"
#include "tempdir.h"

using namespace th;
namespace fs = std::filesystem;

namespace {

const std::string prompt = "\x1b[255D\x1b[0;1m[P\x1b[0mAU\x1b[1;30mSE]\x1b[0m";

// The matching names in the order the directory gives them.
std::vector<std::string> dir_order(const fs::path& p) {
    std::vector<std::string> v;
    // The order is kept unsorted on purpose: the chooser lists names as the directory returns
    // them, so a sort here would make expect_list compare against the wrong rows.
    for (auto& e : fs::directory_iterator(p)) {
        std::string n = e.path().filename();
        // The length test comes first because n.size() - 4 would wrap for a shorter name. It also
        // leaves out a file called just ".KYX", and the match is case-sensitive.
        if (n.size() > 4 && n.substr(n.size() - 4) == ".KYX") v.push_back(n);
    }
    return v;
}

// The name must have at most 12 characters: for a longer one the unsigned count 12 - s.size()
// wraps to a huge value and building the string throws.
std::string pad12(const std::string& s) { return s + std::string(12 - s.size(), ' '); }

// Checks the list area: rows 1-11 show names top.. in white on black, the
// highlighted index in white on blue.
void expect_list(const con::Screen& s, const std::vector<std::string>& names, int top, int sel) {
    for (int r = 1; r <= 11; ++r) {
        // List row r is screen row 5 + r, so the list covers screen rows 6-16. With top 11, rows 1
        // and 11 show names[11] and names[21].
        int i = top + r - 1;
        std::string want = i < int(names.size()) ? pad12(names[i]) : std::string(12, ' ');
        EXPECT_EQ(row(s, 5 + r, 35, 46), want) << "list row " << r;
        // sel is an index into names, not a row. Passing -1 matches no row, so the whole list is
        // then expected in 0x0F.
        uint8_t a = i == sel ? 0x1F : 0x0F;
        for (int x = 35; x <= 46; ++x) EXPECT_EQ(attr(s, x, 5 + r), a) << "list row " << r << " col " << x;
    }
}

// Runs the program's frame to its exit screen; the exit code it would end with.
int run_main() { return kyx::main(); }

// Draws the background that the chooser puts its list on. Row 25 is not painted, which is why the
// comparison with IMAGEDATA stops at row 24.
void main_screen(con::Console& c) {
    con::puttext(c, 1, 1, 80, 24, IMAGEDATA.data());
    con::textattr(c, 0x07);
}

}  // namespace

TEST(Chooser, MovesAndPages) {
    struct Case {
        const char* name;
        int files;
        std::vector<uint16_t> keys;
        // Expected state after the keys, both counted from 0 in names: the name on the first list
        // row and the highlighted one.
        int top, sel;
    };
    // Parentheses matter here: they give n copies of k, where braces would give a vector of the
    // two values n and k.
    auto rep = [](int n, uint16_t k) { return std::vector<uint16_t>(n, k); };
    auto cat = [](std::vector<std::vector<uint16_t>> parts) {
        std::vector<uint16_t> v;
        for (auto& p : parts) v.insert(v.end(), p.begin(), p.end());
        return v;
    };
    // A page is 11 names and top stops where the last page is full. With 25 names, ten downs reach
    // 10; pgdn gives top 11 and sel 21; the next is held at top 14 and sel 24. Going back, four
    // ups reach 20, the first pgup moves just the highlight to 14, the next gives 3 and 3, and the
    // last stops at 0 and 0.
    const std::vector<Case> cases = {
        {"one name: up, down, pgup change nothing", 1, {up, down, pgup}, 0, 0},
        {"one name: pgdn keeps it", 1, {pgdn}, 0, 0},
        {"eight names: pgdn to the last row", 8, {pgdn}, 0, 7},
        {"eight names: pgdn then pgup back", 8, {pgdn, pgup}, 0, 0},
        {"eleven names: down on row 11 changes nothing", 11, rep(12, down), 0, 10},
        {"twelve names: down past row 11 scrolls", 12, rep(11, down), 1, 11},
        {"twelve names: up past row 1 scrolls back", 12, cat({rep(11, down), rep(11, up)}), 0, 0},
        {"25 names: pgdn from row 11", 25, cat({rep(10, down), {pgdn}}), 11, 21},
        {"25 names: pgdn twice", 25, cat({rep(10, down), {pgdn, pgdn}}), 14, 24},
        {"25 names: a third pgdn changes nothing", 25, cat({rep(10, down), {pgdn, pgdn, pgdn}}), 14, 24},
        {"25 names: pgup to row 1 without a rewrite", 25, cat({rep(10, down), {pgdn, pgdn}, rep(4, up), {pgup}}), 14, 14},
        {"25 names: pgup a page", 25, cat({rep(10, down), {pgdn, pgdn}, rep(4, up), {pgup, pgup}}), 3, 3},
        {"25 names: pgup to the start", 25, cat({rep(10, down), {pgdn, pgdn}, rep(4, up), {pgup, pgup, pgup}}), 0, 0},
        {"keys without meaning after a page jump", 25, cat({rep(10, down), {pgdn, 'x', home, end, left, right, 0x0F00}}), 11, 21},
        {"up at the first name changes nothing", 25, {up, up}, 0, 0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        TempDir d;
        // 101 is prime, so i * 37 % 101 differs for each i below 101. The numbers come out
        // scattered (0, 37, 74, 10, 47), so creation order is not numeric order.
        for (int i = 0; i < t.files; ++i) d.file("F" + std::to_string(i * 37 % 101) + ".KYX");
        auto names = dir_order(d.p);
        ASSERT_EQ(int(names.size()), t.files);
        auto& c = fresh();
        main_screen(c);
        // The whole script is queued before do_dir starts, since the call does not return until
        // the chooser has ended. No Esc is queued in the script.
        for (auto k : t.keys) con::push_key(c.keys, k);
        kyx::do_dir(d.p.c_str());
        const auto& s = con::headless::record().last;
        expect_list(s, names, t.top, t.sel);
        // Nothing outside the list area changed.
        for (int y = 1; y <= 24; ++y)
            for (int x = 1; x <= 80; ++x)
                if (!(y >= 6 && y <= 16 && x >= 35 && x <= 46)) {
                    // IMAGEDATA holds rows of 80 cells counted from 0, while x and y count from 1:
                    // column 80 of row 24 is index 1919.
                    const auto& want = IMAGEDATA[(y - 1) * 80 + (x - 1)];
                    // An assertion that ends the test at the first wrong cell, since a shifted
                    // screen could otherwise report up to 1788 of them.
                    ASSERT_TRUE(ch(s, x, y) == want.ch && attr(s, x, y) == want.attr) << x << "," << y;
                }
        EXPECT_EQ(c.left, 1);  // returns with the whole screen selected
        EXPECT_EQ(c.right, 80);
        EXPECT_EQ(c.bottom, 25);
    }
}

TEST(Chooser, ListsInDirectoryOrderAndEveryNameStaysReachable) {
    TempDir d;
    const int n = 300;  // far more than one page, more than the old table's 50
    for (int i = 0; i < n; ++i) d.file("N" + std::to_string(i) + ".KYX");
    auto names = dir_order(d.p);
    auto& c = fresh();
    main_screen(c);
    kyx::do_dir(d.p.c_str());
    expect_list(con::headless::record().last, names, 0, 0);

    fresh();
    main_screen(con::active());
    // 40 pages of 11 names would cover 440, well past the 300 here, so the surplus presses also
    // check that the end holds: top 289, highlight 299.
    for (int i = 0; i < 40; ++i) con::push_key(con::active().keys, pgdn);
    kyx::do_dir(d.p.c_str());
    expect_list(con::headless::record().last, names, n - 11, n - 1);
}

TEST(Chooser, NoMatchingFileLeavesTheListEmpty) {
    TempDir d;
    d.file("OTHER.TXT");
    auto& c = fresh();
    main_screen(c);
    // Enter is in the script too: with no name to open it must neither start a view nor add a wait
    // for its prompt.
    press(c, {down, up, pgdn, pgup, enter, 'a'});
    kyx::do_dir(d.p.c_str());
    expect_list(con::headless::record().last, {}, 0, -1);
    EXPECT_EQ(con::headless::record().waits, 1);  // only the Esc wait: every key did nothing
}

TEST(Chooser, ViewingAFileGivesBackTheListExactly) {
    TempDir d(true);
    // The body sets blue and bold, breaks the line and pauses at "%", so a view disturbs both the
    // screen and the colours before the list has to come back.
    for (int i = 0; i < 20; ++i) d.file("V" + std::to_string(i) + ".KYX", "\x1b[44;1mart\n%more");
    auto& c = fresh();
    main_screen(c);
    // Wait 0: the list; Enter; 1: the "%" prompt; 2: the closing prompt; then back.
    press(c, {down, down, pgdn, up});
    kyx::do_dir(".");
    // A copy, not a reference, because the second run records its own last screen, and the two are
    // compared afterwards.
    const con::Screen before = con::headless::record().last;

    fresh();
    main_screen(con::active());
    // The same four moves as in the first run, so both end on the same name. Enter then opens it,
    // the first 'k' answers the "%" prompt and the second the closing one.
    press(con::active(), {down, down, pgdn, up, enter, 'k', 'k'});
    kyx::do_dir(".");
    const auto& r = con::headless::record();
    EXPECT_EQ(0, memcmp(r.last.data(), before.data(), sizeof before));
}

TEST(Chooser, AnArrowAtTheLastPromptReachesTheChooserAsAPlainKey) {
    TempDir d(true);
    for (int i = 0; i < 12; ++i) d.file("A" + std::to_string(i) + ".KYX", "ab");
    auto names = dir_order(d.p);
    auto& c = fresh();
    main_screen(c);
    press(c, {enter, up});  // 0 answers the prompt; 72 then arrives as "H"
    kyx::do_dir(".");
    expect_list(con::headless::record().last, names, 0, 0);
}

TEST(ArtDisplay, Fixtures) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<uint16_t> keys;
        // Second argument of printfile: 1 asks for the closing prompt, 0 leaves it out. A "%" in
        // the body pauses either way.
        int wait;
        int prompts_waited;                            // key waits for prompts
        std::vector<std::pair<int, std::string>> rows;  // row, text from column 1
    };
    // An arrow counts as two keys, a 0 and then its scan code. "1%2%3%4" has three pauses and a
    // closing prompt, so one arrow answers two of the four and two are waited for. In the last
    // case the prompt covers 0-6 and returns to column 1, so X replaces its "[" and 789 survives.
    const std::vector<Case> cases = {
        {"empty file: the prompt at the top-left", "", {}, 1, 1, {{1, "[PAUSE] "}, {2, "        "}}},
        {"wait 0: no closing prompt", "abc", {}, 0, 0, {{1, "abc     "}}},
        {"a trailing % gives two prompts", "ab%", {}, 1, 2, {{1, "[PAUSE]"}}},
        {"CR LF is one break; a lone CR vanishes", "a\r\nb\rc", {}, 0, 0, {{1, "a "}, {2, "bc "}}},
        {"nothing after Ctrl-Z", "ab\x1a%cd\ne", {}, 1, 1, {{1, "[PAUSE]"}, {2, "   "}}},
        {"keys typed ahead answer the prompts", "1%2%3", {'x', 'y'}, 1, 1, {{1, "[PAUSE]"}}},
        {"an arrow answers two prompts", "1%2%3%4", {up}, 1, 2, {{1, "[PAUSE]"}}},
        {"prompt overwrites the line start; text goes on after it", "0123456789%X", {}, 0, 1,
         {{1, "XPAUSE]789"}}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        TempDir d;
        d.file("T.KYX", t.body);
        auto& c = fresh(0x0F);
        for (auto k : t.keys) con::push_key(c.keys, k);
        kyx::printfile(d.path("T.KYX").c_str(), t.wait);
        EXPECT_EQ(con::headless::record().waits, t.prompts_waited);
        // Nothing may be left over, neither a whole key nor the second half of an arrow, or it
        // would answer something after the view.
        EXPECT_EQ(c.keys.count, 0);
        EXPECT_EQ(c.pending_scan, -1);
        for (auto& [y, text] : t.rows) EXPECT_EQ(row(c.cells, y, 1, int(text.size())), text) << "row " << y;
    }
}

TEST(ArtDisplay, PromptLooksRightAndLeavesTheCursorAtColumnOne) {
    TempDir d;
    d.file("T.KYX", "\x1b[5;1H\x1b[44mabc");
    auto& c = fresh(0x0F);
    kyx::printfile(d.path("T.KYX").c_str(), 1);
    const auto& r = con::headless::record();
    ASSERT_EQ(r.waits, 1);
    EXPECT_EQ(row(r.snaps[0], 5, 1, 8), "[PAUSE] ");
    // By letters: "[P" in 0x0F, "AU" in 0x07, "SE]" in 0x08. The blue background the file set
    // before "abc" must not show in the prompt.
    const uint8_t want[] = {0x0F, 0x0F, 0x07, 0x07, 0x08, 0x08, 0x08};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(attr(r.snaps[0], 1 + i, 5), want[i]) << i;
    // While waiting, the cursor stands just after the seven characters; it goes back to column 1
    // once the key is taken.
    EXPECT_EQ(r.cursor_x[0], 8);
    EXPECT_EQ(c.x, 1);  // the 33 backspaces
    EXPECT_EQ(c.y, 5);
    EXPECT_EQ(c.cursortype, 0);
    EXPECT_EQ(row(c.cells, 1, 1, 3), "   ");  // cleared first
    EXPECT_EQ(attr(c.cells, 80, 25), 0x0F);
}

TEST(ArtDisplay, UnreadableFileShowsAsEmpty) {
    fresh(0x0F).cells[0] = {'Z', 0x4E};
    // The path cannot be opened, and the result is that of a file of zero bytes: one closing
    // prompt at the top-left.
    kyx::printfile("/nonexistent-kyx/GONE.KYX", 1);
    EXPECT_EQ(con::headless::record().waits, 1);
    EXPECT_EQ(row(con::headless::record().snaps[0], 1, 1, 8), "[PAUSE] ");
}

TEST(Fade, BlanksEveryCellColumnByColumn) {
    auto& c = fresh(0x0F);
    // Cells one above the other get different letters, since 80 % 26 is 2, so a column that moved
    // by one row can be told from one that did not.
    for (int i = 0; i < con::cells_n; ++i) c.cells[i] = {uint8_t('A' + i % 26), uint8_t(i % 256)};
    const con::Screen start = c.cells;
    con::window(c, 1, 1, 80, 25);
    kyx::fade();
    for (int i = 0; i < con::cells_n; ++i) {
        EXPECT_EQ(c.cells[i].ch, ' ');
        EXPECT_EQ(c.cells[i].attr, 0x0F);
    }
    // Each scroll moves a column by one row, so 25 passes are needed to empty 25 rows.
    EXPECT_EQ(c.clock_us, 2000u * con::scroll_cost_us);  // 25 passes x 80 one-column scrolls
    EXPECT_EQ(c.right, 80);
    EXPECT_EQ(c.top, 1);

    // One pass: odd columns move down, even columns up.
    c.cells = start;
    // fade() runs through to a blank screen, so a single pass is repeated here by hand. insline
    // pushes an odd column down from row 1, and delline pulls an even one up.
    for (int x = 1; x <= 79; x += 2) {
        con::window(c, x, 1, x, 25);
        con::insline(c);
        con::window(c, x + 1, 1, x + 1, 25);
        con::delline(c);
    }
    EXPECT_EQ(c.cells[con::at(1, 1)].ch, ' ');
    EXPECT_EQ(c.cells[con::at(1, 2)].ch, start[con::at(1, 1)].ch);
    EXPECT_EQ(c.cells[con::at(2, 1)].ch, start[con::at(2, 2)].ch);
    EXPECT_EQ(c.cells[con::at(2, 25)].ch, ' ');
}

TEST(Intro, EndsWithTitleShadowHelpAndPrompt) {
    fresh();
    kyx::intro();
    const auto& r = con::headless::record();
    ASSERT_EQ(r.waits, 1);
    const auto& s = r.snaps[0];
    // 43 characters, which fill columns 15-57; with 14 blanks before and 23 after they make up the
    // 80 columns checked below.
    const std::string title = "KyX ANSi Viewing Utility - Moonreef KyX '93";
    EXPECT_EQ(row(s, 1, 15, 57), title);
    EXPECT_EQ(row(s, 2, 15, 57), title);
    for (int x = 15; x <= 57; ++x) {
        EXPECT_EQ(attr(s, x, 1), 0x0D);
        EXPECT_EQ(attr(s, x, 2), 0x08);
    }
    EXPECT_EQ(row(s, 1, 1, 14), std::string(14, ' '));
    EXPECT_EQ(row(s, 1, 58, 80), std::string(23, ' '));
    for (int y = 3; y <= 22; ++y)
        for (int x = 1; x <= 80; ++x) {
            const auto& want = HELP[(y - 3) * 80 + (x - 1)];
            ASSERT_TRUE(ch(s, x, y) == want.ch && attr(s, x, y) == want.attr) << x << "," << y;
        }
    EXPECT_EQ(row(s, 23), std::string(80, ' '));
    EXPECT_EQ(row(s, 24, 1, 8), "[PAUSE] ");
    EXPECT_EQ(row(s, 25), std::string(80, ' '));
    // 43 letters fall in 11 steps of 5 ms and rise in 11 of 2; the page slides in 80 of 10.
    EXPECT_EQ(r.slept_ms, 43u * (11 * 5 + 11 * 2) + 80 * 10);
    EXPECT_EQ(r.sleeps, 43 * (11 + 22) + 80);
}

TEST(Frame, MainEndsOnTheCreditLine) {
    for (bool with_files : {false, true}) {
        SCOPED_TRACE(with_files ? "with files" : "empty directory");
        TempDir d(true);
        if (with_files)
            for (int i = 0; i < 3; ++i) d.file("M" + std::to_string(i) + ".KYX", "x");
        auto& c = fresh();
        // One script serves both directories. The space answers the intro's prompt; with files,
        // Enter opens one and 'k' answers its closing prompt, while in the empty directory down,
        // Enter and 'k' do nothing. Esc then leaves the chooser.
        press(c, {' ', down, enter, 'k', esc});
        EXPECT_EQ(run_main(), 0);
        const std::string credit = "Coded By Moonreef  KyX '93";
        // One column more than the text is read, to show that nothing follows the credit.
        EXPECT_EQ(row(c.cells, 1, 1, int(credit.size()) + 1), credit + " ");
        // Colour runs as the exit sequence sets them.
        const std::vector<std::pair<int, uint8_t>> runs = {{3, 0x08}, {7, 0x07}, {3, 0x0F}, {3, 0x0B},
                                                           {4, 0x03}, {3, 0x09}, {3, 0x01}};
        int x = 1;
        for (auto [n, a] : runs)
            for (int i = 0; i < n; ++i, ++x) EXPECT_EQ(attr(c.cells, x, 1), a) << "column " << x;
        for (int y = 2; y <= 25; ++y) EXPECT_EQ(row(c.cells, y), std::string(80, ' '));
        // The program must hand back a usable screen: cursor type 2 instead of the 0 a view
        // leaves, the plain attribute 0x07, and the cursor just after the credit, at column 27.
        EXPECT_EQ(c.cursortype, 2);
        EXPECT_EQ(c.attr, 0x07);
        EXPECT_EQ(c.y, 1);
        EXPECT_EQ(c.x, int(credit.size()) + 1);
    }
}
