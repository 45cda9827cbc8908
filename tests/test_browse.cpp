// Browsing a pack as one does in a modern viewer, on the headless console:
// a FILE alone, the search, the keys' help, Esc a level at a time, the
// mouse's key words, and where a tall picture's view is.
#include <gtest/gtest.h>

#include <cstring>

#include "chooser.h"
#include "choosing.h"
#include "entries.h"
#include "harness.h"
#include "keys.h"
#include "kyx-pakv.h"
#include "listview.h"
#include "options.h"
#include "packs.h"
#include "picture.h"
#include "scrollback.h"
#include "tempdir.h"

using namespace th;
namespace fs = std::filesystem;

namespace {

// Where the prompt's "rows A-B of N" is drawn: the right end of a row.
std::string right_end(const con::Screen& s, int y, int n) { return row(s, y, con::cols - n + 1, con::cols); }

std::string tall_picture(int lines) {
    std::string t;
    for (int i = 1; i <= lines; ++i) t += "line " + std::to_string(i) + "\r\n";
    return t;
}

}  // namespace

TEST(Browse, AFileAloneIsShownAtOnceThenItsFolderWithItHighlighted) {
    TempDir d;
    for (const char* n : {"AAA.ANS", "BBB.ANS", "CCC.ANS", "DDD.ANS", "EEE.ANS", "FFF.ANS", "GGG.ANS"})
        d.file(n, std::string("art of ") + n + "\r\n");
    d.file("notes.dat", "not art by its name, but named\r\n");
    d.file("other.dat", "not art, not named");
    struct Case {
        std::string path;
        std::string shown, bar, pos;
    };
    const std::vector<Case> cases = {
        {d.path("FFF.ANS"), "art of FFF.ANS", "FFF.ANS", "6/7"},
        {d.path("notes.dat"), "not art by its name", "notes.dat", "8/8"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.path);
        Paths p({t.path});
        ASSERT_TRUE(p.ok) << p.why;
        EXPECT_TRUE(kyx::file_alone()) << "no intro before it";
        kyx::options().instant = true;
        choose({});
        const auto& r = con::headless::record();
        ASSERT_GE(r.waits, 2);
        EXPECT_EQ(row(r.snaps[0], 1, 1, int(t.shown.size())), t.shown) << "the file first";
        EXPECT_EQ(row(r.snaps[0], 2, 1, 7), "[PAUSE]");
        // Esc at its prompt: the list of its folder, the bar on it.
        EXPECT_EQ(barred(r.snaps[1]), t.bar);
        EXPECT_EQ(status(r.snaps[1]).substr(status(r.snaps[1]).size() - t.pos.size()), t.pos);
        EXPECT_EQ(listed(r.snaps[1]).at(0), "AAA.ANS");
    }
    // Two PATHs, one a file: the list of both, nothing shown first.
    Paths two({d.path("FFF.ANS"), d.path("AAA.ANS")});
    EXPECT_FALSE(kyx::file_alone());
    EXPECT_EQ(listed(choose({})), (std::vector<std::string>{"AAA.ANS", "FFF.ANS"}));
}

