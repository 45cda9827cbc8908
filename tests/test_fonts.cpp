// The built-in fonts: the IBM VGA ROM's glyphs exactly, the Latin-1 set
// built from them, which SAUCE names pick which, and every glyph through
// the PNG writer.
#include <gtest/gtest.h>

#include <cstring>

#include "builtin_font.h"
#include "console.h"
#include "cp437.h"
#include "picture.h"
#include "png_out.h"
#include "psf.h"
#include "tempdir.h"
#include "vga_rom.h"

using namespace th;

namespace {

struct RomSet {
    int height;
    render::Builtin font;
};
constexpr RomSet rom_sets[] = {
    {16, render::Builtin::vga_8x16},
    {14, render::Builtin::ega_8x14},
    {8, render::Builtin::vga_8x8},
};

int same_glyphs(const render::Font& f, const std::string& ref, int height) {
    int same = 0;
    for (int ch = 0; ch < 256; ++ch)
        same += std::memcmp(render::glyph(f, ch), ref.data() + ch * height, size_t(height)) == 0;
    return same;
}

}  // namespace

TEST(Fonts, BuiltInSetsAreTheRomsGlyphs) {
    NEED_ROM_FONTS();
    for (const RomSet& s : rom_sets) {
        SCOPED_TRACE("8x" + std::to_string(s.height));
        const std::string ref = rom_set(s.height);
        ASSERT_EQ(ref.size(), size_t(256 * s.height));
        static render::Font f;
        render::load(s.font, f);
        EXPECT_EQ(f.height, s.height);
        EXPECT_EQ(f.count, 256);
        EXPECT_TRUE(f.runs_on);
        EXPECT_EQ(same_glyphs(f, ref, s.height), 256);
    }
}

// Each Latin-1 character that code page 437 has is the ROM's glyph of it;
// the rest of the printable ones have a glyph of their own, the control
// codes none; and nothing runs on into a ninth column.
TEST(Fonts, Latin1SetIsTheRomsGlyphsWhereCodePage437HasThem) {
    NEED_ROM_FONTS();
    const std::string rom = rom_set(16);
    static render::Font f;
    render::load(render::Builtin::latin1_8x16, f);
    EXPECT_EQ(f.height, 16);
    EXPECT_FALSE(f.runs_on);
    auto blank = [&](int ch) {
        for (int y = 0; y < 16; ++y)
            if (render::glyph(f, ch)[y]) return false;
        return true;
    };
    int from_rom = 0;
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE("Latin-1 0x" + std::to_string(code));
        if (code < 0x20 || (code >= 0x7F && code < 0xA0)) {
            EXPECT_TRUE(blank(code));
            continue;
        }
        int in437 = -1;
        for (int b = 0; b < 256 && in437 < 0; ++b)
            if (cp437::glyph[size_t(b)] == char32_t(code)) in437 = b;
        if (code == 0xA0) in437 = 0xFF;  // the no-break space, blank in both
        if (code == 0xAD) in437 = '-';   // the soft hyphen shows as a hyphen
        if (in437 >= 0) {
            EXPECT_EQ(std::memcmp(render::glyph(f, code), rom.data() + in437 * 16, 16), 0) << "from 437's " << in437;
            ++from_rom;
        } else {
            EXPECT_FALSE(blank(code));
        }
    }
    EXPECT_EQ(from_rom, 95 + 56);  // all of ASCII; of the upper half, all but 40
}

TEST(Fonts, SauceNamesTheFont) {
    using B = render::Builtin;
    const struct {
        const char* name;
        B font;
    } cases[] = {
        {"", B::vga_8x16},
        {"IBM VGA", B::vga_8x16},
        {"IBM VGA 437", B::vga_8x16},
        {"IBM VGA 850", B::vga_8x16},  // no other code page in the ROM: drawn as 437
        {"ibm vga", B::vga_8x16},
        {"IBM VGA50", B::vga_8x8},
        {"IBM VGA50 437", B::vga_8x8},
        {"IBM EGA", B::ega_8x14},
        {"IBM EGA 865", B::ega_8x14},
        {"IBM EGA43", B::vga_8x8},
        {"IBM EGA43 437", B::vga_8x8},
        {"IBM VGA25G", B::vga_8x16},
        {"IBM EGA4", B::vga_8x16},
        {"IBM EGA ", B::vga_8x16},
        {"IBM EGA 43x", B::vga_8x16},
        {"Amiga Topaz 1", B::latin1_8x16},
        {"Amiga Topaz 1+", B::latin1_8x16},
        {"Amiga Topaz 2", B::latin1_8x16},
        {"Amiga Topaz 2+", B::latin1_8x16},
        {"Amiga P0T-NOoDLE", B::latin1_8x16},
        {"Amiga MicroKnight", B::latin1_8x16},
        {"Amiga MicroKnight+", B::latin1_8x16},
        {"Amiga mOsOul", B::latin1_8x16},
        {"Amiga Topaz 3", B::vga_8x16},
        {"C64 PETSCII unshifted", B::vga_8x16},
    };
    for (const auto& c : cases) EXPECT_EQ(int(render::for_sauce_font(c.name)), int(c.font)) << '"' << c.name << '"';
}

