// Browsing with PATH, the whole program in tmux at the sizes people use:
// a FILE alone, where its view is, the list driven by keys and by the
// mouse's reports, and mouse reporting on only while the program runs.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <algorithm>
#include <thread>

#include "packs.h"
#include "tempdir.h"
#include "tmux.h"

using namespace th;

namespace {

std::string tall_picture(int lines) {
    std::string t;
    for (int i = 1; i <= lines; ++i) t += "\x1b[1;3" + std::to_string(i % 7 + 1) + "mline " + std::to_string(i) + "\r\n";
    return t;
}

// An SGR mouse report as the terminal would send it: button b at cell (x, y), 1-based.
void mouse(const Tmux& t, int b, int x, int y, bool press = true) {
    const std::string r = "\x1b[<" + std::to_string(b) + ";" + std::to_string(x) + ";" + std::to_string(y) +
                          (press ? "M" : "m");
    std::string hex;
    for (unsigned char c : r) {
        char h[4];
        std::snprintf(h, sizeof h, " %02x", c);
        hex += h;
    }
    t.tmux("send-keys -t 0 -H" + hex);
}

// Where text starts on the screen, 1-based; {0, 0} when it is not there.
std::pair<int, int> find_cell(const Tmux& t, const std::string& text) {
    const std::string s = t.screen();
    size_t line_start = 0;
    for (int y = 1; line_start < s.size(); ++y) {
        size_t end = s.find('\n', line_start);
        if (end == std::string::npos) end = s.size();
        const std::string line = s.substr(line_start, end - line_start);
        if (size_t x = line.find(text); x != std::string::npos) return {int(x) + 1, y};  // ASCII rows
        line_start = end + 1;
    }
    return {0, 0};
}

std::string last_line(const Tmux& t) {
    std::string s = t.screen();
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s.substr(s.rfind('\n') + 1);
}

}  // namespace