TEST(Browse, SearchFindsNamesHoldingTheTextAndNAndNGoOn) {
    TempDir d;
    for (int i = 1; i <= 10; ++i) {
        char n[64];
        std::snprintf(n, sizeof n, "ANSI_Star_Wars_goo-episode_%02d.ans", i);
        d.file(n);
    }
    for (const char* n : {"ACID.ANS", "ALPHA.ANS", "NOTE.ANS", "star.asc", "ZED.ANS"}) d.file(n);
    Paths p({d.p.string()});
    ASSERT_TRUE(p.ok) << p.why;
    // Sorted: ACID ALPHA ANSI_..._01 .. _10 NOTE star.asc ZED (15).
    // The whole name under the bar, by its place on row 25.
    auto bar_name = [](const std::vector<uint16_t>& ks) {
        std::string st = status(choose(ks));
        return std::string(kyx::entries::at(std::stoi(st.substr(st.rfind(' ') + 1)) - 1).name);
    };
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;
        std::string bar;
    };
    const std::vector<Case> cases = {
        {"as it is typed", {'/', 'e', 'p', 'i', 's', 'o', 'd', 'e', '_', '0', '7', keys::enter},
         "ANSI_Star_Wars_goo-episode_07.ans"},
        {"without regard to case", {'/', 'S', 'T', 'A', 'R', '.', keys::enter}, "star.asc"},
        {"the next one after the bar", {keys::down, keys::down, keys::down, '/', 's', 't', 'a', 'r', keys::enter},
         "ANSI_Star_Wars_goo-episode_03.ans"},
        {"Esc puts the bar back", {keys::down, '/', 's', 't', keys::esc}, "ALPHA.ANS"},
        {"Backspace takes a letter back", {'/', 'z', 'e', 8, 8, 's', 't', 'a', 'r', '.', keys::enter}, "star.asc"},
        {"n the next", {'/', 'w', 'a', 'r', 's', keys::enter, 'n', 'n'}, "ANSI_Star_Wars_goo-episode_03.ans"},
        {"N the last, round the end", {'/', 'w', 'a', 'r', 's', keys::enter, 'N', 'N'},
         "ANSI_Star_Wars_goo-episode_09.ans"},
        {"nothing holds it: the bar stays", {keys::down, '/', 'x', 'y', keys::enter, 'n'}, "ALPHA.ANS"},
        {"n before any search is a letter", {'n'}, "NOTE.ANS"},
        {"a letter still jumps", {'z'}, "ZED.ANS"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(bar_name(t.keys), t.bar);
    }
    // While it is typed, row 25 shows it, and says so when nothing holds it.
    std::string st = status(choose({'/', 'd', 'E', '_', '1'}));
    EXPECT_EQ(st.substr(0, 6), "/dE_1 ") << st;
    EXPECT_EQ(barred(choose({'/', 'd', 'E', '_', '1'})), "~sode_10.ans");
    st = status(choose({'/', 'q', 'q'}));
    EXPECT_NE(st.find("/qq  no name holds it"), std::string::npos) << st;
}

TEST(Browse, CutNamesShowWhatTellsNeighboursApart) {
    TempDir d;
    for (int i = 1; i <= 10; ++i) {
        char n[64];
        std::snprintf(n, sizeof n, "ANSI_Star_Wars_goo-episode_%02d.ans", i);
        d.file(n);
    }
    d.file("ANSI_Star_Wars_goo-episode_11_the_long_one.ans");
    d.file("Unrelated long name.ans");
    Paths p({d.p.string()});
    ASSERT_TRUE(p.ok) << p.why;
    std::vector<std::string> l = listed(choose({}));
    const std::vector<std::string> want = {"~sode_01.ans", "~sode_02.ans", "~sode_03.ans", "~sode_04.ans",
                                           "~sode_05.ans", "~sode_06.ans", "~sode_07.ans", "~sode_08.ans",
                                           "~sode_09.ans", "~sode_10.ans", "~1_the_~.ans"};
    EXPECT_EQ(l, want);
    EXPECT_EQ(listed(choose({keys::end})).back(), "Unrelat~.ans") << "alone: cut in the middle as before";
}

TEST(Browse, KeysHelpOverTheListAndThePromptAnyKeyCloses) {
    TempDir d;
    d.file("ONE.ANS", "one\r\n");
    fs::create_directory(d.p / "SUB");
    d.file("SUB/IN.ANS", "in");
    Paths p({d.p.string()});
    ASSERT_TRUE(p.ok) << p.why;
    kyx::options().instant = true;
    const con::Screen list = choose({});
    for (uint16_t k : {uint16_t('?'), keys::f(1)}) {
        choose({k});
        const auto& r = con::headless::record();
        ASSERT_GE(r.waits, 2);
        bool titled = false;
        for (int y = 1; y <= 25; ++y) titled = titled || row(r.snaps[0], y).find("Keys of the list") != std::string::npos;
        EXPECT_TRUE(titled);
        EXPECT_EQ(std::memcmp(r.snaps[1].data(), list.data(), sizeof list), 0) << "closed by a key: the list exactly";
    }
    // At a prompt: the prompt's keys; the key that closes them does not go on.
    auto titled = [](const con::Screen& s, const std::string& title) {
        for (int y = 1; y <= 25; ++y)
            if (row(s, y).find(title) != std::string::npos) return true;
        return false;
    };
    choose({keys::down, keys::enter, keys::f(1)});
    EXPECT_TRUE(titled(con::headless::record().snaps[0], "Keys at the prompt"));
    choose({keys::down, keys::enter, '?', 'x'});
    const auto& r = con::headless::record();
    ASSERT_GE(r.waits, 2);
    EXPECT_FALSE(titled(r.snaps[0], "Keys at the prompt")) << "x closed them";
    EXPECT_EQ(row(r.snaps[0], 1, 1, 3), "one") << "the prompt waits on";
    EXPECT_EQ(row(r.snaps[0], 2, 1, 7), "[PAUSE]");
}

