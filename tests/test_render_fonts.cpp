// kyx-render's PNG fonts as a command draws them: the font SAUCE names,
// --font over it, and whole pictures for --png-dir.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "builtin_font.h"
#include "packs.h"
#include "tempdir.h"
#include "tmux.h"
#include "vga_rom.h"

using namespace th;

namespace {

std::string kyx_render() { return std::string(KYX_BINARY_DIR) + "/kyx-render"; }

struct Ran {
    std::string out, err;
    int code;
};

// cmd through sh, its standard error kept apart.
Ran exec(const std::string& cmd) {
    char tmpl[] = "/tmp/kyx-render-err-XXXXXX";
    close(mkstemp(tmpl));
    Ran r;
    r.out = run("(" + cmd + ") 2>" + quote(tmpl) + "; echo \" $?\"");
    const size_t sp = r.out.rfind(' ');
    r.code = std::atoi(r.out.c_str() + sp + 1);
    r.out.resize(sp);
    std::ifstream in(tmpl, std::ios::binary);
    r.err.assign(std::istreambuf_iterator<char>(in), {});
    std::remove(tmpl);
    return r;
}

constexpr std::array<uint32_t, 16> vga = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// art with a SAUCE record naming font, its flags as given.
std::string with_sauce(const std::string& art, uint8_t flags, const std::string& font) {
    std::string f = art + "\x1a" + "SAUCE00" + std::string(35 + 20 + 20, ' ') + "19940321";
    for (int i = 0; i < 4; ++i) f += char(art.size() >> (8 * i) & 0xFF);
    f += std::string("\x01\x01\x50\x00\x19\x00", 6) + std::string(4, '\0');  // ANSI, 80 x 25
    f += '\0';
    f += char(flags);
    f += (font + std::string(22, '\0')).substr(0, 22);
    return f;
}

}  // namespace

// Every byte a file can put on the screen (all but BEL, BS, TAB, LF, CR,
// ESC and the Ctrl-Z that ends it; the PNG writer's own test has those),
// drawn in the font its SAUCE names: each
// cell's pixels are the IBM VGA ROM's glyph, or for an Amiga font the
// Latin-1 set's, in 8- or 9-pixel cells.
TEST(RenderFonts, PngDrawsEveryByteInTheFontSauceNames) {
    NEED_ROM_FONTS();
    std::string art;
    int drawn = 0;
    for (int b = 0; b < 256; ++b) {
        if (b == 0x07 || b == 0x08 || b == 0x09 || b == 0x0A || b == 0x0D || b == 0x1A || b == 0x1B) continue;
        art += char(b);
        if (++drawn % 64 == 0) art += "\r\n";
    }
    art = "\x1b[1;33;44m" + art;
    static render::Font latin1;
    render::load(render::Builtin::latin1_8x16, latin1);
    const struct {
        const char* sauce_font;
        int height;  // of the ROM's set, 0 for Latin-1
    } cases[] = {
        {"IBM VGA", 16}, {"IBM VGA 437", 16}, {"IBM EGA", 14}, {"IBM VGA50", 8}, {"IBM EGA43 437", 8},
        {"Amiga Topaz 1+", 0}, {"Amiga mOsOul", 0},
    };
    TempDir d;
    for (const auto& t : cases)
        for (bool nine : {false, true}) {
            SCOPED_TRACE(std::string(t.sauce_font) + (nine ? ", 9 pixels" : ", 8 pixels"));
            d.file("ALL.ANS", with_sauce(art, nine ? 0x04 : 0x00, t.sauce_font));
            Ran r = exec(kyx_render() + " --png " + quote(d.path("all.png")) + " " + quote(d.path("ALL.ANS")));
            ASSERT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(r.err, "");
            const std::string cells = run(kyx_render() + " --cells " + quote(d.path("ALL.ANS")));
            ASSERT_EQ(cells.size(), size_t(25 * 160));
            Image img;
            std::string why;
            ASSERT_TRUE(decode(d.path("all.png"), img, why)) << why;
            const int cw = nine ? 9 : 8, h = t.height ? t.height : 16;
            ASSERT_EQ(img.w, 80 * cw);
            ASSERT_EQ(img.h, 25 * h);
            const std::string rom = t.height ? rom_set(t.height) : "";
            std::set<int> right;
            for (int cy = 0; cy < 4; ++cy)
                for (int cx = 0; cx < 80; ++cx) {
                    const uint8_t ch = uint8_t(cells[size_t(cy * 160 + cx * 2)]);
                    const uint8_t a = uint8_t(cells[size_t(cy * 160 + cx * 2 + 1)]);
                    bool ok = true;
                    for (int y = 0; y < h; ++y) {
                        const uint8_t bits = t.height ? uint8_t(rom[size_t(ch * h + y)]) : render::glyph(latin1, ch)[y];
                        for (int x = 0; x < cw; ++x) {
                            const bool on = vga_pixel(bits, ch, x, t.height != 0);
                            ok = ok && img.at(cx * cw + x, cy * h + y) == vga[on ? a & 15 : (a >> 4) & 7];
                        }
                    }
                    EXPECT_TRUE(ok) << "cell " << cx + 1 << "," << cy + 1 << ": byte " << int(ch);
                    if (ok && a == 0x1E) right.insert(ch);
                }
            EXPECT_EQ(right.size(), size_t(drawn));
        }
}

