// The program in kitty and in xterm (as a VT340) on a private X server: it
// must find out by itself that the terminal draws pixels, then show a
// picture exactly as kyx-render --png draws it (in xterm, whose sixel
// colours are kept at reduced precision, the same pixels in the same
// colour classes, each within 8), stop and go on with Ctrl-Z and fg, and
// leave no image behind. In tmux it stays text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tempdir.h"
#include "x11.h"

namespace {

namespace fs = std::filesystem;

const std::string bin = KYX_BINARY_DIR;
const fs::path fonts = (fs::path(KYX_SOURCE_DIR) / ".." / "shared" / "fonts").lexically_normal();

// kyx-render's picture of a file (the demo's every-glyph one), 9 pixels a cell.
bool expected(const th::TempDir& d, th::Shot& want, const char* file = "CHARSET.KYX") {
    const std::string png = d.path("want.png");
    std::string cmd = bin + "/kyx-render --9 --png " + th::quote(png) + " " + th::quote(d.path(file));
    if (std::system((cmd + " 2>/dev/null").c_str()) == 0) return th::read_png(png, want);
    // Without a font of its own: the ROM's, as a PSF.
    std::ifstream rom(fonts / "IBM_VGA_8x16.bin", std::ios::binary);
    std::string glyphs((std::istreambuf_iterator<char>(rom)), std::istreambuf_iterator<char>());
    if (glyphs.size() != 4096) return false;
    std::ofstream(d.path("vga.psf"), std::ios::binary) << std::string("\x36\x04\x00\x10", 4) << glyphs;
    cmd += " --font " + th::quote(d.path("vga.psf"));
    return std::system(cmd.c_str()) == 0 && th::read_png(png, want);
}

// Rows 1 to 24: the viewer's prompt takes row 25.
th::Shot picture(const th::Shot& s) {
    th::Shot p = s;
    p.h = 24 * 16;
    p.px.resize(size_t(p.w) * size_t(p.h));
    return p;
}

void setup(th::TempDir& d) { fs::copy_file(fs::path(KYX_SOURCE_DIR) / "demo" / "CHARSET.KYX", d.p / "CHARSET.KYX"); }

bool exact(uint32_t a, uint32_t b) { return a == b; }
bool within8(uint32_t a, uint32_t b) {
    for (int s = 0; s <= 16; s += 8) {
        int d = int((a >> s) & 0xFF) - int((b >> s) & 0xFF);
        if (d < -8 || d > 8) return false;
    }
    return true;
}

// Waits up to ms for the shot to hold want; its place, or {-1, -1}.
template <class Match>
std::pair<int, int> wait_for(const th::Xvfb& x, const th::TempDir& d, const th::Shot& want, Match m, th::Shot& s,
                             int ms = 20000) {
    for (int t = 0; t < ms; t += 500) {
        if (x.shot(s, d.path("shot.png"))) {
            auto at = th::find(s, want, m);
            if (at.first >= 0) return at;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    // Kept for a look: what the screen showed instead.
    std::error_code ec;
    fs::copy_file(d.path("shot.png"), bin + "/pixels-x-failed.png", fs::copy_options::overwrite_existing, ec);
    return {-1, -1};
}

// Every pixel of the window's area below its top rows is the background:
// no image and no picture left.
bool blank_below(const th::Shot& s, int x0, int y0, int x1, int y1, uint32_t bg) {
    for (int y = y0; y < y1 && y < s.h; ++y)
        for (int x = x0; x < x1 && x < s.w; ++x)
            if (s.at(x, y) != bg) return false;
    return true;
}

// Each colour of want is one colour in the shot.
bool same_classes(const th::Shot& s, const th::Shot& want, std::pair<int, int> at) {
    std::map<uint32_t, uint32_t> to;
    for (int y = 0; y < want.h; ++y)
        for (int x = 0; x < want.w; ++x) {
            auto [it, fresh] = to.emplace(want.at(x, y), s.at(at.first + x, at.second + y));
            if (!fresh && it->second != s.at(at.first + x, at.second + y)) return false;
        }
    return true;
}

struct Run {
    const char* terminal;
    std::string (*command)(const std::string& shell);
    bool exact;
};

std::string kitty(const std::string& shell) {
    return "LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o initial_window_width=1000 -o initial_window_height=700 "
           "-o window_padding_width=0 -o remember_window_size=no -o background=#000000 " + shell;
}
std::string xterm(const std::string& shell) {
    return "xterm -ti vt340 -geometry 130x36+0+0 -fn fixed -bg black -fg white -xrm 'XTerm*numColorRegisters: 256' "
           "-xrm 'XTerm*allowSendEvents: true' "
           "-e " + shell;
}

// An interactive shell with job control in the terminal; the program typed into it.
void picture_stop_go_leave(const Run& r) {
    th::Xvfb x(1280, 800);
    REQUIRE_X(x, r.terminal);
    th::TempDir d;
    setup(d);
    th::Shot want, s;
    ASSERT_TRUE(expected(d, want)) << "kyx-render --png failed";
    want = picture(want);
    // No history file: the shell would write one into the folder as it is removed.
    th::Child term(x.cmd("PS1='$ ' HISTFILE= HOME=" + th::quote(d.p.string()) + " " +
                         r.command("bash --norc --noprofile -i")));
    std::string w = x.window(r.terminal);
    ASSERT_FALSE(w.empty()) << r.terminal << " did not open a window";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    x.type(w, "cd " + d.p.string() + " && " + bin + "/kyx-pakv -n --instant . ; echo done $?\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    x.keys(w, "Return");
    auto m = r.exact ? exact : within8;
    auto at = wait_for(x, d, want, m, s);
    ASSERT_GE(at.first, 0) << "the picture as kyx-render draws it is not on the screen";
    if (!r.exact) {
        EXPECT_TRUE(same_classes(s, want, at));
    }

    // Ctrl-Z: the terminal is the shell's again, the picture gone; fg: back.
    x.keys(w, "ctrl+z");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(x.shot(s, d.path("shot.png")));
    EXPECT_LT(th::find(s, want, m).first, 0) << "the picture stayed after Ctrl-Z";
    x.type(w, "fg\n");
    auto again = wait_for(x, d, want, m, s);
    EXPECT_EQ(again, at) << "fg did not bring the picture back where it was";

    // Esc back to the list, Esc out: nothing of the pictures stays.
    x.keys(w, "Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    x.keys(w, "Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    ASSERT_TRUE(x.shot(s, d.path("shot.png")));
    EXPECT_TRUE(blank_below(s, at.first, at.second + 80, at.first + want.w, at.second + want.h, 0x000000))
        << "something of the picture is left on the screen";
}

TEST(PixelsX, KittyShowsThePictureAsKyxRenderDrawsIt) { picture_stop_go_leave({"kitty", kitty, true}); }

TEST(PixelsX, XtermShowsThePictureInSixel) { picture_stop_go_leave({"xterm", xterm, false}); }

// A real PabloDraw file in 24-bit colour, in kitty: the screen at its
// closing prompt exactly as kyx-render's truecolour PNG of it.
TEST(PixelsX, KittyShowsTwentyFourBitColourExactly) {
    const char* env = std::getenv("KYX_PACKS");
    const fs::path zip = (env && *env ? fs::path(env) : (fs::path(KYX_SOURCE_DIR) / ".." / "shared" / "packs").lexically_normal()) /
                         "Baud_Dudes.zip";
    if (!fs::is_regular_file(zip)) GTEST_SKIP() << "packs not found (set KYX_PACKS or put them at ../shared/packs): skipped";
    th::Xvfb x(1280, 800);
    REQUIRE_X(x, "kitty");
    th::TempDir d;
    const std::string art = th::run("unzip -p " + th::quote(zip.string()) + " " + th::quote("Baud Dudes/misfit-vault-boy.ANS"));
    ASSERT_GT(art.size(), 10000u);
    std::ofstream(d.path("VAULT.ANS"), std::ios::binary) << art;
    th::Shot want, s;
    const std::string png = d.path("want.png");
    ASSERT_EQ(std::system((bin + "/kyx-render --9 --png " + th::quote(png) + " " + th::quote(d.path("VAULT.ANS"))).c_str()), 0);
    ASSERT_TRUE(th::read_png(png, want));
    want = picture(want);
    th::Child term(x.cmd(kitty("sh -c " + th::quote("cd " + d.p.string() + " && " + bin +
                                                     "/kyx-pakv -n --instant VAULT.ANS; sleep 60"))));
    std::string w = x.window("kitty");
    ASSERT_FALSE(w.empty()) << "kitty did not open a window";
    EXPECT_GE(wait_for(x, d, want, exact, s).first, 0) << "the picture as kyx-render draws it is not on the screen";
}

// A BinaryText picture of w columns and 24 rows (below the prompt's row),
// no blink, in a folder of its own: kyx-render's PNG beside it would be
// shown as the image it is.
void wide_bin(const th::TempDir& d, int w) {
    std::string cells;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < w; ++x) {
            cells += char((x * 7 + y * 13) % 256);
            cells += char(((x / 10 + y) % 8) << 4 | ((x + y * 3) % 15 + 1));
        }
    fs::create_directory(d.p / "art");
    std::ofstream out(d.path("art/WIDE.BIN"), std::ios::binary);
    out << cells;
    if (w == 160) return;  // BinaryText's width without SAUCE
    // SAUCE: BinaryText (5), the width in halves as its file type.
    std::string sauce = "\x1aSAUCE00" + std::string(35 + 20 + 20 + 8, ' ');
    for (int i = 0; i < 4; ++i) sauce += char((cells.size() >> (8 * i)) & 0xFF);
    sauce += char(5);
    sauce += char(w / 2);
    sauce += std::string(129 - sauce.size(), '\0');
    out << sauce;
}

th::Shot crop(const th::Shot& s, int x0, int w) {
    th::Shot c;
    c.w = w;
    c.h = s.h;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < w; ++x) c.px.push_back(s.at(x0 + x, y));
    return c;
}

std::string kitty_in(const th::TempDir& d) {
    return "LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o initial_window_width=1500 -o initial_window_height=700 "
           "-o window_padding_width=0 -o remember_window_size=no -o background=#000000 sh -c " +
           th::quote("cd " + d.path("art") + " && " + bin + "/kyx-pakv -n --instant .; sleep 60");
}

// 160 columns in a kitty 1,500 pixels wide: drawn whole at scale 1, every
// column as kyx-render draws it, not the 80 of the list's scale.
TEST(PixelsX, KittyShowsA160ColumnPictureWhole) {
    th::Xvfb x(1600, 900);
    REQUIRE_X(x, "kitty");
    th::TempDir d;
    wide_bin(d, 160);
    th::Shot want, s;
    ASSERT_TRUE(expected(d, want, "art/WIDE.BIN")) << "kyx-render --png failed";
    ASSERT_EQ(want.w, 160 * 9);
    th::Child term(x.cmd(kitty_in(d)));
    std::string w = x.window("kitty");
    ASSERT_FALSE(w.empty()) << "kitty did not open a window";
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    x.keys(w, "Return");
    EXPECT_GE(wait_for(x, d, want, exact, s).first, 0) << "the 160 columns as kyx-render draws them are not on the screen";
    x.keys(w, "Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    x.keys(w, "Escape");
}

// 400 columns do not fit 1,500 pixels: at scale 1 as many as fit, from
// the left; Right at the prompt moves them 8 columns on.
TEST(PixelsX, KittyPansA400ColumnPicture) {
    th::Xvfb x(1600, 900);
    REQUIRE_X(x, "kitty");
    th::TempDir d;
    wide_bin(d, 400);
    th::Shot want, s;
    ASSERT_TRUE(expected(d, want, "art/WIDE.BIN")) << "kyx-render --png failed";
    ASSERT_EQ(want.w, 400 * 9);
    th::Child term(x.cmd(kitty_in(d)));
    std::string w = x.window("kitty");
    ASSERT_FALSE(w.empty()) << "kitty did not open a window";
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    x.keys(w, "Return");
    const th::Shot left = crop(want, 0, 1000), on = crop(want, 8 * 9, 1000);
    const auto at = wait_for(x, d, left, exact, s);
    ASSERT_GE(at.first, 0) << "the first columns as kyx-render draws them are not on the screen";
    EXPECT_LT(at.first, 9) << "the view starts at the window's left";
    x.keys(w, "Right");
    EXPECT_EQ(wait_for(x, d, on, exact, s), at) << "Right did not move the view 8 columns";
    x.keys(w, "Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    x.keys(w, "Escape");
}

// The same kitty, with tmux inside: text, never pixels.
TEST(PixelsX, InsideTmuxTheScreenIsText) {
    th::Xvfb x(1280, 800);
    REQUIRE_X(x, "kitty", "tmux");
    th::TempDir d;
    setup(d);
    th::Shot want, s;
    ASSERT_TRUE(expected(d, want));
    want = picture(want);
    std::string sock = "kyx-px-" + std::to_string(getpid());
    th::Child term(x.cmd(kitty("tmux -L " + sock + " -f /dev/null new-session " + th::quote("cd " + d.p.string() +
                                                                                           " && " + bin +
                                                                                           "/kyx-pakv -n --instant .; sleep 60"))));
    std::string w = x.window("kitty");
    ASSERT_FALSE(w.empty());
    // The pane as text, once it holds what, or as it is after 20 s.
    auto pane_with = [&](const char* what) {
        std::string pane;
        for (int t = 0; t < 20000; t += 200) {
            pane = th::run("tmux -L " + sock + " capture-pane -p -t 0 2>/dev/null");
            if (pane.find(what) != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return pane;
    };
    const std::string list = pane_with("CHARSET");
    x.keys(w, "Return");
    const std::string pane = pane_with("code page 437");
    std::system(("tmux -L " + sock + " kill-server 2>/dev/null").c_str());
    EXPECT_NE(list.find("CHARSET"), std::string::npos) << "no list in the pane:\n" << list;
    EXPECT_NE(pane.find("code page 437"), std::string::npos) << "the picture is not drawn as text:\n" << pane;
    ASSERT_TRUE(x.shot(s, d.path("shot.png")));
    EXPECT_LT(th::find(s, want, exact).first, 0);
}

}  // namespace