TEST(BrowseTerminal, AFileAloneThenTheListByKeysAndMouseAtEverySize) {
    REQUIRE_TMUX();
    TempDir d;
    d.file("TALL.ANS", tall_picture(60));
    d.file("AAA.ANS", "the first\r\n");
    d.file("ZZZ.ANS", "the last\r\n");
    for (auto [w, h] : std::vector<std::pair<int, int>>{{80, 24}, {80, 25}, {80, 50}, {200, 60}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Tmux t(d.p.string(), program() + " --instant TALL.ANS", w, h);
        // 24 rows show the list's top 24: row 25, where the bar's place is said, is out of sight.
        const bool row25 = h >= 25;
        auto at = [&](const char* place) { return !row25 || t.wait_for(place); };
        // The prompt shows as many rows of the picture as the terminal has.
        const int v = std::min(h, 61);
        auto rows = [](int a, int b) { return "rows " + std::to_string(a) + "-" + std::to_string(b) + " of 61"; };
        // At once, no intro: the picture's last rows, and which they are.
        ASSERT_TRUE(t.wait_for(rows(62 - v, 61), 10000)) << t.screen();
        EXPECT_NE(t.screen().find("line 60"), std::string::npos);
        EXPECT_NE(t.screen().find("line " + std::to_string(62 - v + 1) + " "), std::string::npos) << t.screen();
        EXPECT_EQ(t.screen().find("KyX ANSi"), std::string::npos);
        t.keys("Home");
        ASSERT_TRUE(t.wait_for(rows(1, v))) << t.screen();
        // On 24 rows the hint to grow the terminal covers the top row for a while.
        EXPECT_NE(t.screen().find(h > 24 ? "line 1 " : "line 2 "), std::string::npos) << t.screen();
        EXPECT_NE(t.screen().find("line " + std::to_string(v - 1) + " "), std::string::npos) << t.screen();
        mouse(t, 65, 10, 10);  // the wheel: three rows on
        const int on = std::min(3, 61 - v);
        ASSERT_TRUE(t.wait_for(rows(on + 1, on + v))) << t.screen();
        t.keys("?");
        ASSERT_TRUE(t.wait_for("Keys at the prompt")) << t.screen();
        t.keys("Space");  // closes them; the prompt waits on
        ASSERT_TRUE(t.wait_for(rows(62 - v, 61))) << t.screen();
        // Esc: its folder's list, the bar on it.
        t.keys("Escape");
        ASSERT_TRUE(t.wait_for("ESC=QUIT")) << t.screen();
        ASSERT_TRUE(at("2/3")) << t.screen();
        if (row25) {
            EXPECT_EQ(last_line(t).find("TALL.ANS"), last_line(t).find_first_not_of(' ')) << last_line(t);
        }

        // A click on AAA.ANS chooses it; a double click on ZZZ.ANS opens it.
        auto [ax, ay] = find_cell(t, "AAA.ANS");
        ASSERT_GT(ay, 0) << t.screen();
        mouse(t, 0, ax + 2, ay);
        mouse(t, 0, ax + 2, ay, false);
        ASSERT_TRUE(at("1/3")) << t.screen();
        auto [zx, zy] = find_cell(t, "ZZZ.ANS");
        ASSERT_GT(zy, 0) << t.screen();
        mouse(t, 0, zx, zy);
        mouse(t, 0, zx, zy, false);
        mouse(t, 0, zx, zy);
        ASSERT_TRUE(t.wait_for("the last")) << t.screen();
        t.keys("Escape");
        ASSERT_TRUE(at("3/3")) << t.screen();
        // The wheel up and / find.
        mouse(t, 64, zx, zy);
        ASSERT_TRUE(at("1/3")) << t.screen();
        t.literal("/tal");
        if (row25) {
            ASSERT_TRUE(t.wait_for("/tal")) << t.screen();
        }
        t.keys("Enter");  // keeps the bar where the search took it
        ASSERT_TRUE(at("2/3")) << t.screen();
        t.keys("q");
        ASSERT_EQ(t.wait_exit(), 0) << t.screen();
        EXPECT_TRUE(t.modes_restored());
        EXPECT_EQ(t.format("#{mouse_sgr_flag}#{mouse_standard_flag}"), "00\n");
    }
}

// Tab: the list view at every size, driven by keys and the mouse; on a
// terminal of 50 rows or more the DIZ and a preview above it (beside it
// on a wide one).
TEST(BrowseTerminal, TheListViewByKeysAndMouseAtEverySize) {
    REQUIRE_TMUX();
    TempDir d;
    std::string sauce = "\x1a" "SAUCE00" + std::string("Alpha") + std::string(30, ' ') + std::string("Ann") +
                        std::string(17, ' ') + std::string(20, ' ') + "19950101" + std::string(4, '\0') +
                        "\x01\x01" + std::string(8, '\0') + std::string(2, '\0') + std::string(22, '\0');
    d.file("A.ANS", "alpha\r\n" + sauce);
    d.file("B.ANS", "bravo\r\n");
    d.file("FILE_ID.DIZ", "THE PACK OF TWO\r\n");
    for (auto [w, h] : std::vector<std::pair<int, int>>{{80, 24}, {80, 25}, {80, 50}, {200, 60}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Tmux t(d.p.string(), program() + " -n --instant .", w, h);
        ASSERT_TRUE(t.wait_for("ESC=QUIT")) << t.screen();
        t.keys("Tab");
        ASSERT_TRUE(t.wait_for("Alpha             Ann")) << t.screen();
        if (h >= 25) {
            EXPECT_NE(t.screen().find("name             title"), std::string::npos) << t.screen();
        }
        // Room above the list: the pack's DIZ, and the highlighted picture's first screen.
        t.keys("Down");
        if (h >= 50) {
            ASSERT_TRUE(t.wait_for("alpha")) << t.screen();
            // The DIZ over it where rows are left after the picture's 25.
            EXPECT_EQ(t.screen().find("THE PACK OF TWO") != std::string::npos, h > 50) << t.screen();
        }
        EXPECT_EQ(t.screen().find("ESC=QUIT"), std::string::npos) << t.screen();
        auto [bx, by] = find_cell(t, "B.ANS");
        ASSERT_GT(by, 0) << t.screen();
        mouse(t, 0, bx + 1, by);
        mouse(t, 0, bx + 1, by, false);
        if (h >= 25) {
            ASSERT_TRUE(t.wait_for("3/3")) << t.screen();
        }
        auto [ax, ay] = find_cell(t, "A.ANS");
        ASSERT_GT(ay, 0) << t.screen();
        mouse(t, 0, ax, ay);
        mouse(t, 0, ax, ay, false);
        mouse(t, 0, ax, ay);
        ASSERT_TRUE(t.wait_for("[PAUSE]")) << t.screen();
        EXPECT_NE(t.screen().find("alpha"), std::string::npos) << t.screen();
        t.keys("Escape");
        ASSERT_TRUE(t.wait_for("Alpha             Ann")) << t.screen();
        t.keys("Down");
        if (h >= 25) {
            ASSERT_TRUE(t.wait_for("3/3")) << t.screen();
        }
        t.keys("Tab");  // the chooser again, the bar on B.ANS
        ASSERT_TRUE(t.wait_for("ESC=QUIT")) << t.screen();
        if (h >= 25) {
            EXPECT_NE(last_line(t).find("B.ANS"), std::string::npos) << last_line(t);
        }
        t.keys("q");
        ASSERT_EQ(t.wait_exit(), 0) << t.screen();
    }
}

// A solid archive whose art lies behind 24 MB of something else: row 25
// tells of it once the sweep is through, and opening it, which reads all
// that again, turns a sign on row 25 until the picture comes.
TEST(BrowseTerminal, ASolidArchiveSaysItIsBusyOpeningAMemberFarIn) {
    REQUIRE_TMUX();
    TempDir d;
    std::string filler;
    uint32_t x = 1;
    while (filler.size() < (size_t(24) << 20)) {
        x = x * 1103515245u + 12345u;
        filler += char(0xB0 + (x >> 24) % 64);
    }
    std::string sauce = "\x1a" "SAUCE00" + std::string("The end") + std::string(28, ' ') + std::string(40, ' ');
    sauce += std::string(8, ' ') + std::string(4, '\0') + "\x01\x01" + std::string(4, '\0') + std::string(4, '\0') +
             std::string(2, '\0') + std::string(22, '\0');
    th::write_archive(d.path("pack.7z"), {{"FILLER.DAT", filler}, {"ZZZ.ANS", "the last\r\n" + sauce}}, "7zip",
                      "compression=lzma2,compression-level=1");
    for (auto [w, h] : std::vector<std::pair<int, int>>{{80, 25}, {200, 60}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Tmux t(d.p.string(), program() + " -n --instant pack.7z", w, h);
        ASSERT_TRUE(t.wait_for("1/1")) << t.screen();
        ASSERT_TRUE(t.wait_for("ZZZ.ANS  The end")) << t.screen();
        t.keys("Enter");
        ASSERT_TRUE(t.wait_for("opening: the archive is read up to it", 30000)) << t.screen();
        ASSERT_TRUE(t.wait_for("the last", 30000)) << t.screen();
        EXPECT_EQ(t.screen().find("opening:"), std::string::npos) << t.screen();
        t.keys("Escape");
        ASSERT_TRUE(t.wait_for("ZZZ.ANS  The end")) << t.screen();
        t.keys("q");
        ASSERT_EQ(t.wait_exit(), 0) << t.screen();
    }
}

// The terminal reports the mouse while the program runs with PATH, and not
// after any way out: Esc, a stop with Ctrl-Z, a signal; the 1993 program
// never asks for it.
TEST(BrowseTerminal, MouseReportingIsOnOnlyWhileTheProgramRuns) {
    REQUIRE_TMUX();
    TempDir d;
    d.file("ONE.ANS", "one\r\n");
    d.file("X.KYX", "x\r\n");
    {
        Tmux t(d.p.string(), program() + " -n .");
        ASSERT_TRUE(t.wait_for("1/2")) << t.screen();
        EXPECT_EQ(t.format("#{mouse_sgr_flag}#{mouse_standard_flag}"), "11\n");
        t.keys("Escape");
        ASSERT_EQ(t.wait_exit(), 0) << t.screen();
        EXPECT_EQ(t.format("#{mouse_sgr_flag}#{mouse_standard_flag}"), "00\n");
    }
    {
        // A signal: the program's pid written, outside the pack, before it takes the shell's place.
        TempDir elsewhere;
        Tmux t(d.p.string(), "sh -c 'echo $$ > " + elsewhere.path("pid") + "; exec " + program() + " -n .'");
        ASSERT_TRUE(t.wait_for("1/2")) << t.screen();
        std::ifstream pid_file(elsewhere.p / "pid");
        int pid = 0;
        ASSERT_TRUE(pid_file >> pid);
        ::kill(pid, SIGTERM);
        EXPECT_EQ(t.wait_exit(), 128 + SIGTERM);
        EXPECT_EQ(t.format("#{mouse_sgr_flag}#{mouse_standard_flag}"), "00\n");
    }
    {
        Tmux t(d.p.string(), program());  // the 1993 program
        ASSERT_TRUE(t.wait_for("[PAUSE]", 30000)) << t.screen();
        EXPECT_EQ(t.format("#{mouse_sgr_flag}#{mouse_standard_flag}"), "00\n");
    }
    {
        // Stopped with Ctrl-Z in a shell with job control, and brought back.
        Tmux t(d.p.string(), "env -i PATH=/usr/bin:/bin TERM=screen PS1='$ ' bash --norc --noprofile -i");
        ASSERT_TRUE(t.wait_for("$ ", 5000)) << t.screen();
        t.literal(program() + " -n .");
        t.keys("Enter");
        ASSERT_TRUE(t.wait_for("1/2")) << t.screen();
        EXPECT_EQ(t.format("#{mouse_sgr_flag}"), "1\n");
        t.keys("C-z");
        ASSERT_TRUE(t.wait_for("Stopped", 5000)) << t.screen();
        EXPECT_EQ(t.format("#{mouse_sgr_flag}#{mouse_standard_flag}"), "00\n");
        t.literal("fg");
        t.keys("Enter");
        ASSERT_TRUE(t.wait_for("1/2")) << t.screen();
        EXPECT_EQ(t.format("#{mouse_sgr_flag}#{mouse_standard_flag}"), "11\n");
        t.keys("q");
        ASSERT_TRUE(t.wait_for("Coded By", 5000)) << t.screen();
        EXPECT_EQ(t.format("#{mouse_sgr_flag}#{mouse_standard_flag}"), "00\n");
    }
}

// The list view over the terminal's whole height, an entry a row: its
// rows above the screen reached by keys and the mouse; beside it on a
// wide terminal the DIZ and the highlighted picture's first screen.
TEST(BrowseTerminal, TheListViewFillsTheTerminalWithTheDizBesideWhereWide) {
    REQUIRE_TMUX();
    TempDir d;
    for (int i = 1; i <= 70; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "P%02d.ANS", i);
        d.file(name, "picture " + std::to_string(i) + "\r\n");
    }
    d.file("FILE_ID.DIZ", "THE PACK OF SEVENTY\r\nsecond line\r\n");
    struct Size {
        int w, h;
        int entries;  // rows of entries in sight
        bool beside;
    };
    for (const Size& s : std::vector<Size>{{80, 25, 23, false}, {80, 50, 48, false}, {200, 60, 58, true}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        Tmux t(d.p.string(), program() + " -n --instant .", s.w, s.h);
        ASSERT_TRUE(t.wait_for("ESC=QUIT")) << t.screen();
        t.keys("Tab");
        ASSERT_TRUE(t.wait_for("name             title")) << t.screen();
        auto [hx, hy] = find_cell(t, "name             title");
        EXPECT_EQ(hy, 1) << "the columns' names on the terminal's first row\n" << t.screen();
        auto listed = [&](int i) {
            char name[16];
            std::snprintf(name, sizeof name, "P%02d.ANS", i);
            return find_cell(t, name);
        };
        // FILE_ID.DIZ first, then P01 ...: the last in sight is P(entries - 1), on the row over row 25.
        EXPECT_EQ(listed(s.entries - 1).second, s.h - 1) << t.screen();
        EXPECT_EQ(listed(s.entries).second, 0) << t.screen();
        EXPECT_EQ(find_cell(t, "THE PACK OF SEVENTY").second != 0, s.beside) << t.screen();
        if (s.beside) {
            auto [dx, dy] = find_cell(t, "THE PACK OF SEVENTY");
            EXPECT_EQ(dx, 82);
            EXPECT_EQ(dy, 1);
            t.keys("Down");  // P01: its first screen under the DIZ
            ASSERT_TRUE(t.wait_for("picture 1")) << t.screen();
            EXPECT_EQ(find_cell(t, "picture 1"), std::make_pair(82, 5)) << t.screen();
            t.keys("Up");
        }
        // A page is the rows in sight but one; the bar stays in sight.
        t.keys("PageDown");
        ASSERT_TRUE(t.wait_for(std::to_string(s.entries) + "/71")) << t.screen();
        t.keys("End");
        ASSERT_TRUE(t.wait_for("71/71")) << t.screen();
        EXPECT_EQ(listed(70).second, s.h - 1) << t.screen();
        // A click on the view's third row of entries (above the screen on a tall terminal).
        t.keys("Home");
        ASSERT_TRUE(t.wait_for("1/71")) << t.screen();
        auto [px, py] = listed(3);
        ASSERT_EQ(py, 5) << t.screen();
        mouse(t, 0, px, py);
        mouse(t, 0, px, py, false);
        ASSERT_TRUE(t.wait_for("4/71")) << t.screen();
        // Shown and back: the view as it was.
        t.keys("Enter");
        ASSERT_TRUE(t.wait_for("[PAUSE]")) << t.screen();
        t.keys("Escape");
        ASSERT_TRUE(t.wait_for("name             title")) << t.screen();
        EXPECT_EQ(find_cell(t, "name             title").second, 1) << t.screen();
        EXPECT_EQ(find_cell(t, "THE PACK OF SEVENTY").second != 0, s.beside) << t.screen();
        t.keys("Tab");
        ASSERT_TRUE(t.wait_for("ESC=QUIT")) << t.screen();
        EXPECT_EQ(t.screen().find("THE PACK OF SEVENTY"), std::string::npos) << t.screen();
        t.keys("q");
        ASSERT_EQ(t.wait_exit(), 0) << t.screen();
    }
    // The terminal resized under the view: laid out again without a key.
    Tmux t(d.p.string(), program() + " -n --instant .", 80, 25);
    ASSERT_TRUE(t.wait_for("ESC=QUIT")) << t.screen();
    t.keys("Tab");
    ASSERT_TRUE(t.wait_for("name             title")) << t.screen();
    t.resize(200, 60);
    ASSERT_TRUE(t.wait_for("THE PACK OF SEVENTY")) << t.screen();
    EXPECT_EQ(find_cell(t, "P57.ANS").second, 59) << t.screen();
    t.resize(80, 50);
    ASSERT_TRUE(t.wait_for("P47.ANS")) << t.screen();
    EXPECT_EQ(t.screen().find("THE PACK OF SEVENTY"), std::string::npos) << t.screen();
    t.keys("q");
    ASSERT_EQ(t.wait_exit(), 0) << t.screen();
}

// A zip inside a zip at 80 x 25: Enter opens the inner one in place, its
// member is shown, Esc comes back to the bar on it.
TEST(BrowseTerminal, AnArchiveInsideAnArchiveOpensAndEscComesBack) {
    REQUIRE_TMUX();
    TempDir d;
    write_archive(d.path("OUTER.ZIP"),
                  {{"A.ANS", "outer a\r\n"}, {"INNER.ZIP", archive_bytes({{"DEEP.ANS", "the deep one\r\n"}})}});
    Tmux t(d.p.string(), program() + " -n --instant OUTER.ZIP", 80, 25);
    ASSERT_TRUE(t.wait_for("1/2")) << t.screen();
    t.keys("End");
    ASSERT_TRUE(t.wait_for("2/2")) << t.screen();
    EXPECT_NE(last_line(t).find("INNER.ZIP"), std::string::npos) << last_line(t);
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("DEEP.ANS")) << t.screen();
    ASSERT_TRUE(t.wait_for("1/1")) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("the deep one")) << t.screen();
    ASSERT_TRUE(t.wait_for("[PAUSE]")) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("ESC=QUIT")) << t.screen();
    EXPECT_NE(last_line(t).find("DEEP.ANS"), std::string::npos) << last_line(t);
    t.keys("Escape");  // out of the inner zip, the bar on it
    ASSERT_TRUE(t.wait_for("2/2")) << t.screen();
    EXPECT_NE(last_line(t).find("INNER.ZIP"), std::string::npos) << last_line(t);
    EXPECT_NE(t.screen().find("A.ANS"), std::string::npos) << t.screen();
    t.keys("Escape");
    ASSERT_EQ(t.wait_exit(), 0) << t.screen();
}
