// The chooser with PATH, on the headless console: which entries are listed
// and how, in which order, the moves only it has, folders and archives
// opened and left, and row 25.
#include <gtest/gtest.h>

#include <cstring>

#include "chooser.h"
#include "choosing.h"
#include "entries.h"
#include "harness.h"
#include "kyx-pakv.h"
#include "options.h"
#include "packs.h"
#include "screens.h"
#include "tempdir.h"
#include "tmux.h"

using namespace th;
namespace fs = std::filesystem;

TEST(PackView, NamesSortedCutAndMarked) {
    TempDir d;
    for (const char* n : {"zeta.ans", "Alpha.ANS", "alpha.ans", "File_ID.diz", "WZ - Portrait Blonde.ans",
                          "WZ - Portrait Brown.ans", "NOEXT", "pic.pcx", "tune.mod", "b.NfO", "readme.txt"})
        d.file(n, "x");
    d.file("\x84\x94\x81-cp437.asc", "x");  // bytes of a DOS name, not UTF-8
    fs::create_directory(d.p / "sub");
    d.file("nested.zip", "not really");
    Paths p({d.p.string()});
    ASSERT_TRUE(p.ok) << p.why;
    con::Screen s = choose({});
    // Folders first; of two names sharing their start, the ends that differ.
    const std::vector<std::string> want = {"sub/", "File_ID.diz", "Alpha.ANS", "alpha.ans", "b.NfO",
                                           "nested.zip\\", "NOEXT", "readme.txt", "~ Blonde.ans", "~t Brown.ans",
                                           "zeta.ans"};
    EXPECT_EQ(listed(s), want);
    EXPECT_EQ(barred(s), "sub/");
    EXPECT_EQ(status(s), "sub/" + std::string(80 - 4 - 4, ' ') + "1/12");
    // The twelfth: the CP437 name, its bytes in the cells as they are, cut in the list only.
    s = choose({keys::end});
    EXPECT_EQ(barred(s), "\x84\x94\x81-cp4~.asc");
    EXPECT_EQ(row(s, 25, 1, 14), "\x84\x94\x81-cp437.asc ");

    Paths all({d.p.string()}, true);
    s = choose({keys::end});
    EXPECT_EQ(status(s).substr(status(s).size() - 5), "14/14") << "pic.pcx and tune.mod too";
}

TEST(PackView, CuttingNamesToTwelveColumns) {
    struct Case {
        const char* name;
        char mark;
        int number;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"SHORT.ANS", 0, 0, "SHORT.ANS"},
        {"TWELVE12.ANS", 0, 0, "TWELVE12.ANS"},
        {"THIRTEEN.ANSI", 0, 0, "THIRTEE~ANSI"},
        {"WZ - Portrait Blonde.ans", 0, 0, "WZ - Po~.ans"},
        {"WZ - Portrait Blonde.ans", 0, 2, "WZ - P~2.ans"},
        {"WZ - Portrait Blonde.ans", 0, 12345, "WZ~12345.ans"},
        {"folder", '/', 0, "folder/"},
        {"a long folder name", '/', 0, "a long~name/"},
        {"ELEVEN1.ZIP", '\\', 0, "ELEVEN1.ZIP\\"},
        {"TWELVE12.ZIP", '\\', 0, "TWELVE~.ZIP\\"},
        {"A.ANS", 0, 1, "A~1.ANS"},
        {"ab", 0, 3, "~3ab"},
    };
    for (const auto& t : cases) {
        char out[13];
        kyx::entries::shorten(t.name, t.mark, t.number, out);
        EXPECT_EQ(std::string(out), t.shown) << t.name << " " << t.number;
        EXPECT_LE(std::strlen(out), 12u);
    }
}