TEST(Browse, EscGoesUpALevelAndQLeavesFromAnywhere) {
    TempDir d;
    fs::create_directory(d.p / "A");
    fs::create_directory(d.p / "A" / "B");
    d.file("A/B/X.ANS");
    d.file("Z.ANS");
    Paths p({d.p.string()});
    ASSERT_TRUE(p.ok) << p.why;
    // Down two levels, then the typed keys run out: each Esc a level up, then out.
    choose({keys::enter, keys::enter});
    const auto& r = con::headless::record();
    ASSERT_EQ(r.waits, 3);
    EXPECT_EQ(barred(r.snaps[0]), "X.ANS");
    EXPECT_EQ(barred(r.snaps[1]), "B/");
    EXPECT_EQ(barred(r.snaps[2]), "A/");
    choose({keys::enter, keys::enter, 'q'});
    EXPECT_EQ(con::headless::record().waits, 0) << "q leaves at once, from any level";
}

TEST(Browse, MouseKeyWordsSelectOpenAndScroll) {
    TempDir d;
    for (int i = 0; i < 20; ++i) d.file("F" + std::to_string(10 + i) + ".ANS", "file " + std::to_string(10 + i) + "\r\n");
    Paths p({d.p.string()});
    ASSERT_TRUE(p.ok) << p.why;
    kyx::options().instant = true;
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;
        std::string bar;
    };
    const std::vector<Case> cases = {
        {"a click on the list's third row", {keys::click(8)}, "F12.ANS"},
        {"a click below the list: nothing", {keys::click(20)}, "F10.ANS"},
        {"a click above it: nothing", {keys::click(3)}, "F10.ANS"},
        {"the wheel down, three at a time", {keys::wheel_down, keys::wheel_down}, "F16.ANS"},
        {"and up, stopping at the top", {keys::wheel_down, keys::wheel_up, keys::wheel_up}, "F10.ANS"},
        {"past the page: it follows", {keys::wheel_down, keys::wheel_down, keys::wheel_down, keys::wheel_down,
                                       keys::click(6)}, "F19.ANS"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(barred(choose(t.keys)), t.bar);
    }
    // A double click opens what it lands on.
    choose({keys::click(9), keys::double_click(9)});
    EXPECT_EQ(row(con::headless::record().snaps[0], 1, 1, 7), "file 13");
    static_assert(keys::wheel_up == display::mouse::wheel_up << 8 && keys::wheel_down == display::mouse::wheel_down << 8);
    static_assert(keys::click(7) == (display::mouse::click + 7) << 8);
    static_assert(keys::double_click(7) == (display::mouse::double_click + 7) << 8);
}

