// A console wider than 80 columns: the driver's last column, the kernel's
// tabs and the scroll at 132, 160 and 1,024 columns; the look-back's store
// of cells; --columns on both programs; real art 100 to 200 columns wide
// through kyx-render; and the viewer's pan with "columns A-B of W".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "choosing.h"
#include "harness.h"
#include "host.h"
#include "kyx-pakv.h"
#include "options.h"
#include "shell.h"
#include "tempdir.h"

using namespace th;

namespace {

std::string render() { return std::string(KYX_BINARY_DIR) + "/kyx-render"; }

std::string text(const con::Cell* r, int from, int n) {
    std::string s;
    for (int x = from; x < from + n; ++x) s += char(r[x - 1].ch);
    return s;
}

// A console of width w, its history attached and empty.
con::Console& wide(int w) {
    static con::History h;
    auto& c = fresh();
    c.history = &h;
    con::set_width(c, w);
    return c;
}

// The real packs: $KYX_PACKS, else ../shared/packs beside the source tree.
std::filesystem::path packs_dir() {
    if (const char* e = std::getenv("KYX_PACKS"); e && *e) return e;
    return (std::filesystem::path(KYX_SOURCE_DIR) / ".." / "shared" / "packs").lexically_normal();
}

// The value of "key: " in kyx-render --sauce's lines.
int sauce_number(const std::string& lines, const std::string& key) {
    const size_t at = lines.find("\n" + key + ": ");
    return at == std::string::npos ? -1 : std::atoi(lines.c_str() + at + key.size() + 3);
}

struct WithPath {
    WithPath() {
        kyx::options() = {};
        kyx::options().modern = true;
    }
    ~WithPath() {
        kyx::options() = {};
        con::headless::set_columns(con::max_cols);
    }
};

}  // namespace

TEST(Wide, TheLastColumnWrapsAndTheBottomRowScrollsAtEveryWidth) {
    for (int w : {80, 132, 160, 1024}) {
        SCOPED_TRACE(w);
        auto& c = wide(w);
        ASSERT_EQ(c.width, w);
        // A glyph in the last column moves the cursor to the next row at once.
        out(std::string(size_t(w - 1), 'a') + "b");
        EXPECT_EQ(con::cell(c, w, 1).ch, 'b');
        EXPECT_EQ(c.x, 1);
        EXPECT_EQ(c.y, 2);
        // Cursor moves stop at the last column, and K clears up to it.
        out("\x1b[" + std::to_string(w) + "C");
        EXPECT_EQ(c.x, w);
        out("\x1b[3;" + std::to_string(w + 5) + "H");
        EXPECT_EQ(c.x, w);
        EXPECT_EQ(c.y, 3);
        // Parameters modulo 256 as the driver kept them, in full where columns reach past 255.
        out("\x1b[3;700H");
        EXPECT_EQ(c.x, w > 255 ? 700 : std::min(700 % 256, w));
        out("\x1b[1;5H\x1b[K");
        EXPECT_EQ(con::cell(c, w, 1).ch, ' ');
        EXPECT_EQ(con::cell(c, 4, 1).ch, 'a');
        // Without wrap the last column is written over.
        out("\x1b[?7l\x1b[4;1H" + std::string(size_t(w + 5), 'n') + "Z\x1b[?7h");
        EXPECT_EQ(con::cell(c, w, 4).ch, 'Z');
        EXPECT_EQ(c.y, 4);
        // 25 full rows and one glyph more: the top row goes up into the history, whole.
        out("\x1b[2J");
        for (int y = 0; y < con::rows; ++y) out(std::string(size_t(w), char('A' + y)));
        EXPECT_EQ(c.history->count, 1);
        out("!");
        EXPECT_EQ(c.history->count, 1);
        EXPECT_EQ(c.history->width, w);
        EXPECT_EQ(text(con::row(*c.history, 0), 1, 3), "AAA");
        EXPECT_EQ(con::row(*c.history, 0)[w - 1].ch, 'A');
        EXPECT_EQ(con::cell(c, 1, 1).ch, 'B');
        EXPECT_EQ(con::cell(c, w, 24).ch, 'Y');
        EXPECT_EQ(con::cell(c, 1, 25).ch, '!');
        EXPECT_EQ(con::cell(c, w, 25).ch, ' ');
    }
}

