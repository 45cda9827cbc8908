// The whole program in tmux on a zip of pictures of the formats beside
// ANSI: row 25 names each, Enter shows an XBin 120 columns wide on 80
// (its first 80, and the prompt's row says so) in its palette's nearest colours, the look-back reaches its top, and Esc goes
// back to the list.
#include <gtest/gtest.h>

#include <string>

#include "packs.h"
#include "tempdir.h"
#include "tmux.h"

using namespace th;

namespace {
std::string le16(int v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
}  // namespace

TEST(FormatsTerm, AnXBinInAZipThroughTheWholeProgram) {
    REQUIRE_TMUX();
    TempDir d;
    // 120 x 40, rows "row N" in colour 1, which its palette makes a light green.
    std::string xb = std::string("XBIN\x1a", 5) + le16(120) + le16(40) + char(16) + char(1);
    std::string pal(48, '\0');
    pal[3] = 21, pal[4] = 63, pal[5] = 21;
    xb += pal;
    for (int y = 0; y < 40; ++y) {
        std::string line = "row " + std::to_string(y);
        line.resize(120, '.');
        for (char c : line) xb += c, xb += '\x01';
    }
    write_archive(d.path("p.zip"), {{"PHOTO.ANS", "%PDF-1.4 not art"}, {"PIC.XB", xb}});
    Tmux t(d.p.string(), program() + " -n p.zip");
    ASSERT_TRUE(t.wait_for("1/2", 10000)) << t.screen();
    ASSERT_TRUE(t.wait_for("not a picture")) << t.screen();
    t.keys("Down");
    ASSERT_TRUE(t.wait_for("PIC.XB  XBin 120 columns")) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("[PAUSE]")) << t.screen();
    const std::string s = t.screen();
    EXPECT_EQ(s.find("row 39" + std::string(74, '.')), s.rfind('\n', s.find("row 39")) + 1) << s;
    EXPECT_EQ(s.find("row 0."), std::string::npos) << s;
    EXPECT_NE(t.screen(true).find("row 39"), std::string::npos);
    EXPECT_NE(s.find("columns 1-80 of 120  rows 17-41 of 41"), std::string::npos) << s;
    t.keys("Home");
    ASSERT_TRUE(t.wait_for("row 0.")) << t.screen();
    EXPECT_EQ(t.screen().find("row 0."), 0u);
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("ESC=QUIT")) << t.screen();
    t.keys("Escape");
    ASSERT_EQ(t.wait_exit(), 0) << t.screen();
}
