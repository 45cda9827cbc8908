// The whole program in a real terminal (tmux), as a person uses it.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <utility>
#include <vector>

#include "cp437.h"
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

// A cell of capture-pane -e output: its glyph and its colours as tmux holds
// them ("" for tmux's default, else the SGR parameters that set it).
struct Shown {
    std::string g, fg, bg;
    bool bold = false;
};

// The first line of a capture-pane -e, a cell each.
std::vector<Shown> first_line(const std::string& text) {
    std::vector<Shown> cells;
    Shown pen;
    for (size_t i = 0; i < text.size() && text[i] != '\n';) {
        if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            size_t j = text.find('m', i);
            if (j == std::string::npos) break;
            std::vector<std::string> p;
            std::stringstream ss(text.substr(i + 2, j - i - 2));
            for (std::string part; std::getline(ss, part, ';');) p.push_back(part);
            if (p.empty()) p.push_back("0");
            for (size_t k = 0; k < p.size(); ++k) {
                const int n = std::atoi(p[k].c_str());
                auto extended = [&](std::string& c) {
                    size_t len = k + 1 < p.size() && p[k + 1] == "2" ? 5 : 3;
                    c.clear();
                    for (size_t m = k; m < k + len && m < p.size(); ++m) c += (m > k ? ";" : "") + p[m];
                    k += len - 1;
                };
                if (n == 0) pen = Shown{};
                else if (n == 1) pen.bold = true;
                else if (n == 22) pen.bold = false;
                else if (n == 38) extended(pen.fg);
                else if (n == 48) extended(pen.bg);
                else if (n == 39) pen.fg.clear();
                else if (n == 49) pen.bg.clear();
                else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) pen.fg = p[k];
                else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) pen.bg = p[k];
            }
            i = j + 1;
            continue;
        }
        const auto b = uint8_t(text[i]);
        const size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        Shown cell = pen;
        cell.g = text.substr(i, len);
        cells.push_back(cell);
        i += len;
    }
    return cells;
}

std::string rgb(int vga) {
    const uint32_t c = cp437::vga_rgb[size_t(vga)];
    return "38;2;" + std::to_string(c >> 16) + ";" + std::to_string((c >> 8) & 0xFF) + ";" + std::to_string(c & 0xFF);
}

}  // namespace

TEST(EndToEnd, IntroHelpChooserViewFadeAndExit) {
    REQUIRE_TMUX();
    TempDir d;
    pack(d, 14);
    // In RGB, so that every VGA colour of the credit line can be told apart.
    Tmux t(d.p.string(), program(), 80, 25, "env COLORTERM=truecolor TERM=xterm-256color");
    ASSERT_TRUE(t.wait_for("[PAUSE]")) << t.screen();
    EXPECT_NE(t.screen().find("1. Scroll through the ANSi Files list."), std::string::npos);
    t.keys("Space");
    ASSERT_TRUE(t.wait_for("ESC=QUIT")) << t.screen();
    t.keys("Down");
    t.keys("Down");
    t.keys("PageDown");
    t.keys("Up");
    ASSERT_TRUE(t.wait_for("ART")) << t.screen();
    const std::string list = t.settled(true);
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("[PAUSE]")) << t.screen();
    EXPECT_NE(t.screen().find("Picture"), std::string::npos);
    t.keys("Space");
    ASSERT_TRUE(t.wait_for("second part")) << t.screen();
    t.keys("Space");
    ASSERT_TRUE(t.wait_for("ESC=QUIT")) << t.screen();
    EXPECT_EQ(t.settled(true), list);  // the list exactly as it was
    t.keys("Escape");
    ASSERT_EQ(t.wait_exit(), 0) << t.screen();
    std::string s = t.screen();
    EXPECT_EQ(s.substr(0, s.find('\n')), "Coded By Moonreef  KyX '93");
    expect_restored(t);
    // The credit line keeps its colours on the user's screen, run by run as
    // the exit sequence sets them; a blank shows only its background.
    const std::vector<Shown> cells = first_line(t.screen(true));
    const std::vector<std::pair<int, int>> runs = {{3, 0x08}, {7, 0x07}, {3, 0x0F}, {3, 0x0B},
                                                   {4, 0x03}, {3, 0x09}, {3, 0x01}};
    size_t x = 0;
    for (auto [n, a] : runs)
        for (int i = 0; i < n; ++i, ++x) {
            ASSERT_LT(x, cells.size()) << t.screen(true);
            if (cells[x].g != " ") {
                EXPECT_EQ(cells[x].fg, rgb(a)) << "column " << x + 1 << " '" << cells[x].g << "'";
            }
            EXPECT_FALSE(cells[x].bold) << "column " << x + 1;
            EXPECT_TRUE(cells[x].bg.empty() || cells[x].bg == "4" + rgb(0).substr(1)) << "column " << x + 1;
        }
}

TEST(EndToEnd, NoTerminalGivesAClearErrorAndNonZeroExit) {
    std::string out = run("setsid " + program() + " </dev/null >/dev/null 2>&1; echo $?");
    EXPECT_NE(out, "0\n");
    std::string msg = run("setsid " + program() + " </dev/null 2>&1 >/dev/null");
    EXPECT_NE(msg.find("kyx-pakv"), std::string::npos) << msg;
    EXPECT_EQ(std::count(msg.begin(), msg.end(), '\n'), 1) << msg;
}
