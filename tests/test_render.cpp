// kyx-render as a command: its output forms and its errors.
#include <gtest/gtest.h>
#include <png.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <set>
#include <fstream>
#include <sstream>
#include <vector>

#include "cp437.h"

#include "packs.h"
#include "shell.h"
#include "tempdir.h"
#include "vga_rom.h"

using namespace th;

namespace {
std::string render() { return std::string(KYX_BINARY_DIR) + "/kyx-render"; }
}  // namespace

TEST(Render, PrintsTheScreenAsTextOrCells) {
    TempDir d;
    d.file("A.KYX", "\x1b[1;31mHi\r\n%there");
    std::string cells = run(render() + " --cells " + quote(d.path("A.KYX")));
    ASSERT_EQ(cells.size(), 4000u);
    EXPECT_EQ(cells.substr(0, 4), std::string("H\x0Ci\x0C", 4));
    // The "%" prompt was answered at once and "there" written over its line start.
    EXPECT_EQ(cells.substr(160, 10), std::string("t\x07h\x07""e\x07r\x07""e\x07", 10));
    std::string text = run(render() + " " + quote(d.path("A.KYX")));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
    EXPECT_NE(text.find("Hi"), std::string::npos);
    EXPECT_EQ(text.find_first_of(std::string("\x01\x07\x08\x0D", 4)), std::string::npos);
}

// The console keeps its rows in a ring that whole-screen scrolls turn:
// --cells still gives them top row first.
TEST(Render, CellsComeInScreenOrderAfterScrolls) {
    TempDir d;
    std::string art;
    for (int n = 1; n <= 37; ++n) art += "line " + std::to_string(n) + "\n";  // LF alone, as many files end lines
    d.file("TALL.ANS", art);
    const std::string cells = run(render() + " --cells " + quote(d.path("TALL.ANS")));
    ASSERT_EQ(cells.size(), 4000u);
    for (int y = 0; y < 24; ++y) {
        const std::string want = "line " + std::to_string(y + 14);
        std::string got;
        for (size_t i = 0; i < want.size(); ++i) got += cells[size_t(y * 160) + 2 * i];
        EXPECT_EQ(got, want) << "row " << y + 1;
    }
    EXPECT_EQ(cells.substr(24 * 160, 2), std::string(" \x07", 2));  // the cursor's row, blank
}

TEST(Render, ErrorsGiveOneLineAndExitCodeOne) {
    TempDir d;
    std::filesystem::create_directory(d.p / "DIR.KYX");
    // A socket is neither a file, a pack nor a pipe.
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", d.path("S.KYX").c_str());
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    for (std::string name : {"MISSING.KYX", "DIR.KYX", "S.KYX"}) {
        SCOPED_TRACE(name);
        std::string err = run(render() + " " + quote(d.path(name)) + " 2>&1 >/dev/null; echo \"exit $?\"");
        EXPECT_NE(err.find("kyx-render: "), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;  // the message and "exit"
        EXPECT_NE(err.find("exit 1"), std::string::npos) << err;
    }
    close(sock);
    // No read right: only meaningful for a user the permissions bind.
    if (geteuid() != 0) {
        d.file("LOCKED.KYX", "x");
        chmod(d.path("LOCKED.KYX").c_str(), 0);
        std::string err = run(render() + " " + quote(d.path("LOCKED.KYX")) + " 2>&1 >/dev/null; echo \"exit $?\"");
        EXPECT_NE(err.find("exit 1"), std::string::npos) << err;
    } else if (std::system(("setpriv --reuid=65534 --regid=65534 --clear-groups test -x " + quote(render()) +
                            " 2>/dev/null").c_str()) == 0) {
        d.file("LOCKED.KYX", "x");
        chmod(d.p.c_str(), 0755);
        chmod(d.path("LOCKED.KYX").c_str(), 0);
        std::string err = run("setpriv --reuid=65534 --regid=65534 --clear-groups " + render() + " " +
                              quote(d.path("LOCKED.KYX")) + " 2>&1 >/dev/null; echo \"exit $?\"");
        EXPECT_NE(err.find("Permission denied"), std::string::npos) << err;
        EXPECT_NE(err.find("exit 1"), std::string::npos) << err;
    }
}

namespace {

std::string cells_of(const std::string& opts, const std::string& file) {
    return run(render() + " --cells " + opts + " " + quote(file));
}

constexpr std::array<uint32_t, 16> vga = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
constexpr std::array<int, 8> ansi_order = {0, 4, 2, 6, 1, 5, 3, 7};

struct Vt {
    VTerm* vt;
    VTermScreen* screen;
    Vt(int cols, int rows) {
        vt = vterm_new(rows, cols);
        vterm_set_utf8(vt, 1);
        screen = vterm_obtain_screen(vt);
        vterm_screen_reset(screen, 1);
    }
    ~Vt() { vterm_free(vt); }
    Vt(const Vt&) = delete;
    void push(const std::string& s) { vterm_input_write(vt, s.data(), s.size()); }
    VTermScreenCell cell(int col, int row) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen, VTermPos{row, col}, &c);
        return c;
    }
};

std::string colour(const VTermColor& c) {
    char b[32];
    if (VTERM_COLOR_IS_INDEXED(&c)) std::snprintf(b, sizeof b, "idx %d", c.indexed.idx);
    else if (VTERM_COLOR_IS_RGB(&c)) std::snprintf(b, sizeof b, "%02X%02X%02X", c.rgb.red, c.rgb.green, c.rgb.blue);
    else return "default";
    return b;
}

std::string want(bool rgb, int vga_colour, bool bg) {
    char b[32];
    if (rgb) std::snprintf(b, sizeof b, "%06X", vga[size_t(vga_colour)]);
    else std::snprintf(b, sizeof b, "idx %d", ansi_order[size_t(vga_colour & 7)] + (vga_colour & 8));
    (void)bg;
    return b;
}

// Empty when the terminal shows rows [0, rows) exactly as the cells have
// them (blink as the SGR attribute, or with ice a bright background).
std::string differs(const Vt& v, const std::string& cells, bool rgb, bool ice, bool blink_attr) {
    const int rows = int(cells.size() / 160);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < 80; ++x) {
            const uint8_t ch = uint8_t(cells[size_t(y * 160 + x * 2)]);
            const uint8_t a = uint8_t(cells[size_t(y * 160 + x * 2 + 1)]);
            const VTermScreenCell got = v.cell(x, y);
            const std::string where = "at " + std::to_string(x + 1) + "," + std::to_string(y + 1) + ": ";
            const char32_t shown = got.chars[0] ? got.chars[0] : U' ';
            if (shown != cp437::glyph[ch]) return where + "glyph " + std::to_string(unsigned(shown));
            const int bg = ice ? a >> 4 : (a >> 4) & 7;
            if (colour(got.fg) != want(rgb, a & 15, false))
                return where + "fg " + colour(got.fg) + " want " + want(rgb, a & 15, false);
            if (colour(got.bg) != want(rgb, bg, true))
                return where + "bg " + colour(got.bg) + " want " + want(rgb, bg, true);
            const bool blink = blink_attr && !ice && (a & 0x80);
            if (bool(got.attrs.blink) != blink) return where + "blink " + std::to_string(got.attrs.blink);
        }
    return "";
}

std::string crlf(const std::string& s) {
    std::string r;
    for (char c : s) r += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return r;
}

// Every foreground on every background, blinking and not, and the line
// that once leaked blink into every later cell of its row.
const std::string colour_art = [] {
    std::string s = "\x1b[5;31mA\x1b[0;31mB\r\n";
    for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < 16; ++fg)
            for (int blink = 0; blink < 2; ++blink)
                s += "\x1b[0;" + std::string(fg >= 8 ? "1;" : "") + (blink ? "5;" : "") + std::to_string(30 + fg % 8) +
                     ";" + std::to_string(40 + bg) + "m" + char(blink ? 0xDB : 'a' + fg);
        s += "\x1b[0m\r\n";
    }
    return s + "\x1b[1;44m\xc9\xcd\xbb \x01\x7f\xff\x1b[0m";
}();

}  // namespace