// Every byte 0-255 in a screen, through the PNG writer: each glyph's pixels
// are the reference's, in 8- and 9-pixel cells.
TEST(Fonts, PngWriterDrawsEveryRomGlyph) {
    NEED_ROM_FONTS();
    TempDir d;
    static con::Screen screen;
    for (size_t i = 0; i < screen.size(); ++i) screen[i] = con::Cell{uint8_t(i < 256 ? i : ' '), 0x1E};
    render::Picture pic;
    pic.screen = &screen;
    pic.rows = 4;
    const uint32_t fg = cp437::vga_rgb[0xE], bg = cp437::vga_rgb[0x1];
    for (const RomSet& s : rom_sets)
        for (bool nine : {false, true}) {
            SCOPED_TRACE("8x" + std::to_string(s.height) + (nine ? ", 9 pixels" : ", 8 pixels"));
            const std::string ref = rom_set(s.height);
            static render::Font f;
            render::load(s.font, f);
            const char* why = "";
            ASSERT_TRUE(render::write_png(d.path("g.png").c_str(), pic, f, nine, why)) << why;
            Image img;
            std::string err;
            ASSERT_TRUE(decode(d.path("g.png"), img, err)) << err;
            EXPECT_TRUE(img.indexed);
            const int cw = nine ? 9 : 8;
            ASSERT_EQ(img.w, 80 * cw);
            ASSERT_EQ(img.h, 4 * s.height);
            int same = 0;
            for (int ch = 0; ch < 256; ++ch) {
                const int x0 = (ch % 80) * cw, y0 = (ch / 80) * s.height;
                bool ok = true;
                for (int y = 0; y < s.height; ++y)
                    for (int x = 0; x < cw; ++x) {
                        const bool on = vga_pixel(uint8_t(ref[size_t(ch * s.height + y)]), uint8_t(ch), x);
                        ok = ok && img.at(x0 + x, y0 + y) == (on ? fg : bg);
                    }
                same += ok;
                EXPECT_TRUE(ok) << "glyph " << ch;
            }
            EXPECT_EQ(same, 256);
        }
}

namespace {

// A PSF2 font of count glyphs (only have of them written), each glyph's
// rows its number's low byte.
std::string psf2(int count, int have, int height, int width = 8) {
    std::string f;
    auto le32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) f += char(v >> (8 * i) & 0xFF);
    };
    for (uint32_t v : {0x864AB572u, 0u, 32u, 0u, uint32_t(count), uint32_t(height), uint32_t(height), uint32_t(width)})
        le32(v);
    for (int g = 0; g < have; ++g) f += std::string(size_t(height), char(g));
    return f;
}

std::string psf1(bool wide, int height) {
    std::string f = {'\x36', '\x04', char(wide ? 1 : 0), char(height)};
    for (int g = 0; g < (wide ? 512 : 256); ++g) f += std::string(size_t(height), char(g));
    return f;
}

}  // namespace

// --font's PSF files: the glyphs of 8-pixel fonts of any height up to 32,
// 256 or 512 of them; the rest refused with a reason.
TEST(Fonts, PsfFilesLoadTheirGlyphs) {
    TempDir d;
    const struct {
        const char* what;
        std::string file;
        int height, count;  // 0: refused
        const char* why;
    } cases[] = {
        {"PSF1, 256 of 10 rows", psf1(false, 10), 10, 256, ""},
        {"PSF1, 512 of 8 rows", psf1(true, 8), 8, 512, ""},
        {"PSF2, 512 of 16 rows", psf2(512, 512, 16), 16, 512, ""},
        {"PSF2, 32 rows", psf2(256, 256, 32), 32, 256, ""},
        {"PSF2 said 512, holds 300", psf2(512, 300, 16), 16, 256, ""},
        {"PSF2 of 1,000 glyphs", psf2(1000, 1000, 8), 8, 512, ""},
        {"PSF2 cut short", psf2(256, 100, 16), 0, 0, "cut short"},
        {"PSF2 9 pixels wide", psf2(256, 256, 16, 9), 0, 0, "8-pixel"},
        {"PSF2 of 33 rows", psf2(256, 256, 33), 0, 0, "32 rows"},
        {"PSF2 of no rows", psf2(256, 256, 0), 0, 0, "32 rows"},
        {"PSF2 of 128 glyphs", psf2(128, 128, 16), 0, 0, "256 glyphs"},
        {"PSF1 of no rows", psf1(false, 0), 0, 0, "32 rows"},
        {"header alone", psf2(256, 0, 16).substr(0, 20), 0, 0, "not a PSF font"},
        {"text", "hello", 0, 0, "not a PSF font"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        d.file("f.psf", t.file);
        static render::Font f;
        f = render::Font{};
        const char* why = "";
        const bool ok = psf::load(d.path("f.psf").c_str(), f, why);
        ASSERT_EQ(ok, t.count != 0) << why;
        if (!ok) {
            EXPECT_NE(std::strstr(why, t.why), nullptr) << why;
            continue;
        }
        EXPECT_EQ(f.height, t.height);
        EXPECT_EQ(f.count, t.count);
        EXPECT_TRUE(f.runs_on);
        for (int g : {0, 65, 255, t.count - 1})
            for (int y = 0; y < t.height; ++y) ASSERT_EQ(render::glyph(f, g)[y], uint8_t(g)) << "glyph " << g;
    }
}