TEST(Wide, TheKernelsTabsCountOnAcrossTheWrapAsAt80) {
    // 83 glyphs at 80 wrap to column 3, and a TAB takes the kernel's count
    // (83) to 88: five blanks, so the next glyph is in column 9. The same
    // holds 80 columns further on at 160.
    for (int w : {80, 160}) {
        SCOPED_TRACE(w);
        auto& c = wide(w);
        out(std::string(size_t(w + 3), 'x') + "\ty");
        EXPECT_EQ(con::cell(c, 9, 2).ch, 'y');
        EXPECT_EQ(con::cell(c, 3, 2).ch, 'x');
        EXPECT_EQ(con::cell(c, 4, 2).ch, ' ');
    }
}

TEST(Wide, TheLookBackKeepsItsStoreOfCellsSoWiderRowsAreFewer) {
    struct Case {
        int w, kept;
    };
    for (const Case k : {Case{80, 10'000}, Case{160, 5'000}, Case{1024, 781}}) {
        SCOPED_TRACE(k.w);
        auto& c = wide(k.w);
        const std::string line = std::string(size_t(k.w), '#');
        std::string art;
        for (int i = 0; i < k.kept + con::rows + 100; ++i) art += line;
        out(art);
        EXPECT_EQ(c.history->capacity, k.kept);
        EXPECT_EQ(c.history->count, k.kept);
        EXPECT_EQ(c.history->dropped, 101u);  // the glyphs leave the cursor on a row of its own
        EXPECT_LE(size_t(c.history->capacity) * size_t(k.w), c.history->cells.size());
    }
    EXPECT_EQ(sizeof(con::History::cells), size_t(con::history_rows) * con::cols * sizeof(con::Cell));
}

TEST(Wide, SetWidthKeepsTheColumnsAskedForAndTheWindowFollows) {
    auto& c = wide(160);
    out("\x1b[2;81HR\x1b[2;160HZ");
    con::set_width(c, con::cols, 81);
    EXPECT_EQ(c.width, 80);
    EXPECT_EQ(con::cell(c, 1, 2).ch, 'R');
    EXPECT_EQ(con::cell(c, 80, 2).ch, 'Z');
    EXPECT_EQ(c.right, 80);
    EXPECT_EQ(c.history->count, 0);
    con::set_width(c, 5000);
    EXPECT_EQ(c.width, con::max_cols);
    con::set_width(c, 3);
    EXPECT_EQ(c.width, con::cols);
    EXPECT_FALSE(con::window(c, 1, 1, 81, 25));
}

TEST(Wide, ColumnsOnBothProgramsTakesEightyToTenTwentyFour) {
    TempDir d;
    // 132 columns of glyphs and no SAUCE: garbage at 80, the picture at 132.
    std::string art;
    for (int y = 0; y < 30; ++y) art += std::string(132, char('a' + y % 26));
    d.file("WIDE.ANS", art);
    const Ran at132 = exec(render() + " --canvas --cells --columns 132 " + quote(d.path("WIDE.ANS")));
    ASSERT_EQ(at132.code, 0) << at132.err;
    ASSERT_EQ(at132.out.size(), size_t(30 * 132 * 2));
    for (int y = 0; y < 30; ++y) {
        EXPECT_EQ(at132.out[size_t(y * 264)], char('a' + y % 26)) << y;
        EXPECT_EQ(at132.out[size_t(y * 264 + 262)], char('a' + y % 26)) << y;
    }
    const Ran at80 = exec(render() + " --canvas --cells " + quote(d.path("WIDE.ANS")));
    ASSERT_EQ(at80.code, 0) << at80.err;
    EXPECT_EQ(at80.out.size() % 160, 0u);
    EXPECT_EQ(at80.out[160], 'a');  // the first row's last 52 start the second row
    // The text form: rows of the width; the screen is the last 24 and the cursor's row.
    const Ran txt = exec("COLORTERM= " + render() + " --columns=132 " + quote(d.path("WIDE.ANS")) +
                         " | sed 's/\\x1b\\[[0-9;]*m//g' | head -1");
    EXPECT_EQ(txt.out, std::string(132, 'g') + "\n");
    for (const std::string& prog : {render() + " --cells", program()}) {
        for (const char* bad : {"79", "1025", "wide"}) {
            SCOPED_TRACE(prog + " --columns " + bad);
            const Ran r = exec(prog + " --columns " + bad + " " + quote(d.path("WIDE.ANS")));
            EXPECT_EQ(r.code, 2);
            EXPECT_NE(r.err.find("'--columns'"), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "");
        }
    }
    char why[200];
    kyx::Options o;
    char a0[] = "kyx-pakv", a1[] = "--columns", a2[] = "200", a3[] = ".";
    char* argv[] = {a0, a1, a2, a3, nullptr};
    ASSERT_EQ(kyx::parse(4, argv, o, why, int(sizeof why)), kyx::Parsed::run) << why;
    EXPECT_EQ(o.columns, 200);
    kyx::options() = {};
}