// The text output, read back by a terminal, is every cell as --cells has
// it: glyph, colours and blink, in 16 colours and in 24-bit, iCE or not.
TEST(Render, TextIsWhatTheCellsHold) {
    TempDir d;
    d.file("ART.ANS", colour_art);
    const std::string file = d.path("ART.ANS");
    for (bool rgb : {false, true})
        for (bool ice : {false, true}) {
            SCOPED_TRACE(std::string(rgb ? "24-bit" : "16 colours") + (ice ? ", iCE" : ""));
            const std::string opt = ice ? "--ice" : "";
            const std::string text =
                run(std::string(rgb ? "COLORTERM=truecolor " : "COLORTERM= ") + render() + " " + opt + " " + quote(file));
            const std::string cells = cells_of(opt, file);
            ASSERT_EQ(cells.size(), 4000u);
            Vt v(80, 26);  // the last row's line end moves below the screen
            v.push(crlf(text));
            EXPECT_EQ(differs(v, cells, rgb, ice, true), "");
        }
}

// --canvas: the rows that scrolled off the top, in order, then the screen,
// without the blank rows at the end.
TEST(Render, CanvasIsTheWholePicture) {
    std::string lines;
    for (int i = 0; i < 30; ++i) lines += "L" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\r\n";
    struct CanvasCase {
        const char* name;
        std::string bytes, opts;
        std::vector<std::string> rows;  // what each row starts with, all of them
    };
    auto numbered = [](int from, int to) {
        std::vector<std::string> r;
        for (int i = from; i < to; ++i) r.push_back("L" + std::string(i < 10 ? "0" : "") + std::to_string(i));
        return r;
    };
    auto plus = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<CanvasCase> canvas_cases = {
        {"taller than the screen", lines, "--canvas", numbered(0, 30)},
        {"2J after scrolling keeps what scrolled off", lines + "\x1b[2JX", "--canvas", plus(numbered(0, 6), {"X"})},
        {"moves cannot reach the rows gone", lines + "\x1b[1;1HTOP\x1b[99A\x1b[uU", "--canvas",
         plus(numbered(0, 6), plus({"UOP"}, numbered(7, 30)))},
        {"a picture within the screen", "a\r\nb\r\n\r\n\x1b[44m \x1b[0m\r\n", "--canvas", {"a", "b", " ", " "}},
        {"an empty file is one blank row", "", "--canvas", {" "}},
        {"without --canvas the screen alone", lines, "",
         plus(numbered(6, 30), {" "})},
    };
    TempDir d;
    for (const auto& t : canvas_cases) {
        SCOPED_TRACE(t.name);
        d.file("C.ANS", t.bytes);
        const std::string cells = cells_of(t.opts, d.path("C.ANS"));
        ASSERT_EQ(cells.size(), t.rows.size() * 160);
        for (size_t r = 0; r < t.rows.size(); ++r) {
            std::string text;
            for (size_t x = 0; x < t.rows[r].size(); ++x) text += cells[r * 160 + x * 2];
            EXPECT_EQ(text, t.rows[r]) << "row " << r;
        }
        // Text and PNG take the same rows.
        const std::string text = run(render() + " " + t.opts + " " + quote(d.path("C.ANS")));
        EXPECT_EQ(size_t(std::count(text.begin(), text.end(), '\n')), t.rows.size());
    }
}

// The PNG, decoded, is each cell's glyph from the font in the VGA palette:
// blink as its "on" phase or with iCE a bright background, and 9-pixel
// cells with the box-drawing range run on into the ninth column.
TEST(Render, PngIsTheCellsInTheFont) {
    NEED_ROM_FONTS();
    const std::string font = rom_set(16);
    TempDir d;
    d.file("G.ANS", "\x1b[1;31;44mA\x1b[0;5;32;41m\xc4\xb3\x1b[0;36m\xc4\xb3\xda\xdb\r\n\x1b[1;5;33;46mZ");
    const std::string file = d.path("G.ANS");
    for (bool nine : {false, true})
        for (bool ice : {false, true}) {
            SCOPED_TRACE(std::string(nine ? "9 pixels" : "8 pixels") + (ice ? ", iCE" : ""));
            const std::string opts = std::string(nine ? "--9 " : "") + (ice ? "--ice " : "--no-ice ");
            const std::string png = d.path("G.png");
            Ran r = exec(render() + " " + opts + "--canvas --png " + quote(png) + " " + quote(file));
            ASSERT_EQ(r.code, 0) << r.err;
            const std::string cells = cells_of(opts + "--canvas", file);
            Image img;
            std::string what;
            ASSERT_TRUE(decode(png, img, what)) << what;
            EXPECT_TRUE(img.indexed);
            const int cw = nine ? 9 : 8;
            ASSERT_EQ(img.w, 80 * cw);
            ASSERT_EQ(img.h, int(cells.size() / 160) * 16);
            for (int cy = 0; cy < 2; ++cy)
                for (int cx = 0; cx < 7; ++cx) {
                    const uint8_t ch = uint8_t(cells[size_t(cy * 160 + cx * 2)]);
                    const uint8_t a = uint8_t(cells[size_t(cy * 160 + cx * 2 + 1)]);
                    const uint32_t fg = vga[a & 15], bg = vga[ice ? a >> 4 : (a >> 4) & 7];
                    for (int y = 0; y < 16; ++y)
                        for (int x = 0; x < cw; ++x) {
                            const bool on = vga_pixel(uint8_t(font[size_t(ch * 16 + y)]), ch, x);
                            ASSERT_EQ(img.at(cx * cw + x, cy * 16 + y), on ? fg : bg)
                                << "cell " << cx + 1 << "," << cy + 1 << " pixel " << x << "," << y;
                        }
                }
            // The ninth column of a horizontal line is drawn, of a vertical one not.
            if (nine) {
                EXPECT_EQ(img.at(1 * 9 + 8, 7), vga[2]);
                EXPECT_EQ(img.at(2 * 9 + 8, 7), ice ? vga[12] : vga[4]);
            }
        }
}

// A real PabloDraw file with 24-bit colour: its PNG is indexed in the
// colours it uses (13), every pixel in a colour its t sequences give or one
// of the 16, each colour it draws a glyph in is there, and the top-left
// cell is the full block in its foreground. --cells stays 2 bytes a cell,
// the file's 16 colours.
TEST(Render, PngOfAPabloDrawFileIsInItsTwentyFourBitColours) {
    const char* env = std::getenv("KYX_PACKS");
    const std::filesystem::path packs =
        env && *env ? std::filesystem::path(env)
                    : (std::filesystem::path(KYX_SOURCE_DIR) / ".." / "shared" / "packs").lexically_normal();
    const std::filesystem::path zip = packs / "Baud_Dudes.zip";
    if (!std::filesystem::is_regular_file(zip)) GTEST_SKIP() << "packs not found (set KYX_PACKS or put them at ../shared/packs): skipped";
    TempDir d;
    const std::string art = run("unzip -p " + quote(zip.string()) + " " + quote("Baud Dudes/misfit-vault-boy.ANS"));
    ASSERT_GT(art.size(), 10000u);
    d.file("V.ANS", art);
    const std::string file = d.path("V.ANS"), png = d.path("V.png");
    Ran r = exec(render() + " --canvas --png " + quote(png) + " " + quote(file));
    ASSERT_EQ(r.code, 0) << r.err;
    Image img;
    std::string why;
    ASSERT_TRUE(decode(png, img, why)) << why;
    EXPECT_TRUE(img.indexed);
    const std::string cells = cells_of("--canvas", file);
    ASSERT_EQ(cells.size() % 160, 0u);
    ASSERT_EQ(img.w, 640);
    ASSERT_EQ(img.h, int(cells.size() / 160) * 16);
    EXPECT_EQ(uint8_t(cells[0]), 0xDB);
    EXPECT_EQ(uint8_t(cells[1]), 0x0E) << "the cell keeps the 16 colours of the SGR before the t";

    // The colours the t sequences give, and those a glyph follows at once.
    std::set<uint32_t> given, drawn;
    for (size_t at = art.find("\x1b["); at != std::string::npos; at = art.find("\x1b[", at + 1)) {
        int p[4], n = 0;
        size_t i = at + 2;
        for (; n < 4 && i < art.size() && std::isdigit(uint8_t(art[i])); ++n) {
            p[n] = 0;
            while (i < art.size() && std::isdigit(uint8_t(art[i]))) p[n] = p[n] * 10 + (art[i++] - '0');
            if (i < art.size() && art[i] == ';') ++i;
        }
        if (n != 4 || i >= art.size() || art[i] != 't' || p[0] > 1) continue;
        const uint32_t v = uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
        given.insert(v);
        if (p[0] == 1 && i + 1 < art.size() && uint8_t(art[i + 1]) == 0xDB) drawn.insert(v);
    }
    ASSERT_GT(drawn.size(), 5u);
    std::set<uint32_t> seen;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) seen.insert(img.at(x, y));
    for (uint32_t c : seen) {
        const bool vga_colour = std::find(vga.begin(), vga.end(), c) != vga.end();
        EXPECT_TRUE(vga_colour || given.count(c)) << std::hex << c << " is no colour of the file";
    }
    for (uint32_t c : drawn) EXPECT_TRUE(seen.count(c)) << std::hex << c << " drawn by the file, not in the PNG";
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(img.at(x, y), 0xE4D89Fu) << x << "," << y;
}

