// A terminal of 80 x 24, the usual default: asked for a 25th row where it
// can grow (the test plays such a terminal on a pty), and otherwise (tmux
// cannot) shown through a view of 24 of the 25 rows.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "pty.h"
#include "tempdir.h"
#include "tmux.h"

using namespace th;

namespace {

// The program asks for 25 rows, the terminal grows, and on the way out it
// is asked back to 80 x 24; a terminal of 25 rows is never asked anything.
TEST(Rows, ATerminalThatGrowsIsAskedAndGivenItsSizeBack) {
    TempDir d;
    d.file("A.KYX", "a file\r\n");
    int master = -1;
    pid_t pid = spawn_on_pty(d.p.string(), master, 80, 24);
    ASSERT_GT(pid, 0);
    std::string out;
    ASSERT_TRUE(read_until(master, out, "\x1b[8;25;80t", 5000)) << testing::PrintToString(out);
    set_size(master, 80, 25);  // as xterm does: the kernel tells the program by SIGWINCH
    ASSERT_TRUE(read_until(master, out, "[P", 10000)) << "the intro's prompt";
    EXPECT_EQ(out.find("80x24:"), std::string::npos) << "no hint once it is 25 rows";
    kill(pid, SIGTERM);
    EXPECT_TRUE(read_until(master, out, "\x1b[8;24;80t", 5000)) << testing::PrintToString(out.substr(out.size() - 80));
    int st = ended(pid, 5000);
    if (st == -1) kill(pid, SIGKILL);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 128 + SIGTERM) << st;
    close(master);

    TempDir e;
    e.file("A.KYX", "a file\r\n");
    pid = spawn_on_pty(e.p.string(), master, 80, 25);
    out.clear();
    ASSERT_TRUE(read_until(master, out, "[P", 10000));
    kill(pid, SIGTERM);
    read_until(master, out, "never", 1000);
    EXPECT_EQ(out.find("\x1b[8;25;80t"), std::string::npos);
    if (ended(pid, 5000) == -1) kill(pid, SIGKILL);
    close(master);
}

// tmux does not grow: the chooser in 24 rows, with its list and bar in
// sight, a file viewed, and out again with the terminal as it was.
TEST(Rows, InTmuxAt80x24TheChooserIsUsable) {
    REQUIRE_TMUX();
    TempDir d;
    d.file("FIRST.KYX", "\x1b[1;33mthe first file\r\n");
    d.file("SECOND.KYX", "second\r\n");
    Tmux t(d.p.string(), program(), 80, 24);
    EXPECT_TRUE(t.wait_for("80x24: rows scroll to follow; make the terminal 25 rows tall for the full view", 5000))
        << t.screen();
    ASSERT_TRUE(t.to_chooser()) << t.screen();
    EXPECT_EQ(t.format("#{pane_height}"), "24\n");
    std::string s = t.settled(false);
    EXPECT_NE(s.find("FIRST.KYX"), std::string::npos) << s;
    EXPECT_NE(s.find("SECOND.KYX"), std::string::npos) << s;
    // the bar: the first name on blue
    std::string e = t.settled(true);
    size_t at = e.find("FIRST.KYX");
    ASSERT_NE(at, std::string::npos);
    size_t sgr = e.rfind("\x1b[", at);
    ASSERT_NE(sgr, std::string::npos);
    std::string pen = e.substr(sgr, at - sgr);
    EXPECT_TRUE(pen.find("44") != std::string::npos || pen.find("48;5;19") != std::string::npos ||
                pen.find("48;2;0;0;170") != std::string::npos) << testing::PrintToString(pen);

    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("the first file")) << t.screen();
    ASSERT_TRUE(t.wait_for("[PAUSE]")) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("ESC=QUIT")) << t.screen();
    t.keys("Escape");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_TRUE(t.modes_restored());
    EXPECT_EQ(t.format("#{alternate_on}"), "0\n");
    EXPECT_EQ(t.format("#{cursor_flag}"), "1\n");
    EXPECT_EQ(t.screen().substr(0, 26), "Coded By Moonreef  KyX '93");
}

}  // namespace