TEST(Wide, ATenTwentyFourColumnPictureThroughKyxRender) {
    TempDir d;
    std::string art;
    for (int y = 0; y < 40; ++y) {
        std::string line(1024, char('A' + y % 26));
        line[1023] = '|';
        art += "\x1b[1;3" + std::to_string(y % 8) + "m" + line;
    }
    d.file("HUGE.ANS", art + "\x1b[0m" + sauce("", "", "", "", 1024, 0));
    const Ran cells = exec(render() + " --canvas --cells " + quote(d.path("HUGE.ANS")));
    ASSERT_EQ(cells.code, 0) << cells.err;
    ASSERT_EQ(cells.out.size(), size_t(40 * 1024 * 2));
    for (int y = 0; y < 40; ++y) {
        EXPECT_EQ(cells.out[size_t(y * 2048)], char('A' + y % 26)) << y;
        EXPECT_EQ(cells.out[size_t(y * 2048 + 2046)], '|') << y;
    }
    const Ran png = exec(render() + " --canvas --png - " + quote(d.path("HUGE.ANS")) + " | head -c 24 | tail -c 8 | od -An -tx1");
    EXPECT_EQ(png.out, " 00 00 20 00 00 00 02 80\n");  // 8192 x 640
    // A recording as wide as the console.
    const std::string cast = d.path("huge.cast");
    ASSERT_EQ(exec(render() + " --cast " + quote(cast) + " " + quote(d.path("HUGE.ANS"))).code, 0);
    const Ran head = exec("head -1 " + quote(cast));
    EXPECT_NE(head.out.find("\"width\": 1024, \"height\": 25"), std::string::npos) << head.out;
    // Past the bound: drawn at 1,024.
    d.file("HUGER.ANS", std::string(2000, 'x') + sauce("", "", "", "", 2000, 0));
    const Ran huger = exec(render() + " --cells " + quote(d.path("HUGER.ANS")));
    ASSERT_EQ(huger.code, 0) << huger.err;
    EXPECT_EQ(huger.out.size(), size_t(25 * 1024 * 2));
}

// The real art of Baud Dudes: SAUCE says 100 to 200 columns, and at its
// width each picture is as many rows as SAUCE says (one more where a last
// row fills the width); at 80 it comes out as interleaved stripes, far taller.
TEST(Wide, TheRealWideArtOfAPackIsAsTallAsItsSauceSays) {
    const auto zip = packs_dir() / "Baud_Dudes.zip";
    if (!std::filesystem::exists(zip)) GTEST_SKIP() << "packs not found (set KYX_PACKS or put them at ../shared/packs): skipped";
    struct Case {
        const char* name;
        int width;
    };
    for (const Case k : {Case{"WZ - Torn.ans", 100}, Case{"fil-pistolvania.ans", 120}, Case{"WZ - Kali.ans", 160},
                         Case{"ju-geoskull.ans", 160}, Case{"fil-words.ans", 200}}) {
        SCOPED_TRACE(k.name);
        const std::string member = quote(zip.string() + "::Baud Dudes/" + k.name);
        const Ran s = exec(render() + " --sauce " + member);
        ASSERT_EQ(s.code, 0) << s.err;
        ASSERT_EQ(sauce_number(s.out, "width"), k.width);
        const int height = sauce_number(s.out, "height");
        const Ran cells = exec(render() + " --canvas --cells " + member);
        ASSERT_EQ(cells.code, 0) << cells.err;
        ASSERT_EQ(cells.out.size() % size_t(2 * k.width), 0u);
        const int rows = int(cells.out.size() / size_t(2 * k.width));
        EXPECT_GE(rows, height);
        EXPECT_LE(rows, height + 1);
        const Ran at80 = exec(render() + " --canvas --cells --columns 80 " + member);
        EXPECT_GT(int(at80.out.size() / 160), height + height / 4);
        const Ran png = exec(render() + " --canvas --png - " + member + " | head -c 20 | tail -c 4 | od -An -tu1");
        std::istringstream in(png.out);
        int b[4];
        in >> b[0] >> b[1] >> b[2] >> b[3];
        const int px = b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3];
        EXPECT_TRUE(px == k.width * 8 || px == k.width * 9) << px;
    }
}