// Cells of n background colours of their own (the first black), then a
// grey X on black: up to 256 colours in all the PNG is indexed in them,
// past that truecolour; every cell exact either way, in 8 and 9 pixels.
TEST(Render, PngOfTwentyFourBitColoursIsIndexedUpTo256) {
    struct Case {
        int n;
        bool indexed;
    };
    for (const Case c : {Case{10, true}, Case{255, true}, Case{256, false}, Case{400, false}}) {
        TempDir d;
        std::string art;
        auto colour = [](int i) { return uint32_t(i * 97 % 256) << 16 | uint32_t(i * 31 % 256) << 8 | uint32_t(i); };
        for (int i = 0; i < c.n; ++i) {
            const uint32_t v = colour(i);
            art += "\x1b[0;" + std::to_string(v >> 16) + ";" + std::to_string((v >> 8) & 0xFF) + ";" +
                   std::to_string(v & 0xFF) + "t ";
        }
        art += "\x1b[40mX";  // its grey is one colour more
        d.file("C.ANS", art);
        for (const bool nine : {false, true}) {
            const std::string png = d.path("C.png");
            Ran r = exec(render() + (nine ? " --9" : "") + " --canvas --png " + quote(png) + " " + quote(d.path("C.ANS")));
            ASSERT_EQ(r.code, 0) << r.err;
            Image img;
            std::string why;
            ASSERT_TRUE(decode(png, img, why)) << why;
            EXPECT_EQ(img.indexed, c.indexed) << c.n << " colours";
            const int cw = nine ? 9 : 8;
            ASSERT_EQ(img.w, 80 * cw);
            for (int i = 0; i < c.n; ++i) {
                const int x = i % 80, y = i / 80;
                ASSERT_EQ(img.at(x * cw + cw - 1, y * 16 + 15), colour(i)) << c.n << " colours, cell " << i;
            }
            EXPECT_EQ(img.at((c.n % 80) * cw + cw - 1, (c.n / 80) * 16), 0u) << "the black after them";
        }
    }
}

// The program file's writable data: its bytes in the file (state with a
// default other than zero, every page of it) and in memory (with the
// zeroed state, which costs a page only when it is touched).
struct Data {
    uint64_t in_file = 0, in_memory = 0;
};
Data writable_data(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto get = [&](size_t at, int n) {
        uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | uint8_t(f.at(at + size_t(i)));
        return v;
    };
    Data d;
    if (f.size() < 64 || f[0] != 0x7F || f[1] != 'E' || f[4] != 2) return d;  // ELF, 64-bit
    const uint64_t phoff = get(32, 8), phentsize = get(54, 2), phnum = get(56, 2);
    for (uint64_t i = 0; i < phnum; ++i) {
        const size_t ph = size_t(phoff + i * phentsize);
        if (get(ph, 4) != 1 || !(get(ph + 4, 4) & 2)) continue;  // a writable PT_LOAD
        d.in_file += get(ph + 32, 8);
        d.in_memory += get(ph + 40, 8);
    }
    return d;
}

// The programs' tens of megabytes of console, look-back, pictures and
// images are zero until used, so that start-up maps none of them in from
// the program file (they were once 47 MB of kyx-render's, 118 MB of
// kyx-pakv's). What is left there is state whose defaults are not zero.
TEST(Render, ProgramFilesHoldLittleOfTheirState) {
    struct Case {
        const char* program;
        int most;  // the file holds at most 1/most of the state
    };
    for (const Case c : {Case{"kyx-render", 8}, Case{"kyx-pakv", 6}}) {
        const Data d = writable_data(std::string(KYX_BINARY_DIR) + "/" + c.program);
        ASSERT_GT(d.in_memory, 32u << 20) << c.program << ": no ELF file, or its state is not where it was";
        EXPECT_LT(d.in_file, d.in_memory / uint64_t(c.most)) << c.program << ": " << d.in_file << " of " << d.in_memory
                                                             << " bytes in the file";
    }
}

TEST(Render, PngDirNamesEachAfterItsFile) {
    TempDir d;
    d.file("ONE.ANS", "1");
    d.file("TWO.KYX", "2");
    std::filesystem::create_directory(d.p / "out");
    Ran r = exec(render() + " --png-dir " + quote(d.path("out")) + " " + quote(d.path("ONE.ANS")) + " " +
                 quote(d.path("TWO.KYX")));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");  // no progress line where standard error is no terminal
    EXPECT_TRUE(std::filesystem::is_regular_file(d.p / "out" / "ONE.ANS.png"));
    EXPECT_TRUE(std::filesystem::is_regular_file(d.p / "out" / "TWO.KYX.png"));
}

