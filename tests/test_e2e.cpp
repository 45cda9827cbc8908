// The whole program in a real terminal (tmux), as a person uses it.
#include <gtest/gtest.h>

#include "tempdir.h"
#include "tmux.h"

using namespace th;

namespace {

void pack(const TempDir& d, int n) {
    for (int i = 0; i < n; ++i)
        d.file("ART" + std::to_string(i) + ".KYX",
               "\x1b[1;33;44mPicture " + std::to_string(i) + "\x1b[0m\r\n%second part\r\n");
}

// The terminal is as it was: modes, normal screen, cursor shown.
void expect_restored(const Tmux& t) {
    EXPECT_TRUE(t.modes_restored());
    EXPECT_EQ(t.format("#{alternate_on}"), "0\n");
    EXPECT_EQ(t.format("#{cursor_flag}"), "1\n");
}

}  // namespace

TEST(EndToEnd, IntroHelpChooserViewFadeAndExit) {
    REQUIRE_TMUX();
    TempDir d;
    pack(d, 14);
    Tmux t(d.p.string(), program(), 80, 25);
    ASSERT_TRUE(t.wait_for("[PAUSE]")) << t.screen();
    EXPECT_NE(t.screen().find("1. Scroll through the ANSi Files list."), std::string::npos);
    t.keys("Space");
    ASSERT_TRUE(t.wait_for("ESC=QUIT")) << t.screen();
    t.keys("Down");
    t.keys("Down");
    t.keys("PageDown");
    t.keys("Up");
    ASSERT_TRUE(t.wait_for("ART")) << t.screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string list = t.screen(true);
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("[PAUSE]")) << t.screen();
    EXPECT_NE(t.screen().find("Picture"), std::string::npos);
    t.keys("Space");
    ASSERT_TRUE(t.wait_for("second part")) << t.screen();
    t.keys("Space");
    ASSERT_TRUE(t.wait_for("ESC=QUIT")) << t.screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(t.screen(true), list);  // the list exactly as it was
    t.keys("Escape");
    ASSERT_EQ(t.wait_exit(), 0) << t.screen();
    std::string s = t.screen();
    EXPECT_EQ(s.substr(0, s.find('\n')), "Coded By Moonreef  KyX '93");
    expect_restored(t);
    // The credit line keeps its colours on the user's screen.
    std::string coloured = t.screen(true);
    EXPECT_NE(coloured.find("Cod"), std::string::npos);
    EXPECT_NE(coloured.find("\x1b["), std::string::npos);
}

TEST(EndToEnd, NoTerminalGivesAClearErrorAndNonZeroExit) {
    std::string out = run("setsid " + program() + " </dev/null >/dev/null 2>&1; echo $?");
    EXPECT_NE(out, "0\n");
    std::string msg = run("setsid " + program() + " </dev/null 2>&1 >/dev/null");
    EXPECT_NE(msg.find("kyx-pakv"), std::string::npos) << msg;
    EXPECT_EQ(std::count(msg.begin(), msg.end(), '\n'), 1) << msg;
}