// The viewer on the headless console, whose host shows 100 columns: a
// picture 160 wide pans with Left and Right at its prompt and in the
// look-back, and the prompt's row says which columns are in sight, at the
// right end of them.
TEST(Wide, TheViewerPansAWidePictureAndSaysWhichColumnsAreInSight) {
    TempDir d;
    std::string art;
    for (int y = 1; y <= 40; ++y) {
        std::string line;
        for (int x = 1; x <= 160; ++x) line += char('0' + x % 10);
        line.replace(0, 6, "row " + std::to_string(y) + (y < 10 ? " " : ""));
        art += line;
    }
    d.file("W.ANS", art + sauce("", "", "", "", 160, 0));
    struct Step {
        std::vector<uint16_t> keys;
        int pan;
        const char* where;  // at the right end of the prompt's row in sight
        int top_row;        // the picture's row at the top of the screen
    };
    const std::vector<Step> steps = {
        {{}, 0, " columns 1-100 of 160  rows 17-41 of 41 ", 17},
        {{right}, 8, " columns 9-108 of 160  rows 17-41 of 41 ", 17},
        {{right, right, right, right, right, right, right, right}, 60, " columns 61-160 of 160  rows 17-41 of 41 ", 17},
        {{right, right, left}, 8, " columns 9-108 of 160  rows 17-41 of 41 ", 17},
        {{left}, 0, " columns 1-100 of 160  rows 17-41 of 41 ", 17},
        {{home, right}, 8, " columns 9-108 of 160  rows 1-25 of 41 ", 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::PrintToString(s.keys));
        WithPath w;
        con::headless::set_columns(100);
        auto& c = fresh(0x0F);
        static con::History h;
        c.history = &h;
        kyx::look_for("W.ANS", false, 160);
        ASSERT_EQ(c.width, 160);
        c.byte_cost_us = 0;
        for (uint16_t k : s.keys) press(c, {k});
        kyx::show(dos::fopen(d.path("W.ANS").c_str(), "r"), "W.ANS", 1, true);
        const auto& r = con::headless::record();
        ASSERT_GE(r.waits, 1);
        EXPECT_EQ(r.pan[0], s.pan);
        EXPECT_EQ(r.width[0], 160);
        const std::string where = s.where;
        const con::Cell* prompt = r.cursor_row[0].data();
        EXPECT_EQ(text(prompt, s.pan + 100 - int(where.size()) + 1, int(where.size())), where);
        if (s.top_row == 17) {
            EXPECT_EQ(text(prompt, 1, 7), "[PAUSE]");
        }
        const std::string top = "row " + std::to_string(s.top_row);
        EXPECT_EQ(text(r.snaps[0].data(), 1, int(top.size())), top);
    }
    // A host with room for the whole picture: no columns said, Right goes on as any key.
    WithPath w;
    con::headless::set_columns(200);
    auto& c = fresh(0x0F);
    static con::History h;
    c.history = &h;
    kyx::look_for("W.ANS", false, 160);
    c.byte_cost_us = 0;
    press(c, {right});
    EXPECT_TRUE(kyx::show(dos::fopen(d.path("W.ANS").c_str(), "r"), "W.ANS", 1, true));
    EXPECT_EQ(con::headless::record().waits, 0);
    EXPECT_EQ(c.pan, 0);
    // --columns overrides SAUCE.
    kyx::options().columns = 132;
    kyx::look_for("W.ANS", false, 160);
    EXPECT_EQ(c.width, 132);
}