TEST(PackView, MovesOfThePackChooser) {
    TempDir d;
    // 30 names: a0..a9, b0..b9, c0..c9 (.ANS), listed sorted.
    for (char l : {'c', 'a', 'b'})
        for (int i = 0; i < 10; ++i) d.file(std::string(1, l) + std::to_string(i) + ".ANS", "x");
    Paths p({d.p.string()});
    ASSERT_TRUE(p.ok) << p.why;
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;
        std::string bar;
        int row;
        std::string first;  // the top name of the page
    };
    const std::vector<Case> cases = {
        {"start", {}, "a0.ANS", 1, "a0.ANS"},
        {"End", {keys::end}, "c9.ANS", 11, "b9.ANS"},
        {"End then Home", {keys::end, keys::home}, "a0.ANS", 1, "a0.ANS"},
        {"a letter jumps off the page, which stays full", {'c'}, "c0.ANS", 2, "b9.ANS"},
        {"the same letter again: the next one", {'c', 'c'}, "c1.ANS", 3, "b9.ANS"},
        {"lower case and upper case alike", {'B'}, "b0.ANS", 11, "a0.ANS"},
        {"a jump to the top of a page", {keys::end, 'b'}, "b0.ANS", 1, "b0.ANS"},
        {"a letter no name starts with: nothing", {'z'}, "a0.ANS", 1, "a0.ANS"},
        {"round to the top", {keys::end, 'a'}, "a0.ANS", 1, "a0.ANS"},
        {"on the page: the bar moves", {'a', 'a', 'a'}, "a3.ANS", 4, "a0.ANS"},
        {"near the end: the page stays full", {keys::end, keys::home, 'c', keys::pgdn}, "c9.ANS", 11, "b9.ANS"},
        {"arrows after a jump", {'c', keys::up, keys::up}, "b8.ANS", 1, "b8.ANS"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        const con::Screen s = choose(t.keys);
        EXPECT_EQ(barred(s), t.bar);
        EXPECT_EQ(bar_row(s), t.row);
        EXPECT_EQ(listed(s).at(0), t.first);
        EXPECT_EQ(listed(s).size(), 11u);
        // Every row not under the bar in normal colours.
        for (int r = 1; r <= 11; ++r)
            if (r != t.row) {
                EXPECT_EQ(attr(s, 35, r + 5), 0x0F) << "row " << r;
            }
        std::string pos = std::to_string(std::stoi(t.bar.substr(1, 1)) + 1 + 10 * (t.bar[0] - 'a')) + "/30";
        EXPECT_EQ(status(s).substr(status(s).size() - pos.size()), pos);
    }
}

TEST(PackView, FoldersAndArchivesOpenAndBackspaceComesBackToTheSameBar) {
    TempDir d;
    for (int i = 0; i < 15; ++i) d.file("N" + std::to_string(i + 10) + ".ANS", "x");
    fs::create_directory(d.p / "ZZSUB");
    d.file("ZZSUB/INNER.NFO", "inside");
    fs::create_directory(d.p / "ZZSUB" / "DEEPER");
    d.file("ZZSUB/DEEPER/DEEP.ANS", "deep");
    write_archive(d.path("PACK.ZIP"), {{"GFX/", "", true}, {"GFX/LOGO.ANS", "logo"}, {"FILE_ID.DIZ", "about"}});
    d.file("BROKEN.ZIP", "PK\x03\x04 not an archive at all");
    Paths p({d.p.string()});
    ASSERT_TRUE(p.ok) << p.why;
    using keys::down, keys::end, keys::enter;
    const uint16_t back = 8;
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;
        std::vector<std::string> list;
        std::string bar;
        std::string status_has;
    };
    const uint16_t esc = keys::esc, left = keys::left, right = keys::right;
    const std::vector<std::string> top = {"ZZSUB/", "BROKEN.ZIP\\", "N10.ANS", "N11.ANS", "N12.ANS", "N13.ANS",
                                          "N14.ANS", "N15.ANS", "N16.ANS", "N17.ANS", "N18.ANS"};
    const std::vector<Case> cases = {
        {"a folder, listed first", {enter}, {"DEEPER/", "INNER.NFO"}, "DEEPER/", "1/2"},
        {"a folder in it", {enter, enter}, {"DEEP.ANS"}, "DEEP.ANS", "1/1"},
        {"up twice to the same bar", {end, enter, enter, back, back}, {}, "PACK.ZIP\\", "18/18"},
        {"up twice from the top of the list", {enter, enter, back, down, back}, top, "ZZSUB/", "1/18"},
        {"Right opens, Left goes up", {right, right, left}, {"DEEPER/", "INNER.NFO"}, "DEEPER/", "1/2"},
        {"Esc in a folder goes up one level", {enter, enter, esc}, {"DEEPER/", "INNER.NFO"}, "DEEPER/", "1/2"},
        {"an archive", {'P', enter}, {"GFX/", "FILE_ID.DIZ"}, "GFX/", "1/2"},
        {"a folder in the archive", {'P', enter, enter}, {"LOGO.ANS"}, "LOGO.ANS", "1/1"},
        {"Esc in an archive goes up to it", {'P', enter, esc}, {}, "PACK.ZIP\\", "18/18"},
        {"Backspace at the top does nothing", {back, back, left}, top, "ZZSUB/", "1/18"},
        {"an archive that cannot be read", {down, enter}, {}, "", "damaged archive"},
        {"and back from it", {down, enter, back}, {}, "BROKEN.ZIP\\", "2/18"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        const con::Screen s = choose(t.keys);
        if (!t.list.empty()) {
            std::vector<std::string> l = listed(s), want = t.list;
            while (!want.empty() && want.back().empty()) want.pop_back();
            if (want.size() < 11) EXPECT_EQ(l, want);
            else EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + long(want.size())), want);
        }
        EXPECT_EQ(barred(s), t.bar);
        EXPECT_NE(status(s).find(t.status_has), std::string::npos) << status(s);
    }
}