// The prompt of a picture taller than the screen says which of its rows are
// in view, and the look-back's pages are the picture's rows as the DOS
// console made them, with the same line on row 25.
TEST(Browse, APromptSaysWhereTheViewIsAndTheLookBackIsThePicture) {
    TempDir d;
    d.file("TALL.ANS", tall_picture(60));
    d.file("SHORT.ANS", tall_picture(5));
    Paths p({d.p.string()});
    ASSERT_TRUE(p.ok) << p.why;
    kyx::options().instant = true;
    const std::string at_end = " rows 37-61 of 61 ";
    choose({keys::down, keys::enter, keys::home, keys::pgdn, keys::wheel_down, keys::end});
    const auto& r = con::headless::record();
    ASSERT_GE(r.waits, 1);
    EXPECT_EQ(right_end(r.snaps[0], 25, int(at_end.size())), at_end);
    EXPECT_EQ(attr(r.snaps[0], 80, 25), 0x70);

    // The picture as the console makes it, without the chooser; the list
    // leaves its white in the console's attribute, which clears the screen.
    auto& c = fresh(0x0F);
    con::clrscr(c);
    static con::History h;
    con::clear(h);
    c.history = &h;
    out(tall_picture(60));
    const render::Picture pic = render::picture(c, true);
    ASSERT_EQ(h.count, 36);
    std::vector<con::Row> model(size_t(pic.rows));  // kept: the runs below reuse the console
    for (int i = 0; i < pic.rows; ++i) std::memcpy(model[size_t(i)].data(), render::row(pic, i), sizeof(con::Row));
    struct Step {
        std::vector<uint16_t> keys;
        int top;  // the picture's row at the top of the view, 0-based
    };
    for (const Step& s : std::vector<Step>{{{keys::home}, 0},
                                           {{keys::home, keys::pgdn}, 24},
                                           {{keys::home, keys::pgdn, keys::wheel_down}, 27},
                                           {{keys::home, keys::down, keys::down}, 2},
                                           {{keys::end, keys::up}, 35}}) {
        std::vector<uint16_t> ks = {keys::down, keys::enter};
        ks.insert(ks.end(), s.keys.begin(), s.keys.end());
        choose(ks);
        const con::Screen& v = con::headless::record().snaps[0];
        SCOPED_TRACE(s.top);
        for (int y = 1; y <= 24; ++y)
            for (int x = 1; x <= 80; ++x) {
                const con::Cell a = v[size_t(con::at(x, y))], b = model.at(size_t(s.top + y - 1))[size_t(x - 1)];
                ASSERT_EQ(a.ch, b.ch) << x << "," << y;
                ASSERT_EQ(a.attr, b.attr) << x << "," << y;
            }
        const std::string want = " rows " + std::to_string(s.top + 1) + "-" + std::to_string(s.top + 25) + " of 61 ";
        EXPECT_EQ(right_end(v, 25, int(want.size())), want);
    }
    // A host of 40 rows shows 15 of them above the screen, one of 24 the
    // screen's last 24 rows: the same page, as many rows of it in sight.
    struct Tall {
        int view;
        std::vector<uint16_t> keys;
        int first;  // the page's row first in sight
    };
    for (const Tall& s : std::vector<Tall>{{40, {}, 21},
                                           {40, {keys::home}, 0},
                                           {40, {keys::home, keys::pgdn}, 21},
                                           {40, {keys::home, keys::wheel_down}, 3},
                                           {24, {}, 37},
                                           {24, {keys::home}, 0},
                                           {24, {keys::home, keys::down}, 1}}) {
        std::vector<uint16_t> ks = {keys::down, keys::enter};
        ks.insert(ks.end(), s.keys.begin(), s.keys.end());
        auto& c = fresh();
        con::puttext(c, 1, 1, 80, 24, IMAGEDATA.data());
        for (auto k : ks) con::push_key(c.keys, k);
        c.view_rows = s.view;
        kyx::choose();
        const auto& rec = con::headless::record();
        SCOPED_TRACE(std::to_string(s.view) + " rows from " + std::to_string(s.first));
        const con::Above& above = rec.above[0];
        const con::Screen& v = rec.snaps[0];
        const int lift = s.view > 25 ? s.view - 25 : 0;
        ASSERT_EQ(above.n, lift);
        for (int i = 0; i < s.view && s.first + i < int(model.size()); ++i) {  // the prompt's own row aside
            const int y = i - lift + 1 + (25 - std::min(s.view, 25));  // the screen's row, 0 and below above it
            const con::Cell* got = y < 1 ? con::row(above, i) : &v[size_t(con::at(1, y))];
            for (int x = 0; x < 80 && !(y == 25 && x >= 50); ++x)
                ASSERT_EQ(got[x].ch, model.at(size_t(s.first + i))[size_t(x)].ch) << x << "," << i;
        }
        const std::string want =
            " rows " + std::to_string(s.first + 1) + "-" + std::to_string(s.first + s.view) + " of 61 ";
        EXPECT_EQ(right_end(v, 25, int(want.size())), want);
        // After the prompt nothing is left above.
        EXPECT_EQ(rec.above[size_t(std::min(rec.waits, con::headless::max_snaps) - 1)].n, 0);
    }
    // No taller than the screen: nothing said.
    choose({keys::enter});
    EXPECT_EQ(row(con::headless::record().snaps[0], 6), "[PAUSE]" + std::string(73, ' '));
}

