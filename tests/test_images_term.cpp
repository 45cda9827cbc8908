// Images of a pack through the whole program: in tmux as chafa's symbols
// in the terminal's colours; on a private X server, in kitty as a picture
// fitted to the window, its aspect kept, and in xterm likewise as sixel.
// In each a key goes back to the list, and nothing of the picture stays.
#include <gtest/gtest.h>

#include <string>

#include "make_images.h"
#include "tempdir.h"
#include "x11.h"

using namespace th;

namespace {

const std::string bin = KYX_BINARY_DIR;

// Four flat quarters in colours nothing else on the screen has; a diagonal
// across the top pair, so that text mode needs symbols other than spaces.
constexpr uint32_t quarter[] = {0xD02010, 0x1040C0, 0x20B040, 0xE0C020};
Rgba quarters(int w, int h, bool diagonal) {
    Rgba p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int q = (y >= h / 2) * 2 + (x >= w / 2);
            if (diagonal && y < h / 2) q = x * h < y * w * 2 ? 0 : 1;
            uint8_t* px = p.at(x, y);
            px[0] = uint8_t(quarter[q] >> 16), px[1] = uint8_t(quarter[q] >> 8), px[2] = uint8_t(quarter[q]), px[3] = 255;
        }
    return p;
}

bool has_symbols(const std::string& s) {
    // The block elements, U+2580-U+259F, as UTF-8: E2 96 80-9F.
    for (size_t i = 0; i + 2 < s.size(); ++i)
        if (uint8_t(s[i]) == 0xE2 && uint8_t(s[i + 1]) == 0x96 && uint8_t(s[i + 2]) >= 0x80 &&
            uint8_t(s[i + 2]) <= 0x9F && uint8_t(s[i + 2]) != 0x88)
            return true;
    return false;
}

// A screen pixel of colour c: exactly, or each channel within tol (xterm
// keeps sixel colours in percent).
bool is(uint32_t px, uint32_t c, int tol) {
    for (int sh = 0; sh <= 16; sh += 8)
        if (std::abs(int((px >> sh) & 0xFF) - int((c >> sh) & 0xFF)) > tol) return false;
    return true;
}

// The box that holds every pixel of colour c, and whether all of it is c.
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool whole = false;
    int w() const { return x1 - x0 + 1; }
    int h() const { return y1 - y0 + 1; }
};
Box box_of(const Shot& s, uint32_t c, int tol = 0) {
    Box b;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            if (is(s.at(x, y), c, tol)) b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x),
                                 b.y1 = std::max(b.y1, y);
    if (b.x1 < 0) return b;
    b.whole = true;
    for (int y = b.y0; y <= b.y1 && b.whole; ++y)
        for (int x = b.x0; x <= b.x1; ++x)
            if (!is(s.at(x, y), c, tol)) {
                b.whole = false;
                break;
            }
    return b;
}

}  // namespace

TEST(ImagesTerm, InTmuxAPictureIsChafasSymbolsAndTheListComesBack) {
    REQUIRE_TMUX();
    TempDir d;
    d.file("A.ANS", "\x1b[1;33mart\r\n");
    d.file("PHOTO.PNG", png(quarters(64, 48, true)));
    Tmux t(d.p.string(), program() + " -n .", 100, 30);
    ASSERT_TRUE(t.wait_for("1/2", 10000)) << t.screen();
    t.keys("Down");
    ASSERT_TRUE(t.wait_for("PHOTO.PNG  PNG image, 64 x 48")) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.idle()) << t.screen();
    const std::string plain = t.screen(), coloured = t.screen(true);
    EXPECT_TRUE(has_symbols(plain)) << plain;
    EXPECT_EQ(plain.find("ESC=QUIT"), std::string::npos) << "the list still shows:\n" << plain;
    EXPECT_NE(coloured.find("\x1b["), std::string::npos);
    // Fitted to the window: it reaches two opposite edges, the aspect kept
    // (64 x 48 in cells twice as tall as wide: 4 columns to 1.5 rows).
    int top = -1, bottom = -1, left = 1 << 30, right = -1, y = 0;
    for (size_t at = 0; at < plain.size(); ++y) {
        const size_t nl = plain.find('\n', at);
        const std::string line = plain.substr(at, nl - at);
        const size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos) {
            if (top < 0) top = y;
            bottom = y;
            left = std::min(left, int(first));
            right = std::max(right, int(line.find_last_not_of(' ')));
        }
        at = nl == std::string::npos ? plain.size() : nl + 1;
    }
    EXPECT_EQ(top, 0) << plain;
    EXPECT_EQ(bottom, 29) << plain;
    EXPECT_GT(left, 0) << "centred, not at the left edge";
    t.keys("x");
    ASSERT_TRUE(t.wait_for("ESC=QUIT")) << t.screen();
    EXPECT_NE(t.screen().find("PHOTO.PNG  PNG image, 64 x 48"), std::string::npos) << t.screen();
    // The 80 x 25 screen is centred in the 100 x 30 pane: the margins are blank again.
    const std::string after = t.screen();
    EXPECT_EQ(after.substr(0, after.find('\n')).find_first_not_of(' '), std::string::npos)
        << "something of the picture stays above the list:\n" << after;
    t.keys("Escape");
    ASSERT_EQ(t.wait_exit(), 0) << t.screen();
    EXPECT_TRUE(t.modes_restored());
}