TEST(PackView, RowTwentyFiveTellsOfTheHighlightedFile) {
    TempDir d;
    d.file("A-PLAIN.ANS", "plain");
    d.file("B-SAUCE.ANS", "art" + sauce("Blonde", "Wizard", "Group", "19960102", 80, 0));
    d.file("C-WIDE.ANS", "wide" + sauce("Wide one", "", "", "", 160, 1));
    d.file("D-ICE.ANS", "ice" + sauce("", "", "", "", 80, 1));
    Paths p({d.p.string()});
    ASSERT_TRUE(p.ok) << p.why;
    struct Case {
        uint16_t key;
        std::string left;  // the status line without the position
        bool ice;
    };
    const std::vector<Case> cases = {
        {'A', "A-PLAIN.ANS", false},
        {'B', "B-SAUCE.ANS  Blonde by Wizard/Group  1996-01-02", false},
        {'C', "C-WIDE.ANS  160 columns  Wide one", true},
        {'D', "D-ICE.ANS", true},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.left);
        con::Screen s = choose({t.key});
        std::string st = status(s);
        EXPECT_EQ(st.substr(0, st.size() - 4), t.left + std::string(80 - 4 - t.left.size(), ' '));
        EXPECT_EQ(attr(s, 1, 25), 0x0F) << "the name in white";
        int i = t.key - 'A';
        EXPECT_EQ(kyx::entries::at(i).ice, t.ice) << t.left;
        EXPECT_EQ(kyx::entries::at(i).sauce == kyx::entries::Sauce::read, t.key != 'A') << t.left;
    }
}