// --font FILE is drawn in whatever SAUCE names: here a PSF1 font of 10
// rows, every glyph a bar on its first row.
TEST(RenderFonts, FontFileOverridesSauce) {
    TempDir d;
    std::string psf = std::string("\x36\x04\x00\x0a", 4);
    for (int ch = 0; ch < 256; ++ch) psf += std::string("\xff", 1) + std::string(9, '\0');
    d.file("bar.psf", psf);
    for (const char* name : {"IBM EGA", "Amiga Topaz 1"}) {
        SCOPED_TRACE(name);
        d.file("E.ANS", with_sauce("\x1b[37;40mA", 0, name));
        Ran r = exec(kyx_render() + " --font " + quote(d.path("bar.psf")) + " --png " + quote(d.path("e.png")) + " " +
                     quote(d.path("E.ANS")));
        ASSERT_EQ(r.code, 0) << r.err;
        Image img;
        std::string why;
        ASSERT_TRUE(decode(d.path("e.png"), img, why)) << why;
        ASSERT_EQ(img.h, 25 * 10);
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(img.at(x, 0), vga[7]);
            EXPECT_EQ(img.at(x, 1), vga[0]);
        }
    }
}

// --png-dir draws each whole picture, --screen its last screen only; the
// single-file forms keep the screen unless told --canvas.
TEST(RenderFonts, PngDirDrawsWholePictures) {
    TempDir d;
    std::string lines;
    for (int i = 0; i < 40; ++i) lines += "line " + std::to_string(i) + "\r\n";
    d.file("TALL.ANS", lines);
    write_archive(d.path("P.ZIP"), {{"TALL.ANS", lines}, {"SHORT.ANS", "x"}});
    const struct {
        std::string opts;
        std::string png;
        int rows;
    } cases[] = {
        {"--png-dir out", "out/TALL.ANS.png", 40},
        {"--png-dir out --screen", "out/TALL.ANS.png", 25},
        {"--png one.png", "one.png", 25},
        {"--png one.png --canvas", "one.png", 40},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.opts);
        std::filesystem::remove_all(d.p / "out");
        std::filesystem::create_directory(d.p / "out");
        Ran r = exec("cd " + quote(d.p.string()) + " && " + kyx_render() + " " + t.opts + " TALL.ANS");
        ASSERT_EQ(r.code, 0) << r.err;
        Image img;
        std::string why;
        ASSERT_TRUE(decode(d.path(t.png), img, why)) << why;
        EXPECT_EQ(img.h, t.rows * 16);
    }
    // A pack: one whole picture for each of its files.
    std::filesystem::remove_all(d.p / "out");
    std::filesystem::create_directory(d.p / "out");
    Ran r = exec(kyx_render() + " --png-dir " + quote(d.path("out")) + " " + quote(d.path("P.ZIP")));
    ASSERT_EQ(r.code, 0) << r.err;
    Image tall, shrt;
    std::string why;
    ASSERT_TRUE(decode(d.path("out/TALL.ANS.png"), tall, why)) << why;
    ASSERT_TRUE(decode(d.path("out/SHORT.ANS.png"), shrt, why)) << why;
    EXPECT_EQ(tall.h, 40 * 16);
    EXPECT_EQ(shrt.h, 16);
    Ran both = exec(kyx_render() + " --canvas --screen --png-dir " + quote(d.path("out")) + " " + quote(d.path("P.ZIP")));
    EXPECT_EQ(both.code, 2);
    EXPECT_NE(both.err.find("only one of --canvas, --screen"), std::string::npos) << both.err;
}