namespace {

struct Run {
    const char* terminal;
    std::string command;
    int tol;
};

void pixels_fitted_then_gone(const Run& r) {
    Xvfb x(1280, 800);
    REQUIRE_X(x, r.terminal);
    TempDir d;
    const int w = 60, h = 40;
    d.file("A.ANS", "\x1b[1;33mart\r\n");
    d.file("PHOTO.PNG", png(quarters(w, h, false)));
    Child term(x.cmd("HISTFILE= " + r.command));  // the shell's history written nowhere
    const std::string win = x.window(r.terminal);
    ASSERT_FALSE(win.empty()) << r.terminal << " did not open a window";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    x.type(win, "cd " + d.p.string() + " && " + bin + "/kyx-pakv -n . ; echo done $?\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    x.keys(win, "Down Return");
    Shot s;
    Box b[4];
    bool seen = false;
    for (int t = 0; t < 20000 && !seen; t += 500) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (!x.shot(s, d.path("shot.png"))) continue;
        for (int q = 0; q < 4; ++q) b[q] = box_of(s, quarter[q], r.tol);
        seen = b[0].whole && b[3].whole;
    }
    if (!seen) std::filesystem::copy_file(d.path("shot.png"), bin + "/images-x-failed.png",
                                          std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(seen) << "the picture's colours are not on the screen as whole rectangles";
    // Each quarter a whole rectangle of its colour, in its place, all the
    // same size: the picture grown by a whole number, its aspect kept.
    for (int q = 0; q < 4; ++q) {
        EXPECT_TRUE(b[q].whole) << q;
        EXPECT_EQ(b[q].w(), b[0].w()) << q;
        EXPECT_EQ(b[q].h(), b[0].h()) << q;
    }
    EXPECT_EQ(b[1].x0, b[0].x1 + 1);
    EXPECT_EQ(b[2].y0, b[0].y1 + 1);
    EXPECT_EQ(b[0].w() % (w / 2), 0);
    EXPECT_EQ(b[0].w() / (w / 2), b[0].h() / (h / 2));
    EXPECT_GE(b[0].w() / (w / 2), 5) << "fitted to the window, not left small";

    // A key: the list again, nothing of the picture left; Esc out likewise.
    x.keys(win, "space");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(x.shot(s, d.path("shot.png")));
    EXPECT_LT(box_of(s, quarter[0], r.tol).x1, 0) << "the picture stayed over the list";
    x.keys(win, "Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    ASSERT_TRUE(x.shot(s, d.path("shot.png")));
    for (uint32_t c : quarter) EXPECT_LT(box_of(s, c, r.tol).x1, 0) << std::hex << c;
}

}  // namespace

TEST(ImagesTerm, InKittyAPictureIsPixelsFittedToTheWindowAndGoesWithAKey) {
    pixels_fitted_then_gone({"kitty",
                             "LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o initial_window_width=1000 -o "
                             "initial_window_height=700 -o window_padding_width=0 -o remember_window_size=no -o "
                             "background=#000000 bash --norc --noprofile -i",
                             0});
}

TEST(ImagesTerm, InXtermAPictureIsSixelFittedToTheWindowAndGoesWithAKey) {
    pixels_fitted_then_gone({"xterm",
                             "xterm -ti vt340 -geometry 130x36+0+0 -fn fixed -bg black -fg white -xrm "
                             "'XTerm*numColorRegisters: 256' -xrm 'XTerm*allowSendEvents: true' -e bash --norc "
                             "--noprofile -i",
                             8});
}