TEST(PackView, ViewingAFileOfThePack) {
    TempDir d;
    d.file("CENT.ANS", "100% sure\r\n" + sauce("Cent", "", "", "", 80, 1));
    d.file("PAUSE.KYX", "one%two\r\n");
    Paths p({d.p.string(), d.path("PAUSE.KYX")});
    ASSERT_TRUE(p.ok) << p.why;
    {
        // Enter, then Esc at the prompt: back through the fade to the list.
        con::Screen list = choose({});
        auto& c = fresh();
        con::puttext(c, 1, 1, 80, 24, IMAGEDATA.data());
        press(c, {keys::enter});
        kyx::choose();
        const auto& r = con::headless::record();
        ASSERT_EQ(r.waits, 2) << "the closing prompt, then the list";
        EXPECT_EQ(row(r.snaps[0], 1, 1, 9), "100% sure") << "% is a glyph in a .ANS file";
        EXPECT_EQ(row(r.snaps[0], 2, 1, 7), "[PAUSE]");
        EXPECT_EQ(row(r.snaps[0], 3), std::string(80, ' ')) << "the SAUCE record is not shown";
        EXPECT_EQ(std::memcmp(r.snaps[1].data(), list.data(), sizeof list), 0) << "the list as it was";
        EXPECT_FALSE(c.ice) << "iCE is the picture's, not the list's";
    }
    {
        // The same .KYX twice, from its folder and as a PATH of its own: "%" pauses.
        // At once: a key typed while a file is drawn would be taken as the skip.
        kyx::options().instant = true;
        con::Screen s = choose({keys::down, keys::enter, ' '});
        (void)s;
        const auto& r = con::headless::record();
        EXPECT_EQ(row(r.snaps[0], 1, 1, 8), "twoUSE] ");
        EXPECT_EQ(row(r.snaps[0], 2, 1, 7), "[PAUSE]");
    }
}

TEST(PackView, APathThatCannotBeReadIsOneLineAndExitTwo) {
    TempDir d;
    d.file("BAD.ZIP", "PK\x03\x04 not an archive");
    for (const std::string& path : {d.path("missing"), d.path("BAD.ZIP")}) {
        SCOPED_TRACE(path);
        std::string out = run("setsid " + program() + " " + quote(path) + " </dev/null 2>&1; echo $?");
        EXPECT_EQ(out.substr(0, 10), "kyx-pakv: ") << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
        EXPECT_EQ(out.substr(out.size() - 2), "2\n") << out;
    }
}

TEST(PackView, MoreEntriesThanTheListHoldsSaysItIsCut) {
    TempDir d;
    for (int i = 0; i < kyx::max_files + 5; ++i) {
        char n[16];
        std::snprintf(n, sizeof n, "F%05d.ANS", i);
        std::ofstream(d.p / n);
    }
    Paths p({d.p.string()});
    ASSERT_TRUE(p.ok) << p.why;
    con::Screen s = choose({keys::end});
    EXPECT_NE(status(s).find("list cut at 16384 entries"), std::string::npos) << status(s);
    EXPECT_NE(status(s).find("16384/16384"), std::string::npos) << status(s);
    EXPECT_TRUE(kyx::entries::list().cut);
}

// The whole program on a zip pack, as a person uses it: the list, a tall
// picture looked back through from its prompt, Esc back through the fade,
// Esc out, the terminal as it was.
TEST(PackView, TheWholeProgramOnAZipPack) {
    REQUIRE_TMUX();
    TempDir d;
    std::string tall;
    for (int i = 1; i <= 60; ++i) tall += "\x1b[1;3" + std::to_string(i % 7 + 1) + "mline " + std::to_string(i) + "\r\n";
    write_archive(d.path("pack.zip"), {{"FILE_ID.DIZ", "a pack\r\n"},
                                       {"STOP.KYX", "first%second\r\n"},
                                       {"TALL.ANS", tall + sauce("Tall one", "Someone", "Crew", "19940301", 80, 1)}});
    Tmux t(d.p.string(), program() + " pack.zip");
    ASSERT_TRUE(t.wait_for("KyX", 10000)) << t.screen();
    t.keys("Space");  // skips the rest of the intro
    ASSERT_TRUE(t.wait_for("ESC=QUIT", 10000)) << t.screen();
    ASSERT_TRUE(t.wait_for("1/3")) << t.screen();
    EXPECT_NE(t.screen().find("FILE_ID.DIZ"), std::string::npos);
    t.keys("End");
    ASSERT_TRUE(t.wait_for("Tall one by Someone/Crew  1994-03-01")) << t.screen();
    EXPECT_NE(t.screen().find("3/3"), std::string::npos);
    const std::string list = t.settled(true);

    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("[PAUSE]")) << t.screen();
    const std::string prompt = t.settled(true);
    EXPECT_NE(t.screen().find("line 60"), std::string::npos);
    EXPECT_EQ(t.screen().find("line 1 "), std::string::npos);
    t.keys("Home");
    ASSERT_TRUE(t.wait_for("line 1 ")) << t.screen();
    EXPECT_EQ(t.screen().find("line 1 "), 0u) << "the picture's first row at the top";
    t.keys("PageDown");
    ASSERT_TRUE(t.wait_for("line 25 ")) << t.screen();
    EXPECT_EQ(t.screen().find("line 25 "), 0u) << "a page on: 24 rows";
    t.keys("End");
    EXPECT_EQ(t.settled(true), prompt) << "the prompt's screen exactly";
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("ESC=QUIT")) << t.screen();
    EXPECT_EQ(t.settled(true), list) << "back through the fade to the list as it was";

    t.keys("Escape");
    ASSERT_EQ(t.wait_exit(), 0) << t.screen();
    std::string s = t.screen();
    EXPECT_EQ(s.substr(0, s.find('\n')), "Coded By Moonreef  KyX '93");
    EXPECT_TRUE(t.modes_restored());
    EXPECT_EQ(t.format("#{alternate_on}"), "0\n");
    EXPECT_EQ(t.format("#{cursor_flag}"), "1\n");
}