TEST(Browse, TheDecoderGivesTheLeftButtonAndTheWheel) {
    struct Case {
        const char* what;
        std::string bytes;
        uint64_t at;  // ms of the last byte
        keys::Mouse what_;
        int x, y;
    };
    keys::Decoder d;
    auto feed = [&](const std::string& b, uint64_t t) {
        keys::Pointer m;
        int n = 0;
        for (char ch : b) {
            keys::Keys k = keys::feed(d, uint8_t(ch), t);
            n += k.n;
            if (k.mouse.what != keys::Mouse::none) m = k.mouse;
        }
        EXPECT_EQ(n, 0) << "no key of its own";
        return m;
    };
    const std::vector<Case> cases = {
        {"a press", "\x1b[<0;10;5M", 1000, keys::Mouse::press, 10, 5},
        {"its release: nothing", "\x1b[<0;10;5m", 1050, keys::Mouse::none, 0, 0},
        {"again at once: double", "\x1b[<0;10;5M", 1100, keys::Mouse::double_press, 10, 5},
        {"a third: a press again", "\x1b[<0;10;5M", 1200, keys::Mouse::press, 10, 5},
        {"later: a press", "\x1b[<0;10;5M", 2000, keys::Mouse::press, 10, 5},
        {"soon but elsewhere: a press", "\x1b[<0;11;5M", 2100, keys::Mouse::press, 11, 5},
        {"with Ctrl held: still the left", "\x1b[<16;200;60M", 5000, keys::Mouse::press, 200, 60},
        {"the wheel up", "\x1b[<64;3;4M", 6000, keys::Mouse::wheel_up, 3, 4},
        {"the wheel down", "\x1b[<65;3;4M", 6000, keys::Mouse::wheel_down, 3, 4},
        {"the right button: nothing", "\x1b[<2;3;4M", 7000, keys::Mouse::none, 0, 0},
        {"motion: nothing", "\x1b[<32;3;4M", 8000, keys::Mouse::none, 0, 0},
        {"too few numbers: nothing", "\x1b[<0;3M", 9000, keys::Mouse::none, 0, 0},
        {"no row: nothing", "\x1b[<0;3;0M", 9500, keys::Mouse::none, 0, 0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        keys::Pointer m = feed(t.bytes, t.at);
        EXPECT_EQ(int(m.what), int(t.what_));
        if (t.what_ != keys::Mouse::none) {
            EXPECT_EQ(m.x, t.x);
            EXPECT_EQ(m.y, t.y);
        }
    }
    // The decoder goes on with keys as before.
    keys::Keys k = keys::feed(d, 'a', 10000);
    ASSERT_EQ(k.n, 1);
    EXPECT_EQ(k.k[0], 'a');
}

// Row 25 of a solid archive is read by one sweep through it between keys,
// not by a read of each member from the archive's start: every entry's
// SAUCE and kind are there once the keys run out, the same as a folder's
// and a zip's, which are read where the bar lands.
TEST(Browse, ASweepBetweenKeysReadsRowTwentyFiveOfAnArchive) {
    TempDir d;
    std::vector<Member> ms;
    std::string xbin = std::string("XBIN\x1a", 5) + std::string("\xa0\x00\x02\x00\x10\x00", 6) +
                       std::string(160 * 2 * 2, '\x07');
    ms.push_back({"notes/", "", true});
    ms.push_back({"notes/READ.ME", "not listed"});
    ms.push_back({"ONE.ANS", "one\r\n" + sauce("First", "Ann", "Grp", "19950101", 80, 0)});
    ms.push_back({"IGNORED.EXE", std::string(300000, 'x')});  // not art: read through, not listed
    ms.push_back({"TWO.ANS", "two\r\n" + sauce("Second", "Bob", "", "", 80, 0)});
    ms.push_back({"WIDE.XB", xbin});
    ms.push_back({"ZZ.ANS", "plain\r\n"});
    write_archive(d.path("solid.7z"), ms, "7zip");
    write_archive(d.path("plain.zip"), ms, "zip");
    for (const char* pack : {"solid.7z", "plain.zip"}) {
        SCOPED_TRACE(pack);
        Paths p({d.path(pack)});
        ASSERT_TRUE(p.ok) << p.why;
        // The keys leave the bar on TWO.ANS; once they run out, the rest is read.
        con::Screen s = choose({keys::down, keys::down});
        EXPECT_EQ(barred(s), "TWO.ANS");
        std::string st = status(s);
        EXPECT_EQ(st.substr(0, 32), "TWO.ANS  Second by Bob" + std::string(10, ' ')) << st;
        const bool swept = std::string(pack) == "solid.7z";
        const std::vector<std::string> names = {"notes", "ONE.ANS", "TWO.ANS", "WIDE.XB", "ZZ.ANS"};
        ASSERT_EQ(kyx::entries::list().n, int(names.size()));
        for (int i = 0; i < int(names.size()); ++i) {
            const auto& e = kyx::entries::at(i);
            EXPECT_EQ(e.name, names[size_t(i)]);
            if (i == 0) continue;
            const bool read = e.sauce != kyx::entries::Sauce::unread;
            EXPECT_EQ(read, swept || i == 2) << e.name;
        }
        if (swept) {
            EXPECT_STREQ(kyx::entries::at(1).title, "First");
            EXPECT_EQ(kyx::entries::at(3).art, formats::Kind::xbin);
            EXPECT_EQ(kyx::entries::at(3).art_width, 160);
            EXPECT_EQ(kyx::entries::at(4).sauce, kyx::entries::Sauce::none);
        }
        // The same entries when the bar is on them, swept or read on landing.
        for (auto [key, want] : std::vector<std::pair<uint16_t, std::string>>{
                 {'O', "ONE.ANS  First by Ann/Grp  1995-01-01"}, {'W', "WIDE.XB  XBin 160 columns"}}) {
            std::string line = status(choose({key}));
            EXPECT_EQ(line.substr(0, want.size()), want) << line;
        }
    }
}

// Tab: the list view, an entry a row with what its SAUCE says; the same
// keys and mouse move its bar, Enter shows a file and comes back to it,
// Tab again gives the chooser back with the bar on the same entry.
TEST(Browse, TheListViewShowsTheSauceOfEachEntryARow) {
    TempDir d;
    fs::create_directory(d.p / "SUB");
    d.file("A.ANS", "alpha\r\n" + sauce("Alpha", "Ann", "Grp", "19950101", 80, 0));
    d.file("B.ANS", "b\r\n");
    d.file("A_RATHER_LONG_NAME.ANS", "long\r\n");
    for (int i = 0; i < 30; ++i) d.file("Z" + std::to_string(100 + i) + ".ANS", "z\r\n");
    Paths p({d.p.string()});
    ASSERT_TRUE(p.ok) << p.why;
    auto line = [](const con::Screen& s, int y) {
        std::string r = row(s, y);
        return r.erase(r.find_last_not_of(' ') + 1);
    };
    {
        con::Screen s = choose({keys::tab, keys::down});
        EXPECT_EQ(line(s, 1).substr(0, 22), "name             title");
        EXPECT_EQ(line(s, 2), "SUB/");
        EXPECT_EQ(line(s, 3), "A.ANS            Alpha             Ann        Grp       1995-01-01 80x25     136");
        EXPECT_EQ(line(s, 4).substr(0, 16), "A_RATHER_L~E.ANS") << "the end kept";
        EXPECT_EQ(attr(s, 1, 3), 0x1F) << "the bar";
        EXPECT_EQ(status(s).substr(0, 13), "A.ANS  Alpha ");
    }
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;
        const char* status;  // row 25 starts with
        int bar_row;
    };
    const std::vector<Case> cases = {
        {"a page down: 22 rows on", {keys::tab, keys::pgdn}, "Z118.ANS", 24},
        {"End, then the rows end there", {keys::tab, keys::end}, "Z129.ANS", 24},
        {"a click on a row", {keys::tab, keys::click(5)}, "B.ANS", 5},
        {"a click on the header: nothing", {keys::tab, keys::click(1)}, "SUB/", 2},
        {"the wheel", {keys::tab, keys::wheel_down}, "B.ANS", 5},
        {"a search", {keys::tab, '/', 'z', '1', '0', '5', keys::enter}, "Z105.ANS", 11},
        {"a file shown and left: the list view again", {keys::tab, keys::down, keys::enter, keys::esc}, "A.ANS", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kyx::options().instant = true;
        con::Screen s = choose(c.keys);
        EXPECT_EQ(status(s).substr(0, std::strlen(c.status)), c.status) << status(s);
        EXPECT_EQ(line(s, 1).substr(0, 4), "name");
        for (int y = 2; y <= 24; ++y) EXPECT_EQ(attr(s, 1, y) == 0x1F, y == c.bar_row) << y;
    }
    // A double click opens what it lands on: its picture first.
    choose({keys::tab, keys::double_click(3)});
    EXPECT_EQ(row(con::headless::record().snaps[0], 1, 1, 5), "alpha");
    // Tab again: the chooser as it was, the bar where the list view left it.
    con::Screen before = choose({});
    con::Screen s = choose({keys::tab, keys::down, keys::down, keys::down, keys::tab});
    EXPECT_EQ(barred(s), "B.ANS");
    EXPECT_EQ(row(s, 2), row(before, 2)) << "the main screen under it";
    EXPECT_EQ(listed(s), listed(before));
}

// A picture wider than 80 columns on a tall host: the rows above the
// screen are its rows as wide as the console, the last of them just over
// row 1, and Home brings its first ones there.
TEST(Browse, ATallHostShowsRowsAboveAWidePicture) {
    TempDir d;
    d.file("WIDE.ANS", numbered_wide_rows());
    Paths p({d.p.string()});
    ASSERT_TRUE(p.ok) << p.why;
    kyx::options().instant = true;
    for (auto [ks, first] : std::vector<std::pair<std::vector<uint16_t>, int>>{{{keys::enter}, 42},
                                                                            {{keys::enter, keys::home}, 1}}) {
        SCOPED_TRACE(first);
        auto& c = fresh();
        for (auto k : ks) con::push_key(c.keys, k);
        c.view_rows = 50;
        kyx::choose();
        const auto& rec = con::headless::record();
        const int at = 0;  // the first wait: after the keys given
        const con::Above& a = rec.above[size_t(at)];
        ASSERT_EQ(a.width, 160);
        ASSERT_EQ(a.n, 25);
        EXPECT_EQ(rec.width[size_t(at)], 160);
        for (int j = 0; j < 25; ++j) {
            std::string t;
            for (int x = 0; x < 160; ++x) t += char(con::row(a, j)[x].ch);
            const std::string n = std::to_string(first + j);
            EXPECT_EQ(t.substr(0, 4 + n.size() + 1), "row " + n + " ") << j;
            EXPECT_EQ(t.substr(157), "END") << j;
        }
    }
}

// The list view's frame for the host's size: the whole height for the
// list, the DIZ and preview above it only where the list leaves 10 rows,
// beside it from 126 columns on, the console as wide as the terminal.
TEST(Browse, TheListViewLaysItselfOutOverTheTerminal) {
    struct Case {
        int rows, cols, numf;
        int lines, width, head;
        bool side;
    };
    for (const Case& k : std::vector<Case>{
             {24, 80, 300, 25, 80, 1, false},    // a 24-row host shows 24 of the 25
             {25, 80, 300, 25, 80, 1, false},
             {50, 80, 300, 50, 80, 1, false},    // a long list: the whole height
             {50, 80, 3, 50, 80, 26, false},     // a short one: 25 rows above it for the preview
             {34, 80, 3, 34, 80, 1, false},      // 9 rows left: too few
             {35, 80, 3, 35, 80, 11, false},     // 10
             {60, 80, 40, 60, 80, 19, false},    // 41 rows of list, 18 left
             {60, 125, 3, 60, 80, 36, false},    // one column short of the panel
             {60, 126, 3, 60, 126, 1, true},
             {60, 200, 300, 60, 200, 1, true},
             {300, 2000, 3, 256, 1024, 1, true},  // bounded by the stores
         }) {
        SCOPED_TRACE(std::to_string(k.cols) + "x" + std::to_string(k.rows) + " of " + std::to_string(k.numf));
        const kyx::listview::Layout l = kyx::listview::layout(k.rows, k.cols, k.numf);
        EXPECT_EQ(l.lines, k.lines);
        EXPECT_EQ(l.width, k.width);
        EXPECT_EQ(l.head, k.head);
        EXPECT_EQ(l.side, k.side);
    }
}

// Beside the list on a wide host: the console as wide, the DIZ and the
// preview from column 82, the list's 80 columns as on a narrow one.
TEST(Browse, TheListViewPutsTheDizBesideOnAWideHost) {
    TempDir d;
    d.file("FILE_ID.DIZ", "THE DIZ\r\nits second line\r\n");
    d.file("A.ANS", tall_picture(40));
    Paths p({d.p.string()});
    ASSERT_TRUE(p.ok) << p.why;
    auto& c = fresh();
    con::puttext(c, 1, 1, 80, 24, IMAGEDATA.data());
    for (auto k : {keys::tab, keys::down}) con::push_key(c.keys, k);
    c.view_rows = 60;
    c.view_cols = 200;
    kyx::choose();
    const auto& rec = con::headless::record();
    const con::Above& a = rec.above[0];
    ASSERT_EQ(a.width, 200);
    ASSERT_EQ(a.n, 35);
    EXPECT_EQ(rec.width[0], 200);
    auto text = [&](int j, int from, int n) {
        std::string t;
        for (int x = from - 1; x < from - 1 + n; ++x) t += char(con::row(a, j)[x].ch);
        return t;
    };
    EXPECT_EQ(text(0, 1, 8), "name    ");
    EXPECT_EQ(text(1, 1, 12), "FILE_ID.DIZ ");
    EXPECT_EQ(text(2, 1, 6), "A.ANS ");
    EXPECT_EQ(text(0, 81, 9), " THE DIZ ");
    EXPECT_EQ(text(1, 82, 15), "its second line");
    EXPECT_EQ(text(4, 82, 7), "line 1 ") << "the picture's first screen under it";
    EXPECT_EQ(text(28, 82, 8), "line 25 ");
    EXPECT_EQ(text(29, 82, 8), std::string(8, ' '));
    // Left, the chooser's 80 columns again.
    EXPECT_EQ(c.width, 80);
    EXPECT_EQ(c.above->n, 0);
}

// Where the host shows rows above the screen, the list view puts the pack's
// FILE_ID.DIZ there and the highlighted picture's first screen under it;
// none in the chooser, none while a picture is built up.
TEST(Browse, TheListViewPreviewsTheHighlightedPictureWhereThereIsRoom) {
    TempDir d;
    d.file("FILE_ID.DIZ", "THE DIZ\r\nits second line\r\n");
    d.file("A.ANS", tall_picture(40));
    d.file("B.KYX", "b%c\r\n");
    Paths p({d.p.string()});
    ASSERT_TRUE(p.ok) << p.why;
    auto run = [](int view, const std::vector<uint16_t>& ks) -> const con::Above& {
        auto& c = fresh();
        con::puttext(c, 1, 1, 80, 24, IMAGEDATA.data());
        for (auto k : ks) con::push_key(c.keys, k);
        c.view_rows = view;
        kyx::choose();
        return con::headless::record().above[0];
    };
    auto text = [](const con::Above& a, int j) {
        std::string t;
        for (int x = 0; x < a.width; ++x) t += char(con::row(a, j)[x].ch);
        return t.erase(t.find_last_not_of(' ') + 1);
    };
    {
        const con::Above& a = run(60, {keys::tab, keys::down});
        ASSERT_EQ(a.n, 35) << "the rows the list leaves, its 23 rows kept";
        EXPECT_EQ(text(a, 0), "THE DIZ");
        EXPECT_EQ(text(a, 1), "its second line");
        EXPECT_EQ(text(a, 2), "");
        EXPECT_EQ(text(a, 3), "");
        EXPECT_EQ(text(a, 4), "line 1") << "the picture's first screen";
        EXPECT_EQ(text(a, 28), "line 25");
        EXPECT_EQ(text(a, 29), "");
        EXPECT_EQ(text(a, 34), "") << "the columns' names on the screen's row 1";
    }
    {
        const con::Above& a = run(50, {keys::tab, keys::down, keys::down});
        ASSERT_EQ(a.n, 25) << "room for the picture alone";
        EXPECT_EQ(text(a, 0), "bc") << "a pause mark never shown";
    }
    EXPECT_EQ(run(40, {keys::tab, keys::down}).n, 15) << "the top of the picture";
    {
        const con::Above& a = run(34, {keys::tab});
        ASSERT_EQ(a.n, 9) << "no room for a picture: the list from the top";
        EXPECT_EQ(text(a, 0).substr(0, 4), "name");
        EXPECT_EQ(text(a, 1).substr(0, 11), "FILE_ID.DIZ");
    }
    EXPECT_EQ(run(60, {}).n, 0) << "the chooser";
    EXPECT_EQ(run(60, {keys::tab, keys::tab}).n, 0) << "the chooser again";
    kyx::options().instant = true;
    EXPECT_EQ(run(60, {keys::tab, keys::down, keys::enter}).n, 16) << "at the prompt, the picture's own 16 above";
}