// Usage errors exit 2, input and output errors 1, each with one line; a PNG
// that cannot be finished leaves nothing under its name or beside it.
TEST(Render, ErrorTable) {
    TempDir d, empty;
    d.file("A.ANS", "hello");
    const std::string a = quote(d.path("A.ANS"));
    struct ErrCase {
        std::string args;
        int code;
        const char* says;
    };
    const std::vector<ErrCase> err_cases = {
        {"--bogus " + a, 2, "unknown option"},
        {"", 2, "no FILE"},
        {"--png", 2, "kyx-render: option '--png' needs a value (see --help)"},
        {"--baud 0 " + a, 2, "kyx-render: option '--baud' needs a number from 2400 to 115200 (see --help)"},
        {"--baud fast " + a, 2, "option '--baud' needs a number"},
        {"--no " + a, 2, "kyx-render: ambiguous option '--no' (see --help)"},
        {"--cells=1 " + a, 2, "kyx-render: option '--cells' takes no value (see --help)"},
        {"--cells --png x.png " + a, 2, "only one of"},
        {"--png x.png " + a + " " + a, 2, "one FILE"},
        {"--png " + quote(d.path("x.png")) + " --font " + quote(d.path("NOFONT")) + " " + a, 2, "font"},
        {"--font " + a + " --png " + quote(d.path("x.png")) + " " + a, 2, "not a PSF font"},
        {quote(d.path("MISSING.ANS")), 1, "No such file"},
        {quote(empty.p.string()), 1, "no art files in it"},
        {quote(d.path("A.ANS") + "/B.ANS"), 1, "Not a directory"},
        {a + " >/dev/full", 1, "standard output: No space left"},
        {"--cells " + a + " >/dev/full", 1, "standard output: No space left"},
        {"--sauce " + a + " >/dev/full", 1, "standard output: No space left"},
        {a + " >&-", 1, "standard output"},
        {"--png " + quote(d.path("nodir/x.png")) + " " + a, 1, "x.png"},
        {"--png-dir " + quote(d.path("nodir")) + " " + a, 1, "nodir"},
        {"--cast " + quote(d.path("nodir/x.cast")) + " " + a, 1, "x.cast"},
        {"--cast /dev/full " + a, 1, "No space left"},
    };
    for (const auto& t : err_cases) {
        SCOPED_TRACE(t.args);
        Ran r = exec(render() + " " + t.args);
        EXPECT_EQ(r.code, t.code);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("kyx-render: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(t.says), std::string::npos) << r.err;
    }
    // A name is told with its control bytes shown, never sent.
    Ran esc = exec(render() + " " + quote(d.path("GONE[2J.ANS")));
    EXPECT_EQ(esc.code, 1);
    EXPECT_NE(esc.err.find("GONE?[2J?.ANS"), std::string::npos) << esc.err;
    // Nothing left behind by the failures above, not even a temporary file.
    for (const auto& e : std::filesystem::directory_iterator(d.p))
        EXPECT_EQ(e.path().filename(), "A.ANS") << "left behind: " << e.path();
}

TEST(Render, HelpAndVersion) {
    Ran h = exec(render() + " --help");
    EXPECT_EQ(h.code, 0);
    EXPECT_EQ(h.err, "");
    for (const char* opt : {"--cells", "--canvas", "--screen", "--png ", "--png-dir", "--font", "--9", "--ice", "--no-ice",
                            "--pause", "--no-pause", "--baud", "--sauce", "--cast", "-j N", "--jobs", "--help", "--version"})
        EXPECT_NE(h.out.find(opt), std::string::npos) << opt;
    Ran v = exec(render() + " --version");
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.out, std::string("kyx-render ") + KYX_VERSION + "\n");
    EXPECT_EQ(exec(render() + " --help >/dev/full").code, 1);
    EXPECT_EQ(exec(render() + " -h").out, h.out);
    EXPECT_EQ(exec(render() + " --he").out, h.out) << "an abbreviation";
    EXPECT_EQ(exec(render() + " -V").out, v.out);
}