// A member that cannot be opened shows as an empty file, as a vanished
// file always has, and never as some other file of the same name.
TEST(PackView, AMemberThatCannotBeOpenedShowsEmptyAndSaysWhy) {
    TempDir here(true);  // the current folder holds a file of the same name
    here.file("SECRET.ANS", "WRONG FILE");
    write_archive(here.path("locked.zip"), {{"SECRET.ANS", "the real art"}}, "zip", "zip:encryption=zipcrypt", "pw");
    Paths p({here.path("locked.zip")});
    ASSERT_TRUE(p.ok) << p.why;
    kyx::options().instant = true;
    choose({keys::enter});
    const auto& r = con::headless::record();
    ASSERT_GE(r.waits, 2);
    EXPECT_EQ(row(r.snaps[0], 1), "[PAUSE]" + std::string(73, ' ')) << "an empty view";
    EXPECT_NE(status(r.last).find("encrypted: needs a password"), std::string::npos) << status(r.last);
}

// A zip in the oldest methods: shown through unzip; without unzip, the
// reason on row 25 says what to install.
TEST(PackView, AnOldZipThroughUnzipOrSaysWhatToInstall) {
    TempDir d;
    put(d.path("old.zip"), old_zip({{"SHRUNK.ANS", "\x1b[1;36mshrunk in 1991\r\n"}, {"IMPLODE.ANS", "imploded", 6}}));
    Paths p({d.path("old.zip")});
    ASSERT_TRUE(p.ok) << p.why;
    kyx::options().instant = true;
    if (run("command -v unzip >/dev/null && echo yes") == "yes\n") {
        choose({'S', keys::enter});
        EXPECT_EQ(row(con::headless::record().snaps[0], 1, 1, 14), "shrunk in 1991");
    }
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", d.p.c_str(), 1);  // a folder without unzip
    con::Screen s = choose({'S'});
    setenv("PATH", path.c_str(), 1);
    EXPECT_NE(status(s).find("needs unzip for this old zip method: apt-get install unzip"), std::string::npos)
        << status(s);
}

// Past the most read of one file, row 25 says how much is shown.
TEST(PackView, AFileOverTheCapSaysSo) {
    TempDir d;
    d.file("HUGE.ANS", "start");
    fs::resize_file(d.p / "HUGE.ANS", pack::read_cap + 4096);  // sparse: no time to write
    d.file("SMALL.ANS", "small");
    Paths p({d.p.string()});
    ASSERT_TRUE(p.ok) << p.why;
    EXPECT_NE(status(choose({})).find("HUGE.ANS  shown up to its first 64 MiB"), std::string::npos);
    EXPECT_EQ(status(choose({keys::down})).find("64 MiB"), std::string::npos);
}

// Control bytes and ESC in a name are glyphs in the cells, in the list and
// on row 25 alike; none of them reaches the terminal as itself.
TEST(PackView, ControlBytesInNamesAreGlyphsOnTheTerminal) {
    REQUIRE_TMUX();
    TempDir d;
    d.file("\x1b[31mRED.ANS", "x");
    d.file("BELL\x07\x08\x0d.ANS", "x");
    Tmux t(d.p.string(), program() + " -n .");
    ASSERT_TRUE(t.wait_for("ESC=QUIT")) << t.screen();
    ASSERT_TRUE(t.wait_for("1/2")) << t.screen();
    const std::string s = t.settled(false);
    EXPECT_NE(s.find("BELL\u2022\u25d8\u266a.ANS"), std::string::npos) << s;  // 07 08 0D as CP437 shows them
    EXPECT_NE(s.find("\u2190[31mRED.ANS"), std::string::npos) << s;        // 1B
    auto row25 = [&] {
        std::string all = t.settled(false);
        return all.substr(all.rfind('\n', all.size() - 2) + 1);
    };
    EXPECT_EQ(row25().find("\u2190[31mRED.ANS"), 0u) << row25();  // ESC sorts first
    t.keys("End");
    ASSERT_TRUE(t.wait_for("2/2")) << t.screen();
    EXPECT_EQ(row25().find("BELL\u2022\u25d8\u266a.ANS"), 0u) << row25();
    EXPECT_EQ(t.screen(true).find("\x1b[31mRED"), std::string::npos) << "never as a colour change";
    t.keys("Escape");
    EXPECT_EQ(t.wait_exit(), 0) << t.screen();
    EXPECT_TRUE(t.modes_restored());
}

// A folder that holds itself through a link opens as deep as the list's
// levels go, says so there, and Backspace climbs all the way back.
TEST(PackView, AFolderLoopStopsAtTheDeepestLevel) {
    TempDir d;
    d.file("ZZ.ANS", "x");
    fs::create_directory_symlink(".", d.p / "loop");  // sorts first: Enter alone goes down
    Paths p({d.p.string()});
    ASSERT_TRUE(p.ok) << p.why;
    auto run_keys = [](int enters, int backs) {
        auto& c = fresh();
        con::puttext(c, 1, 1, 80, 24, IMAGEDATA.data());
        for (int i = 0; i < enters; ++i) press(c, {keys::enter});
        for (int i = 0; i < backs; ++i) press(c, {8});
        ASSERT_EQ(c.keys.count, enters + backs) << "the key buffer holds them all";
        kyx::choose();
    };
    run_keys(40, 0);
    std::string st = status(con::headless::record().snaps[0]);
    EXPECT_EQ(st.find("loop/  folders nested too deep"), 0u) << st;
    run_keys(32, 32);
    EXPECT_EQ(status(con::headless::record().last), "loop/" + std::string(80 - 5 - 3, ' ') + "1/2")
        << "back at the top, the bar where it was";
}

// The line speed and iCE are a file's own: the list and the exit screen
// after it have the console's.
TEST(PackView, AFilesSpeedAndIceEndWithIt) {
    TempDir d;
    d.file("ICE.ANS", "art\r\n" + sauce("", "", "", "", 80, 1));
    Paths p({d.p.string()});
    ASSERT_TRUE(p.ok) << p.why;
    kyx::options().byte_cost_us = 4166;
    auto& c = fresh();
    con::puttext(c, 1, 1, 80, 24, IMAGEDATA.data());
    press(c, {keys::enter});
    kyx::choose();
    EXPECT_EQ(c.byte_cost_us, con::ansi_byte_cost_us);
    EXPECT_FALSE(c.ice);
    EXPECT_FALSE(dos::out().ansi.ice_codes);
    EXPECT_TRUE(kyx::entries::at(0).ice) << "the file's SAUCE asked for iCE";
}