// A value joined with "=" or given apart, before or after the files, an
// option cut short: all the same command line, with or without POSIXLY_CORRECT.
TEST(Render, OptionsTakeEitherForm) {
    TempDir d;
    d.file("A.ANS", "\x1b[1;31mhello\r\nworld");
    const std::string a = quote(d.path("A.ANS"));
    std::string first;
    for (const std::string& args : {"--baud 9600 --cast " + quote(d.path("1.cast")) + " " + a,
                                    "--baud=9600 --cast=" + quote(d.path("2.cast")) + " " + a,
                                    a + " --ba=9600 --cas " + quote(d.path("3.cast"))}) {
        SCOPED_TRACE(args);
        // Whatever the environment asks of getopt, options after the files still count.
        Ran r = exec("POSIXLY_CORRECT=1 " + render() + " " + args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
    const std::string one = exec("cat " + quote(d.path("1.cast"))).out;
    EXPECT_NE(one, "");
    EXPECT_EQ(exec("cat " + quote(d.path("2.cast"))).out, one);
    EXPECT_EQ(exec("cat " + quote(d.path("3.cast"))).out, one);
    EXPECT_NE(exec(render() + " --baud 2400 --cast /dev/stdout " + a).out, one) << "the speed was taken";
}

namespace {
// The text of a JSON string starting at s[i] (just past its quote); i ends
// past the closing quote. Only the escapes a writer of JSON may use.
std::string json_string(const std::string& s, size_t& i, bool& ok) {
    std::string r;
    ok = false;
    while (i < s.size() && s[i] != '"') {
        char c = s[i++];
        if (uint8_t(c) < 0x20) return r;  // raw controls are not JSON
        if (c != '\\') {
            r += c;
            continue;
        }
        if (i >= s.size()) return r;
        c = s[i++];
        switch (c) {
        case '"': case '\\': case '/': r += c; break;
        case 'n': r += '\n'; break;
        case 'r': r += '\r'; break;
        case 't': r += '\t'; break;
        case 'b': r += '\b'; break;
        case 'f': r += '\f'; break;
        case 'u': {
            if (i + 4 > s.size()) return r;
            unsigned v = unsigned(std::stoul(s.substr(i, 4), nullptr, 16));
            i += 4;
            if (v >= 0x80) return r;  // the writer sends UTF-8 as it is
            r += char(v);
            break;
        }
        default: return r;
        }
    }
    ok = i < s.size();
    ++i;
    return r;
}

struct Cast {
    std::string header;
    std::vector<std::pair<double, std::string>> events;
};
bool read_cast(const std::string& text, Cast& c, std::string& why) {
    std::istringstream in(text);
    std::getline(in, c.header);
    std::string line;
    while (std::getline(in, line)) {
        size_t comma = line.find(", \"o\", \"");
        if (line.empty() || line[0] != '[' || comma == std::string::npos) return why = "bad event: " + line, false;
        size_t i = comma + 8;
        bool ok;
        std::string data = json_string(line, i, ok);
        if (!ok || line.substr(i) != "]") return why = "bad string: " + line.substr(0, 80), false;
        c.events.emplace_back(std::stod(line.substr(1, comma - 1)), data);
    }
    return true;
}
}  // namespace

// The recording, played into a terminal, ends on the screen --cells gives;
// one event a paced slice, so a slower line takes longer and more events.
TEST(Render, CastPlaysBackAsTheCells) {
    std::string art;
    for (int i = 0; i < 40; ++i)
        art += "\x1b[" + std::to_string(30 + i % 8) + ";" + std::to_string(40 + (i / 8) % 8) + "m\xdb\xb2 \"line\" \\ " +
               std::to_string(i) + "\x1b[0m\r\n";
    art += "\x1b[5;10H\x1b[1;33mhere\x1b[s\x1b[20;70H\xc9\xcd\xbb\x1b[u!";
    TempDir d;
    d.file("CAST.ANS", art);
    const std::string cells = cells_of("", d.path("CAST.ANS"));
    double last_end = 0;
    size_t last_events = 0;
    for (const char* baud : {"", "--baud 9600"}) {
        SCOPED_TRACE(baud);
        const std::string out = d.path("a.cast");
        Ran r = exec(render() + " " + baud + " --cast " + quote(out) + " " + quote(d.path("CAST.ANS")));
        ASSERT_EQ(r.code, 0) << r.err;
        std::ifstream in(out, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        Cast c;
        std::string why;
        ASSERT_TRUE(read_cast(text, c, why)) << why;
        EXPECT_EQ(c.header.rfind("{\"version\": 2, \"width\": 80, \"height\": 25", 0), 0u) << c.header;
        ASSERT_GT(c.events.size(), 2u);
        Vt v(80, 25);
        double t = 0;
        for (const auto& [at, data] : c.events) {
            EXPECT_GE(at, t);
            t = at;
            v.push(data);
        }
        EXPECT_EQ(differs(v, cells, true, false, false), "");
        if (last_events) {
            EXPECT_GT(t, last_end * 10);
            EXPECT_GT(c.events.size(), last_events);
        }
        last_end = t;
        last_events = c.events.size();
    }
}

namespace {
// A SAUCE record and its comment block as an art tool appends them.
std::string with_sauce(const std::string& art, const std::string& title, uint8_t flags,
                       std::initializer_list<std::string> notes = {}) {
    auto pad = [](const std::string& s, size_t n) { return (s + std::string(n, ' ')).substr(0, n); };
    std::string f = art + "\x1a";
    if (notes.size()) {
        f += "COMNT";
        for (auto& l : notes) f += pad(l, 64);
    }
    f += "SAUCE00" + pad(title, 35) + pad("Some Author", 20) + pad("Some Group", 20) + "19940321";
    for (int i = 0; i < 4; ++i) f += char(art.size() >> (8 * i) & 0xFF);
    f += std::string("\x01\x01\x50\x00\x19\x00", 6) + std::string(4, '\0');  // ANSI, 80 x 25
    f += char(notes.size());
    f += char(flags);
    f += pad("IBM VGA", 22).replace(7, 15, std::string(15, '\0'));
    return f;
}
}  // namespace

TEST(Render, SauceIsToldAsKeyValueLines) {
    TempDir d;
    d.file("S.ANS", with_sauce("\x1b[31mart", "Title \x07 bell", 0x05, {"first note", "second"}));
    d.file("N.ANS", "no record here");
    Ran r = exec(render() + " --sauce " + quote(d.path("S.ANS")));
    EXPECT_EQ(r.code, 0) << r.err;
    for (const char* line : {"title: Title \u2022 bell\n", "author: Some Author\n", "group: Some Group\n",
                             "date: 1994-03-21\n", "size: 8\n", "data type: character (1)\n", "file type: ANSI (1)\n",
                             "width: 80\n", "height: 25\n", "flags: 0x05\n", "ice: yes", "letter spacing: 9 pixels\n",
                             "aspect: not set\n", "font: IBM VGA\n", "comment lines: 2\n", "comment: first note\n",
                             "comment: second\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_EQ(r.out.find('\x07'), std::string::npos);  // a control in a field is shown, never sent
    Ran n = exec(render() + " --sauce " + quote(d.path("N.ANS")));
    EXPECT_EQ(n.code, 0);
    EXPECT_EQ(n.out, "sauce: none\n");
}

// iCE from the SAUCE flag or ESC[?33h outside .KYX files, forced either way
// by --ice and --no-ice; with it the blink bit is a bright background.
TEST(Render, IceFromTheFileOrForced) {
    const std::string cell = "\x1b[5;44mX";
    struct IceCase {
        const char* name;
        std::string file, bytes, opts;
        bool ice;
    };
    const std::vector<IceCase> ice_cases = {
        {"plain", "P.ANS", cell, "", false},
        {"forced", "P.ANS", cell, "--ice", true},
        {"SAUCE flag", "S.ANS", with_sauce(cell, "t", 0x01), "", true},
        {"SAUCE flag refused", "S.ANS", with_sauce(cell, "t", 0x01), "--no-ice", false},
        {"?33h", "Q.ANS", "\x1b[?33h" + cell, "", true},
        {"?33h then ?33l", "Q.ANS", "\x1b[?33h" + cell + "\x1b[?33l", "", false},
        {"?33h refused", "Q.ANS", "\x1b[?33h" + cell, "--no-ice", false},
        {"?33h means nothing in a .KYX file", "Q.KYX", "\x1b[?33h" + cell, "", false},
    };
    TempDir d;
    for (const auto& t : ice_cases) {
        SCOPED_TRACE(t.name);
        d.file(t.file, t.bytes);
        const std::string text = run("COLORTERM=truecolor " + render() + " " + t.opts + " " + quote(d.path(t.file)));
        const std::string bright = "\x1b[38;2;170;170;170;48;2;85;85;255mX";
        const std::string blinking = "\x1b[38;2;170;170;170;48;2;0;0;170;5mX";
        EXPECT_NE(text.find(t.ice ? bright : blinking), std::string::npos) << text.substr(0, 80);
    }
}

// SAUCE's 9-pixel letter spacing widens the PNG as --9 does.
TEST(Render, SauceLetterSpacingWidensThePng) {
    TempDir d;
    d.file("NINE.ANS", with_sauce("\xc4", "t", 0x04));
    Ran r = exec(render() + " --png " + quote(d.path("n.png")) + " " + quote(d.path("NINE.ANS")));
    ASSERT_EQ(r.code, 0) << r.err;
    Image img;
    std::string what;
    ASSERT_TRUE(decode(d.path("n.png"), img, what)) << what;
    EXPECT_EQ(img.w, 720);
}

// "%" pauses, its prompt drawn, in .KYX files, and is a glyph elsewhere;
// --pause and --no-pause force it.
TEST(Render, PauseMarkByNameOrForced) {
    TempDir d;
    struct PauseCase {
        const char* file;
        const char* opts;
        bool pauses;
    };
    for (const auto& t : {PauseCase{"A.KYX", "", true}, PauseCase{"A.ANS", "", false},
                          PauseCase{"A.ANS", "--pause", true}, PauseCase{"A.KYX", "--no-pause", false}}) {
        SCOPED_TRACE(std::string(t.file) + " " + t.opts);
        d.file(t.file, "ab%");
        const std::string cells = cells_of(t.opts, d.path(t.file));
        // A pause leaves its prompt, [PAUSE], at the start of the row.
        EXPECT_EQ(cells.substr(0, 6), t.pauses ? std::string("[\x0fP\x0f""A\x07", 6) : std::string("a\x07""b\x07%\x07", 6));
    }
}

namespace {
// The cells a file of these bytes leaves on its own, by name "ART".
std::string screen_of(const std::string& art) {
    TempDir d;
    d.file("ART", art);
    return run(render() + " --cells " + quote(d.path("ART")));
}

// Equal cells, or where they first part (the whole of them is too long to print).
testing::AssertionResult same(const std::string& got, const std::string& want) {
    if (got == want) return testing::AssertionSuccess();
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    return testing::AssertionFailure() << got.size() << " bytes against " << want.size() << ", first apart at " << i;
}
}  // namespace

// A folder or an archive is a pack: every art file in it, subfolders too,
// by name without regard to case, and a member by PACK/MEMBER or PACK::MEMBER.
TEST(Render, PackShowsEveryArtFile) {
    TempDir d;
    // A record with no SUB before it: the member shows only its art, as in the viewer's list.
    std::string short_art = with_sauce("AB", "", 0);
    short_art.erase(2, 1);
    const std::vector<Member> ms = {
        {"b.asc", "bee"}, {"sub/", "", true}, {"sub/C", "sea"}, {"A.ANS", "ay"},
        {"skip.exe", "not art"}, {"sub/deep/", "", true}, {"sub/deep/D.Nfo", "dee"}, {"S.ANS", short_art},
    };
    write_archive(d.path("P.ZIP"), ms);
    std::filesystem::create_directories(d.p / "dir" / "sub" / "deep");
    for (const auto& m : ms)
        if (!m.folder) d.file("dir/" + m.name, m.data);
    const std::string want = screen_of("ay") + screen_of("bee") + screen_of("AB") + screen_of("sea") + screen_of("dee");
    for (const char* pack : {"P.ZIP", "dir"}) {
        SCOPED_TRACE(pack);
        Ran r = exec(render() + " --cells " + quote(d.path(pack)));
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(same(r.out, want));
    }
    struct One {
        std::string arg;
        std::string shows;
    };
    for (const One& t : std::vector<One>{{"P.ZIP/sub/deep/D.Nfo", "dee"},
                                         {"P.ZIP::sub/C", "sea"},
                                         {"P.ZIP/S.ANS", "AB"},
                                         {"P.ZIP/sub/deep", "dee"},
                                         {"dir/sub/C", "sea"},
                                         {"dir/S.ANS", "AB"}}) {
        SCOPED_TRACE(t.arg);
        Ran r = exec(render() + " --cells " + quote(d.path(t.arg)));
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(same(r.out, screen_of(t.shows)));
    }
    Ran s = exec(render() + " --sauce " + quote(d.path("P.ZIP")));
    EXPECT_NE(s.out.find("file: " + d.path("P.ZIP") + "/sub/deep/D.Nfo\nsauce: none\n"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find("file: " + d.path("P.ZIP") + "/S.ANS\n"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find("size: 2\n"), std::string::npos) << s.out;
}

TEST(Render, PackErrors) {
    TempDir d;
    write_archive(d.path("P.ZIP"), {{"A.ANS", "a"}, {"B.ANS", "b"}, {"x.bin", "x"}});
    d.file("BAD.ZIP", "no archive");
    struct ErrCase {
        std::string args;
        int code;
        const char* says;
    };
    for (const auto& t : std::vector<ErrCase>{
             {"--cells " + quote(d.path("P.ZIP/NONE.ANS")), 1, "NONE.ANS"},
             {"--cells " + quote(d.path("P.ZIP::x.bin/y")), 1, "x.bin/y"},
             {"--cells " + quote(d.path("BAD.ZIP")), 1, "BAD.ZIP"},
             {"--cells " + quote(d.path("BAD.ZIP::A.ANS")), 1, "BAD.ZIP"},
             {"--png " + quote(d.path("x.png")) + " " + quote(d.path("P.ZIP")), 2, "--png-dir"},
             {"--cast " + quote(d.path("x.cast")) + " " + quote(d.path("P.ZIP")), 2, "one picture"},
         }) {
        SCOPED_TRACE(t.args);
        Ran r = exec(render() + " " + t.args);
        EXPECT_EQ(r.code, t.code);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("kyx-render: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(t.says), std::string::npos) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(d.p / "x.png"));
    EXPECT_FALSE(std::filesystem::exists(d.p / "x.cast"));
    // One member that cannot be read costs only itself.
    Ran r = exec(render() + " --cells " + quote(d.path("P.ZIP/NONE.ANS")) + " " + quote(d.path("P.ZIP")));
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(same(r.out, screen_of("a") + screen_of("b")));
}

// Member names become PNG names only made safe: no folders, no control
// bytes, nothing hidden; the same name twice gets a number.
TEST(Render, PngDirNamesMembersSafely) {
    TempDir d;
    write_archive(d.path("ONE.ZIP"), {{"A.ANS", "1"}, {"sub/B.ANS", "2"}, {"..ANS", "3"}, {"\x1b[2J.ANS", "4"}});
    write_archive(d.path("TWO.ZIP"), {{"A.ANS", "5"}});
    std::filesystem::create_directory(d.p / "out");
    Ran r = exec(render() + " --png-dir " + quote(d.path("out")) + " " + quote(d.path("ONE.ZIP")) + " " +
                 quote(d.path("TWO.ZIP")));
    EXPECT_EQ(r.code, 0) << r.err;
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(d.p / "out")) {
        EXPECT_TRUE(e.is_regular_file()) << e.path();
        names.insert(e.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"A.ANS.png", "A.ANS~2.png", "sub_B.ANS.png", "_..ANS.png",
                                            "_[2J.ANS.png"}));
}

// A pipe, standard input or a character device is read to its end and shown
// as the same bytes in a file are; its SAUCE is read from the end too.
TEST(Render, PipesAreReadToTheirEnd) {
    TempDir d;
    const std::string art = "\x1b[5;31mA\x1b[0;31mB";
    d.file("A.ANS", art);
    const std::string file = run(render() + " --cells " + quote(d.path("A.ANS")));
    ASSERT_EQ(file.size(), 4000u);
    const std::string feed = "printf '\\033[5;31mA\\033[0;31mB' | ";
    for (const char* name : {"/dev/stdin", "-"}) {
        SCOPED_TRACE(name);
        Ran r = exec(feed + render() + " --cells " + name);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(same(r.out, file));
    }
    mkfifo(d.path("F.ANS").c_str(), 0644);
    Ran f = exec("(" + feed.substr(0, feed.size() - 3) + " > " + quote(d.path("F.ANS")) + " &) ; " + render() +
                 " --cells " + quote(d.path("F.ANS")));
    EXPECT_EQ(f.code, 0) << f.err;
    EXPECT_TRUE(same(f.out, file));
    Ran n = exec(render() + " --cells /dev/null");
    EXPECT_EQ(n.code, 0) << n.err;
    EXPECT_TRUE(same(n.out, screen_of("")));
    d.file("S.ANS", with_sauce("art", "Piped", 0));
    Ran s = exec("cat " + quote(d.path("S.ANS")) + " | " + render() + " --sauce -");
    EXPECT_EQ(s.code, 0) << s.err;
    EXPECT_NE(s.out.find("title: Piped\n"), std::string::npos) << s.out;
    // Nothing spooled is left behind.
    Ran t = exec("export TMPDIR=" + quote(d.path("")) + "; " + feed + render() + " --cells -");
    EXPECT_EQ(t.code, 0) << t.err;
    for (const auto& e : std::filesystem::directory_iterator(d.p))
        EXPECT_NE(e.path().filename().string().rfind("kyx-render", 0), 0u) << e.path();
}

// On a terminal, --png-dir tells which file of how many it is on one line.
TEST(Render, PngDirProgressOnATerminal) {
    if (access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "util-linux's script is missing";
    TempDir d;
    write_archive(d.path("P.ZIP"), {{"A.ANS", "a"}, {"B.ANS", "b"}});
    std::filesystem::create_directory(d.p / "out");
    const std::string cmd = render() + " --png-dir " + quote(d.path("out")) + " " + quote(d.path("P.ZIP")) + " >/dev/null";
    const std::string tty = run("script -qec " + quote(cmd) + " /dev/null");
    EXPECT_NE(tty.find("\r\x1b[K1/2 " + d.path("P.ZIP") + "/A.ANS\r\x1b[K2/2 "), std::string::npos) << tty;
    EXPECT_EQ(std::count(tty.begin(), tty.end(), '\n'), 1) << tty;
}

// A pack's walk stays in the tree that was named: links out of it are left
// out, with a word; links inside it are followed, but no folder is walked
// twice, so links back up end (three of them once never did).
TEST(Render, PackWalkStaysInsideTheTreeNamed) {
    TempDir d;
    std::filesystem::create_directories(d.p / "pack" / "sub");
    std::filesystem::create_directories(d.p / "secret");
    d.file("pack/A.ANS", "a");
    d.file("pack/sub/B.ANS", "b");
    d.file("secret/KEY.ANS", "the key");
    for (auto [link, to] : {std::pair{"pack/x", "."}, {"pack/y", "."}, {"pack/z", ".."}, {"pack/stuff", "../secret"},
                            {"pack/K.ANS", "../secret/KEY.ANS"}, {"pack/C.ANS", "sub/B.ANS"}, {"pack/sub/up", "../.."}})
        std::filesystem::create_symlink(to, d.p / link);
    Ran r = exec(render() + " --sauce " + quote(d.path("pack")));
    EXPECT_EQ(r.code, 0) << r.err;
    std::vector<std::string> files;
    for (size_t at = r.out.find("file: "); at != std::string::npos; at = r.out.find("file: ", at + 1))
        files.push_back(r.out.substr(at + 6, r.out.find('\n', at) - at - 6));
    const std::string p = d.path("pack");
    EXPECT_EQ(files, (std::vector<std::string>{p + "/A.ANS", p + "/C.ANS", p + "/sub/B.ANS"}));
    for (auto out : {"K.ANS", "stuff", "z", "sub/up"})
        EXPECT_NE(r.err.find(p + "/" + out + ": left out: a link out of the pack"), std::string::npos) << out << r.err;
    for (auto again : {"x", "y"})
        EXPECT_NE(r.err.find(p + "/" + again + ": left out: a folder walked already"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("KEY"), std::string::npos) << r.err;
}

// An archive inside an archive is walked where its name falls, and named
// by :: or / through the archives; two members of one name, archives or
// not, are each drawn.
TEST(Render, PackMembersThatAreArchivesOrTwins) {
    TempDir d;
    const std::string inner = archive_bytes({{"A.ANS", "inner"}});
    const std::string deeper = archive_bytes({{"D/C.ANS", "deep"}, {"IN.ZIP", inner}}, "7zip");
    write_archive(d.path("P.ZIP"), {{"IN.ZIP", inner}, {"T.ANS", "first"}, {"T.ANS", "second"},
                                    {"X/IN.7Z", deeper}, {"IN.ZIP", archive_bytes({{"B.ANS", "twin"}})}});
    const std::string p = d.path("P.ZIP");
    struct Case {
        std::string arg;
        std::vector<std::string> shows;
    };
    const std::vector<Case> cases = {
        {p + "::IN.ZIP", {"inner"}},
        {p + "::IN.ZIP::A.ANS", {"inner"}},
        {p + "/IN.ZIP/A.ANS", {"inner"}},
        {p + "::X/IN.7Z::IN.ZIP::A.ANS", {"inner"}},
        {p + "/X/IN.7Z/D/C.ANS", {"deep"}},
        {p + "::X/IN.7Z::D", {"deep"}},
        {p, {"inner", "twin", "first", "second", "deep", "inner"}},
    };
    for (const auto& c : cases) {
        Ran r = exec(render() + " --cells " + quote(c.arg));
        EXPECT_EQ(r.code, 0) << c.arg << ": " << r.err;
        std::string want;
        for (const auto& s : c.shows) want += screen_of(s);
        EXPECT_TRUE(same(r.out, want)) << c.arg;
    }
    Ran r = exec(render() + " --sauce " + quote(p));
    EXPECT_NE(r.out.find("file: " + p + "/X/IN.7Z/IN.ZIP/A.ANS\n"), std::string::npos) << r.out;
    for (auto [arg, said] : {std::pair{"::NOPE.ZIP::A.ANS", "NOPE.ZIP: not in the archive"},
                             {"::T.ANS::A.ANS", "cannot read the archive: Unrecognized archive format"},
                             {"::IN.ZIP::NOPE.ANS", "not in the archive"}}) {
        r = exec(render() + " --cells " + quote(p + arg));
        EXPECT_EQ(r.code, 1) << arg;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "kyx-render: " + p + arg + ": " + said + "\n");
    }

    // The PNGs are named by the path through the archives.
    std::filesystem::create_directory(d.p / "out");
    r = exec(render() + " --png-dir " + quote(d.path("out")) + " " + quote(p));
    EXPECT_EQ(r.code, 0) << r.err;
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(d.p / "out")) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"IN.ZIP_A.ANS.png", "IN.ZIP_B.ANS.png", "T.ANS.png", "T.ANS~2.png",
                                            "X_IN.7Z_D_C.ANS.png", "X_IN.7Z_IN.ZIP_A.ANS.png"}));
}

// Four archives inside the one named are walked; the fifth is left out
// with one line, and naming it fails with the same.
TEST(Render, ArchivesInsideArchivesFourDeepNotFive) {
    TempDir d;
    std::string bytes = archive_bytes({{"L5.ANS", "five"}});
    for (int k = 4; k >= 1; --k)
        bytes = archive_bytes({{"D" + std::to_string(k + 1) + ".ZIP", bytes},
                               {"L" + std::to_string(k) + ".ANS", "level"}});
    write_archive(d.path("DEEP.ZIP"), {{"D1.ZIP", bytes}});
    const std::string z = d.path("DEEP.ZIP");
    Ran r = exec(render() + " --cells " + quote(z));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(same(r.out, screen_of("level") + screen_of("level") + screen_of("level") + screen_of("level")));
    EXPECT_EQ(r.err, "kyx-render: " + z + "/D1.ZIP/D2.ZIP/D3.ZIP/D4.ZIP/D5.ZIP: left out: archives inside archives more "
                     "than 4 deep: unpack it to open it\n");
    r = exec(render() + " --cells " + quote(z + "::D1.ZIP::D2.ZIP::D3.ZIP::D4.ZIP::L4.ANS"));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(same(r.out, screen_of("level")));
    for (const std::string five :
         {"::D1.ZIP::D2.ZIP::D3.ZIP::D4.ZIP::D5.ZIP::L5.ANS", "/D1.ZIP/D2.ZIP/D3.ZIP/D4.ZIP/D5.ZIP/L5.ANS"}) {
        r = exec(render() + " --cells " + quote(z + five));
        EXPECT_EQ(r.code, 1) << five;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err,
                  "kyx-render: " + z + five + ": archives inside archives more than 4 deep: unpack it to open it\n");
    }
}

// Every byte of a name is mapped before it is printed: 0x9B, CSI to some
// terminals, and the rest of 0x80-0x9F never reach one raw, nor as UTF-8.
TEST(Render, NamesReachTheTerminalMapped) {
    TempDir d;
    write_archive(d.path("N.ZIP"), {{"N\x9b" "2J.ANS", "n"}, {"\x85\x8e.ANS", "cp437"}, {"\xc2\x9b.ANS", "utf-8 csi"}});
    const std::string zip = d.path("N.ZIP");
    Ran r = exec(render() + " --sauce " + quote(zip) + " " + quote(zip + "::M\x9bissing.ANS"));
    EXPECT_EQ(r.code, 1);
    auto clean = [](const std::string& s) {
        for (size_t i = 0; i < s.size(); ++i) {
            const unsigned char c = s[i];
            if (c >= 0x80 && c < 0xA0) return false;  // a raw C1 byte, or a continuation taken alone
            if (c == 0xC2 && i + 1 < s.size() && (unsigned char)s[i + 1] < 0xA0) return false;  // U+0080-U+009F
            if (c >= 0xC0) i += c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
        }
        return true;
    };
    EXPECT_TRUE(clean(r.out)) << r.out;
    EXPECT_TRUE(clean(r.err)) << r.err;
    EXPECT_NE(r.out.find("file: " + zip + "/N\xc2\xa2" "2J.ANS\n"), std::string::npos) << r.out;  // ¢
    EXPECT_NE(r.out.find("file: " + zip + "/\xc3\xa0\xc3\x84.ANS\n"), std::string::npos) << r.out;  // àÄ
    EXPECT_NE(r.err.find("M\xc2\xa2issing.ANS"), std::string::npos) << r.err;
}

namespace {

// A PSF1 font of 256 glyphs 16 rows high, each of its own pattern: PNGs
// without console-data installed.
std::string test_font() {
    std::string f("\x36\x04\x00\x10", 4);
    for (int g = 0; g < 256; ++g)
        for (int y = 0; y < 16; ++y) f += char(g ^ (y * 37));
    return f;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in dir that begin with prefix.
std::vector<std::string> named(const std::filesystem::path& dir, const std::string& prefix) {
    std::vector<std::string> v;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        const std::string n = e.path().filename().string();
        if (n.compare(0, prefix.size(), prefix) == 0) v.push_back(n);
    }
    std::sort(v.begin(), v.end());
    return v;
}

bool is_kind(const std::string& path, mode_t kind) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

}  // namespace

// --png into what OUT already is, when that is not a regular file: a FIFO,
// a device and standard output ("-", /dev/stdout) keep their kind and get
// the bytes. A regular file, or a link to one, is swapped in whole.
TEST(Render, PngGoesIntoFifosDevicesAndStandardOutput) {
    TempDir d;
    d.file("F.psf", test_font());
    d.file("A.ANS", "\x1b[1;33mhello \x1b[44mthere");
    const std::string base = render() + " --font " + quote(d.path("F.psf")) + " --png ";
    const std::string art = " " + quote(d.path("A.ANS"));
    Ran ref = exec(base + quote(d.path("ref.png")) + art);
    ASSERT_EQ(ref.code, 0) << ref.err;
    const std::string png = contents(d.path("ref.png"));
    ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));

    for (const char* out : {"-", "/dev/stdout"}) {
        Ran r = exec(base + out + art + " | cat");
        EXPECT_EQ(r.code, 0) << out << ": " << r.err;
        EXPECT_EQ(r.out, png) << out;
    }

    ASSERT_EQ(mkfifo(d.path("fifo").c_str(), 0644), 0);
    Ran r = exec("cat " + quote(d.path("fifo")) + " >" + quote(d.path("got")) + " & " + base + quote(d.path("fifo")) +
                 art + "; s=$?; wait; exit $s");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(is_kind(d.path("fifo"), S_IFIFO)) << "the FIFO was replaced";
    EXPECT_EQ(contents(d.path("got")), png);

    // A device node of the test's own (/dev/null's numbers), where one can be made.
    if (::mknod(d.path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        r = exec(base + quote(d.path("null")) + art);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(is_kind(d.path("null"), S_IFCHR)) << "the device was replaced";
    }

    d.file("real.png", "old");
    ASSERT_EQ(::symlink("real.png", d.path("link.png").c_str()), 0);
    r = exec(base + quote(d.path("link.png")) + art);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(is_kind(d.path("link.png"), S_IFLNK)) << "the link was replaced";
    EXPECT_EQ(contents(d.path("real.png")), png);

    EXPECT_EQ(named(d.p, "ref.png."), std::vector<std::string>{});
    EXPECT_EQ(named(d.p, "real.png."), std::vector<std::string>{});
}

// A failed write says why, as the system told it.
TEST(Render, PngWriteErrorsSayWhy) {
    if (!is_kind("/dev/full", S_IFCHR)) GTEST_SKIP() << "no /dev/full";
    TempDir d;
    d.file("F.psf", test_font());
    d.file("A.ANS", "hello");
    Ran r = exec(render() + " --font " + quote(d.path("F.psf")) + " --png /dev/full " + quote(d.path("A.ANS")));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("/dev/full: No space left on device"), std::string::npos) << r.err;
    EXPECT_TRUE(is_kind("/dev/full", S_IFCHR));
}

// A FIFO, a folder or a device as the font is refused at once; waiting on
// a FIFO for a writer would hang.
TEST(Render, FontMustBeARegularFile) {
    TempDir d;
    d.file("A.ANS", "hello");
    ASSERT_EQ(mkfifo(d.path("fifo").c_str(), 0644), 0);
    for (const std::string& font : {d.path("fifo"), std::string("/dev/null"), d.p.string()}) {
        Ran r = exec("timeout 20 " + render() + " --font " + quote(font) + " --png " + quote(d.path("x.png")) + " " +
                     quote(d.path("A.ANS")));
        EXPECT_EQ(r.code, 2) << font << ": " << r.err;
        EXPECT_NE(r.err.find("font"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(d.p / "x.png"));
    }
}

namespace {

// Art that takes a while to draw: the whole of it kept with --canvas.
std::string slow_art() {
    std::string s;
    for (int i = 0; i < 12000; ++i)
        s += "\x1b[" + std::to_string(30 + i % 8) + ";" + std::to_string(40 + i / 8 % 8) + "m" +
             std::string(1 + i % 70, char(0xB0 + i % 40)) + std::to_string(i * 7919) + "\r\n";
    return s;
}

pid_t start(const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
        // What the test runner ignores would be ignored here too.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Waits until a name in dir begins with prefix; false if pid ended first.
bool wait_for(pid_t pid, const std::filesystem::path& dir, const std::string& prefix) {
    for (int t = 0; t < 200000; ++t) {
        if (!named(dir, prefix).empty()) return true;
        if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
        usleep(100);
    }
    return false;
}

}  // namespace

// A signal while a PNG is written removes the temporary file, in one job
// and in many, and the program then dies of that signal.
TEST(Render, SignalLeavesNoTemporaryPng) {
    TempDir d;
    d.file("F.psf", test_font());
    d.file("BIG.ANS", slow_art());
    d.file("BIG2.ANS", slow_art());
    std::filesystem::create_directory(d.p / "out");
    const std::string font = d.path("F.psf");
    struct Case {
        int sig;
        std::vector<std::string> args;
        std::filesystem::path dir;
        std::string prefix;
    } cases[] = {
        {SIGTERM, {render(), "--font", font, "--canvas", "--png", d.path("x.png"), d.path("BIG.ANS")}, d.p, "x.png."},
        {SIGINT, {render(), "--font", font, "--canvas", "--png", d.path("x.png"), d.path("BIG.ANS")}, d.p, "x.png."},
        {SIGTERM,
         {render(), "-j", "2", "--font", font, "--canvas", "--png-dir", d.path("out"), d.path("BIG.ANS"), d.path("BIG2.ANS")},
         d.p / "out",
         "BIG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[c.args.size() - 2]);
        const pid_t pid = start(c.args);
        if (!wait_for(pid, c.dir, c.prefix)) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            ADD_FAILURE() << "the PNG was made before it could be interrupted";
            continue;
        }
        kill(pid, c.sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << "status " << status;
        // The workers are ended by the same signal, each removing its own file.
        for (int t = 0; t < 500 && !named(c.dir, c.prefix).empty(); ++t) usleep(10000);
        EXPECT_EQ(named(c.dir, c.prefix), std::vector<std::string>{});
    }
}

// Many jobs give what one gives: standard output byte for byte, the same
// messages in the same order, the same PNGs under the same names, whatever
// file takes longest.
TEST(Render, JobsChangeNothingButTheTime) {
    TempDir d;
    d.file("F.psf", test_font());
    std::filesystem::create_directory(d.p / "pack");
    std::filesystem::create_directory(d.p / "pack" / "sub");
    d.file("pack/A00.ANS", slow_art().substr(0, 200000));
    for (int i = 1; i < 40; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "pack/%sF%02d.ANS", i % 7 ? "" : "sub/", i);
        std::string body = "\x1b[" + std::to_string(31 + i % 7) + "m file " + std::to_string(i) + "\r\n";
        for (int k = 0; k < i; ++k) body += std::string(size_t(k % 79), char('A' + k % 26)) + "\r\n";
        if (i % 5 == 0)
            body += "\x1a" "SAUCE00" + std::string("Title ") + std::to_string(i) + std::string(128 - 7 - 6 - 2, ' ');
        d.file(name, body);
    }
    // Members that cannot be read, among the rest: their messages keep their places.
    th::write_archive(d.path("pack/E07.ZIP"), {{"E1.ANS", "secret"}, {"E2.ANS", "secret too"}}, "zip",
                      "zip:encryption=traditional", "password");
    th::write_archive(d.path("pack/sub/F33.ZIP"), {{"E3.ANS", "secret"}}, "zip", "zip:encryption=traditional",
                      "password");
    const std::string pack = quote(d.path("pack"));
    for (const std::string form : {"", "--cells", "--canvas --cells", "--sauce"}) {
        SCOPED_TRACE(form);
        Ran one = exec(render() + " -j 1 " + form + " " + pack);
        ASSERT_FALSE(one.out.empty());
        EXPECT_NE(one.err.find("E07.ZIP/E2.ANS"), std::string::npos) << one.err;
        for (const char* jobs : {"-j 3", "--jobs 8", "-j16"}) {
            Ran many = exec(render() + " " + jobs + " " + form + " " + pack);
            EXPECT_EQ(many.code, one.code) << jobs;
            EXPECT_TRUE(many.out == one.out) << jobs << ": standard output differs";
            EXPECT_EQ(many.err, one.err) << jobs;
        }
    }
    const std::string font = " --font " + quote(d.path("F.psf"));
    for (const char* jobs : {"1", "6"}) {
        std::filesystem::create_directory(d.p / jobs);
        Ran r = exec(render() + " -j " + jobs + font + " --canvas --png-dir " + quote(d.path(jobs)) + " " + pack);
        EXPECT_EQ(r.code, 1) << r.err;  // the unreadable ones
    }
    const auto names = named(d.p / "1", "");
    EXPECT_EQ(names.size(), 40u);
    EXPECT_EQ(named(d.p / "6", ""), names);
    for (const auto& n : names) EXPECT_TRUE(contents(d.path("1/" + n)) == contents(d.path("6/" + n))) << n;
    Ran bad = exec(render() + " -j 0 " + pack);
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("from 1 to 64"), std::string::npos) << bad.err;
}