// Two members of one name are two entries, and each shows its own art:
// ANSI through the DOS layer, XBin read whole by the picture formats.
TEST(PackView, TwinMembersEachShowTheirOwn) {
    TempDir d;
    auto xbin = [](const std::string& text) {
        std::string x = std::string("XBIN\x1a", 5) + char(text.size()) + '\0' + '\1' + '\0' + char(16) + '\0';
        for (char ch : text) x += ch, x += '\x07';
        return x;
    };
    write_archive(d.path("twins.zip"), {{"T.ANS", "first twin\r\n"}, {"T.ANS", "second twin\r\n"}});
    write_archive(d.path("xb.zip"), {{"T.XB", xbin("first twin  ")}, {"T.XB", xbin("second twin ")}});
    for (const char* zip : {"twins.zip", "xb.zip"}) {
        SCOPED_TRACE(zip);
        Paths p({d.path(zip)});
        ASSERT_TRUE(p.ok) << p.why;
        kyx::options().instant = true;
        std::vector<std::string> shown;
        for (bool second : {false, true}) {
            auto& c = fresh();
            con::puttext(c, 1, 1, 80, 24, IMAGEDATA.data());
            if (second) press(c, {keys::down});
            press(c, {keys::enter});
            kyx::choose();
            const auto& r = con::headless::record();
            ASSERT_GE(r.waits, 2);
            shown.push_back(row(r.snaps[r.waits - 2], 1, 1, 12));
        }
        EXPECT_EQ(shown, (std::vector<std::string>{"first twin  ", "second twin "}));
    }
}

// An archive inside an archive opens as a level of its own, its members
// with their SAUCE and shown as any; Esc and Backspace come back to the
// bar on it; the fifth inside one another stays shut and says why.
TEST(PackView, ArchivesInsideArchivesOpenAsLevels) {
    TempDir d;
    std::string chain = archive_bytes({{"L5.ANS", "five"}});
    for (int k = 5; k >= 3; --k) chain = archive_bytes({{"D" + std::to_string(k) + ".ZIP", chain}});
    const std::string logo = "inner logo\r\n" + sauce("Inner Title", "Someone", "Group", "19930101", 80, 0);
    write_archive(d.path("PACK.ZIP"),
                  {{"A.ANS", "a"}, {"IN.ZIP", archive_bytes({{"LOGO.ANS", logo}, {"D2.ZIP", chain}}, "7zip")}});
    Paths p({d.path("PACK.ZIP")});
    ASSERT_TRUE(p.ok) << p.why;
    using keys::end, keys::enter, keys::esc;
    const uint16_t back = 8;
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;
        std::vector<std::string> list;
        std::string bar;
        std::string status_has;
    };
    const std::vector<Case> cases = {
        {"the archive inside", {end, enter}, {"D2.ZIP\\", "LOGO.ANS"}, "D2.ZIP\\", "1/2"},
        {"its member's SAUCE", {end, enter, end}, {"D2.ZIP\\", "LOGO.ANS"}, "LOGO.ANS", "Inner Title"},
        {"Backspace comes back", {end, enter, back}, {"A.ANS", "IN.ZIP\\"}, "IN.ZIP\\", "2/2"},
        {"Esc comes back", {end, enter, esc}, {"A.ANS", "IN.ZIP\\"}, "IN.ZIP\\", "2/2"},
        {"four inside", {end, enter, enter, enter, enter}, {"D5.ZIP\\"}, "D5.ZIP\\", "1/1"},
        {"not five", {end, enter, enter, enter, enter, enter}, {"D5.ZIP\\"}, "D5.ZIP\\", "more than 4 deep"},
        {"and all the way back", {end, enter, enter, enter, enter, back, back, back, back}, {"A.ANS", "IN.ZIP\\"},
         "IN.ZIP\\", "2/2"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        const con::Screen s = choose(t.keys);
        EXPECT_EQ(listed(s), t.list);
        EXPECT_EQ(barred(s), t.bar);
        EXPECT_NE(status(s).find(t.status_has), std::string::npos) << status(s);
    }

    kyx::options().instant = true;
    auto& c = fresh();
    con::puttext(c, 1, 1, 80, 24, IMAGEDATA.data());
    press(c, {end, enter, end, enter});
    kyx::choose();
    const auto& r = con::headless::record();
    ASSERT_GE(r.waits, 3);  // the picture's prompt, then the two levels Esc leaves
    EXPECT_EQ(row(r.snaps[r.waits - 3], 1, 1, 10), "inner logo");
}
