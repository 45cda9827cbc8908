// The interpreter as a table: bytes written to standard output, and cells
// expected afterwards. Every case was once written through dosref (the
// reference emulator's DOS console, given the bytes as the kernel hands
// them on: TAB expanded, LF as CR LF). Those marked "dosbox" showed the
// same cells and cursor there. The others note what that console does
// instead: each is a row of the table in tests/dosref.md,
// where the MS-DOS driver decides, or one of our own changes.
#include <gtest/gtest.h>

#include "harness.h"

using namespace th;

namespace {

struct Expect {
    int x, y;        // cell
    int ch;          // -1: don't care
    int attr;        // -1: don't care
};

struct Case {
    const char* name;
    std::string bytes;
    std::vector<Expect> cells;
    int cx, cy;  // cursor afterwards, 0: don't care
};

std::string E(const std::string& s) { return "\x1b[" + s; }

const std::vector<Case> cases = {
    // Glyphs and control bytes
    {"controls draw as glyphs", std::string("\x01\x00\x1f\x7f\x0e", 5),  // dosbox
     {{1, 1, 0x01, 7}, {2, 1, 0x00, 7}, {3, 1, 0x1F, 7}, {4, 1, 0x7F, 7}, {5, 1, 0x0E, 7}}, 6, 1},
    {"bell draws nothing", "a\ab", {{1, 1, 'a', 7}, {2, 1, 'b', 7}}, 3, 1},  // dosbox
    {"backspace moves left, erasing nothing", "abc\b\bX", {{1, 1, 'a', -1}, {2, 1, 'X', -1}, {3, 1, 'c', -1}}, 3, 1},  // dosbox
    {"backspace stops at column 1", "\b\b\bZ", {{1, 1, 'Z', -1}}, 2, 1},  // dosbox
    {"backspace never goes back a row", std::string(80, 'w') + "\bX", {{80, 1, 'w', -1}, {1, 2, 'X', -1}}, 2, 2},  // dosbox
    {"LF is CR LF", "ab\ncd", {{1, 2, 'c', -1}}, 3, 2},  // dosbox
    {"lone CR returns", "abc\rX", {{1, 1, 'X', -1}, {2, 1, 'b', -1}}, 2, 1},  // dosbox
    // TAB by the kernel's own column count
    {"tab to the next multiple of 8", "ab\tc", {{3, 1, ' ', 7}, {9, 1, 'c', 7}}, 10, 1},  // dosbox
    {"tab counts escape bytes, not cursor moves", E("31m") + "\tX",  // dosbox; 4 counted bytes: 4 spaces
     {{5, 1, 'X', 0x04}, {1, 1, ' ', 0x04}}, 6, 1},
    {"tab after a cursor move still counts from CR", E("10C") + "\tX",  // dosbox; "[10C" is 4 bytes
     {{11, 1, ' ', -1}, {15, 1, 'X', -1}}, 16, 1},
    {"backspace counts one back for tab", "abc\b\tX", {{3, 1, ' ', -1}, {8, 1, ' ', -1}, {9, 1, 'X', -1}}, 10, 1},  // dosbox
    {"tab at column 1 goes a full 8", "\tX", {{1, 1, ' ', 7}, {9, 1, 'X', 7}}, 10, 1},  // dosbox
    {"control glyphs do not count for tab", "\x01\tX", {{1, 1, 0x01, -1}, {9, 1, ' ', -1}, {10, 1, 'X', -1}}, 11, 1},  // dosbox
    {"bytes above 0x7F count for tab", "\xdb\xdb\tX", {{2, 1, 0xDB, -1}, {9, 1, 'X', -1}}, 10, 1},  // dosbox
    {"CR restarts the tab count", "abcdefghijk\r\tX", {{8, 1, ' ', -1}, {9, 1, 'X', -1}, {10, 1, 'j', -1}}, 10, 1},  // dosbox
    {"DEL is a glyph that does not count for tab", "ab\x7f\tX", {{3, 1, 0x7F, -1}, {9, 1, ' ', -1}, {10, 1, 'X', -1}}, 11, 1},
    {"backspace at the line's start leaves the count at 255: tab gives one space", "\b\tX",
     {{1, 1, ' ', -1}, {2, 1, 'X', -1}}, 3, 1},
    {"two backspaces at the start: 254, two spaces", "\b\b\tX", {{2, 1, ' ', -1}, {3, 1, 'X', -1}}, 4, 1},
    // Wrap and scroll
    {"column 80 wraps at once", std::string(80, 'w') + "\nx", {{80, 1, 'w', -1}, {1, 2, ' ', -1}, {1, 3, 'x', -1}}, 2, 3},  // dosbox
    {"no wrap with 7l: column 80 overwritten", E("7l") + std::string(79, '.') + "abc",  // dosbox ignores 7l and wraps
     {{80, 1, 'c', -1}, {1, 2, ' ', -1}}, 80, 1},
    {"7h wraps again", E("7l") + E("7h") + std::string(81, 'y'), {{1, 2, 'y', -1}}, 2, 2},  // dosbox
    {"?7l is 7l", E("?7l") + std::string(81, 'q'), {{80, 1, 'q', -1}, {1, 2, ' ', -1}}, 80, 1},  // dosbox ends the sequence at ? or =
    {"scroll fills with the current attribute", E("25;1H") + E("44m") + "\nz",  // dosbox fills with 07
     {{1, 25, 'z', 0x17}, {80, 25, ' ', 0x17}, {80, 24, ' ', 0x07}}, 2, 25},
    {"writing in column 80 of row 25 scrolls at once", E("25;80H") + E("44m") + "Z",  // dosbox fills with 07
     {{80, 24, 'Z', 0x17}, {1, 25, ' ', 0x17}, {80, 25, ' ', 0x17}}, 1, 25},
    {"=7l is 7l too", E("=7l") + std::string(81, 'q'), {{80, 1, 'q', -1}, {1, 2, ' ', -1}}, 80, 1},  // dosbox ends the sequence at ? or =
    // ESC without "["
    {"ESC without [ drops only the ESC", "\x1bXY", {{1, 1, 'X', -1}, {2, 1, 'Y', -1}}, 3, 1},  // dosbox drops the byte after ESC too
    {"ESC ESC [ starts a sequence", "\x1b\x1b[31mR", {{1, 1, 'R', 0x04}}, 2, 1},  // dosbox drops the byte after ESC too
    {"ESC before a control byte: the control acts", "abc\x1b\rX", {{1, 1, 'X', -1}, {2, 1, 'b', -1}}, 2, 1},  // dosbox drops the byte after ESC too
    // Parameters
    {"parameters are kept modulo 256", E("300C") + "p", {{45, 1, 'p', -1}}, 46, 1},  // dosbox
    {"a count of 0 means 1", E("5C") + E("0D") + "k", {{5, 1, 'k', -1}}, 6, 1},  // dosbox
    {"= and ? are ignored anywhere", E("=1;?36m") + "q", {{1, 1, 'q', 0x0B}}, 2, 1},  // dosbox ends the sequence at ? or =
    {"an empty parameter is 0", E(";5H") + "e", {{5, 1, 'e', -1}}, 6, 1},  // dosbox
    {"a trailing ; adds a 0", E("1;m") + "t", {{1, 1, 't', 0x07}}, 2, 1},  // dosbox
    {"a million digits stay one byte", E(std::string(1000000, '9') + "C") + "m",  // dosbox
     // 10^6 nines mod 256: (10^6 nines) = 10^1000000 - 1 ≡ -1 mod 256 = 255 -> column 80
     {{80, 1, 'm', -1}}, 1, 2},
    {"100000 parameters are bounded", E([] { std::string s; for (int i = 0; i < 100000; ++i) s += "1;"; return s; }() + "34m") + "o",  // dosbox overruns its 10 parameters
     {{1, 1, 'o', 0x0F}}, 2, 1},
    // Cursor moves
    {"A stops at row 1", E("3;3H") + E("9A") + "a", {{3, 1, 'a', -1}}, 4, 1},  // dosbox
    {"B stops at row 25", E("99B") + "b", {{1, 25, 'b', -1}}, 2, 25},  // dosbox
    {"C never wraps", E("99C") + E("99C") + "c", {{80, 1, 'c', -1}}, 1, 2},  // dosbox
    {"D stops at column 1", "xyz" + E("255D") + "d", {{1, 1, 'd', -1}}, 2, 1},  // dosbox
    {"H with nothing homes", "ab\n" + E("H") + "h", {{1, 1, 'h', -1}}, 2, 1},  // dosbox
    {"H with the row alone goes to column 1", "abc" + E("5H") + "h", {{1, 5, 'h', -1}}, 2, 5},  // dosbox
    {"H 0;0 is 1;1", "ab" + E("0;0H") + "h", {{1, 1, 'h', -1}}, 2, 1},  // dosbox
    {"f is H", E("4;7f") + "f", {{7, 4, 'f', -1}}, 8, 4},  // dosbox
    {"H clamps the column to 80", E("2;200H") + "c", {{80, 2, 'c', -1}}, 1, 3},  // dosbox
    {"H past row 25 is ignored whole", "ab" + E("26;5H") + "i", {{3, 1, 'i', -1}}, 4, 1},  // dosbox clamps to row 25
    // Erasing
    {"2J clears in the current attribute and homes", "abc" + E("5;5H") + E("41m") + E("2J") + "j",  // dosbox
     {{1, 1, 'j', 0x47}, {80, 25, ' ', 0x47}}, 2, 1},
    {"J and 1J clear the whole screen too", "abc" + E("44m") + E("1J"), {{2, 1, ' ', 0x17}}, 1, 1},  // dosbox
    {"0J clears the whole screen too", "abc" + E("3;3H") + E("0J"), {{1, 1, ' ', -1}}, 1, 1},  // dosbox
    {"K erases to the end of the row, cursor stays", "abcdef" + E("3D") + E("42m") + E("K"),  // dosbox
     {{3, 1, 'c', 0x07}, {4, 1, ' ', 0x27}, {80, 1, ' ', 0x27}, {1, 2, ' ', 0x07}}, 4, 1},
    {"1K and 2K erase to the end too", "abcdef" + E("3D") + E("2K") + E("1K"), {{3, 1, 'c', -1}, {4, 1, ' ', -1}}, 4, 1},  // dosbox
    {"K in column 80 erases that cell", std::string(79, 'k') + "z" + E("A") + E("80C") + E("43m") + E("K"),  // dosbox
     {{79, 1, 'k', 0x07}, {80, 1, ' ', 0x67}}, 80, 1},
    // SGR
    {"0 resets to 07", E("1;5;44m") + E("0m") + "r", {{1, 1, 'r', 0x07}}, 2, 1},  // dosbox
    {"m alone resets", E("1;31m") + E("m") + "r", {{1, 1, 'r', 0x07}}, 2, 1},  // dosbox
    {"1 bright, 5 blink", E("1;5m") + "b", {{1, 1, 'b', 0x8F}}, 2, 1},  // dosbox
    {"4 shows blue, keeping intensity", E("1;31;4m") + "u", {{1, 1, 'u', 0x09}}, 2, 1},  // dosbox ignores 4
    {"7 black on grey, keeping bright and blink", E("1;5;32;7m") + "v", {{1, 1, 'v', 0xF8}}, 2, 1},  // dosbox gives 70
    {"8 black on black, keeping bright and blink", E("1;5;33;44;8m") + "h", {{1, 1, 'h', 0x88}}, 2, 1},  // dosbox ignores 8
    {"30-37 in adapter order", E("31m") + "r" + E("34m") + "b" + E("33m") + "y" + E("36m") + "c",  // dosbox
     {{1, 1, -1, 0x04}, {2, 1, -1, 0x01}, {3, 1, -1, 0x06}, {4, 1, -1, 0x03}}, 5, 1},
    {"40-47 in adapter order", E("41m") + "r" + E("44m") + "b" + E("47m") + "w",  // dosbox
     {{1, 1, -1, 0x47}, {2, 1, -1, 0x17}, {3, 1, -1, 0x77}}, 4, 1},
    {"other numbers are ignored", E("1;44m") + E("2;3;22;25;27;38;39;49;90;100m") + "i", {{1, 1, 'i', 0x1F}}, 2, 1},  // dosbox
    // Save and restore
    {"s and u share one slot", E("3;4H") + E("s") + E("9;9H") + E("s") + E("H") + E("u") + "u",  // dosbox
     {{9, 9, 'u', -1}}, 10, 9},
    {"u with nothing saved goes home", "abc" + E("4;4H") + E("u") + "U", {{1, 1, 'U', -1}}, 2, 1},  // dosbox
    // Modes
    {"mode sets clear in light grey and home", E("44m") + "abc" + E("=3h") + "m",  // dosbox ignores mode sets
     {{1, 1, 'm', 0x17}, {2, 1, ' ', 0x07}, {80, 25, ' ', 0x07}}, 2, 1},
    {"l sets modes too", E("44m") + "abc" + E("=19l"), {{1, 1, ' ', 0x07}}, 1, 1},  // dosbox ignores mode sets
    {"modes 0, 6 and 13 clear too", "abc" + E("0h") + "d" + E("6h") + "e" + E("13l") + "f",  // dosbox ignores mode sets
     {{1, 1, 'f', -1}, {2, 1, ' ', -1}}, 2, 1},
    {"other modes change nothing", "ab" + E("20h") + E("12h") + E("20l") + "c", {{1, 1, 'a', -1}, {3, 1, 'c', -1}}, 4, 1},  // dosbox
    // The viewer's pause prompt, which every "%" in a file leaves on screen
    {"the pause prompt leaves [PAUSE] at column 1 and colour 07",  // dosbox writes after ESC[0m without an attribute
     "abcdefghij" + E("255D") + E("0;1m") + "[P" + E("0m") + "AU" + E("1;30m") + "SE]" + E("0m") + std::string(33, '\b') + "x",
     {{1, 1, 'x', 0x07}, {2, 1, 'P', 0x0F}, {3, 1, 'A', 0x07}, {4, 1, 'U', 0x07}, {5, 1, 'S', 0x08}, {7, 1, ']', 0x08},
      {8, 1, 'h', 0x07}},
     2, 1},
    // Where we differ from the old driver on purpose
    {"n is ignored: nothing typed, nothing drawn", "a" + E("6n") + "b", {{1, 1, 'a', -1}, {2, 1, 'b', -1}}, 3, 1},  // dosbox
    {"an unknown final byte is consumed", "a" + E("3t") + E("2L") + E("@") + "b",  // dosbox
     {{1, 1, 'a', -1}, {2, 1, 'b', -1}, {3, 1, ' ', -1}}, 3, 1},
    {"ESC inside a sequence starts a new one", "a" + E("12;") + E("33m") + "b", {{2, 1, 'b', 0x06}}, 3, 1},  // dosbox prints the rest
    {"a control byte abandons a sequence and acts", "a\x1b[12\nb", {{1, 2, 'b', 0x07}}, 2, 2},  // dosbox
    {"a byte above 0x7E ends a sequence unseen", "a\x1b[1\xb0z", {{2, 1, 'z', 0x07}, {3, 1, ' ', -1}}, 3, 1},  // dosbox
};

}  // namespace

TEST(Ansi, Table) {
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        auto& c = fresh();
        out(t.bytes);
        for (const auto& e : t.cells) {
            if (e.ch >= 0) {
                EXPECT_EQ(ch(con::screen(c), e.x, e.y), e.ch) << "char at " << e.x << "," << e.y;
            }
            if (e.attr >= 0) {
                EXPECT_EQ(attr(con::screen(c), e.x, e.y), e.attr) << "attr at " << e.x << "," << e.y;
            }
        }
        if (t.cx) {
            EXPECT_EQ(c.x, t.cx);
            EXPECT_EQ(c.y, t.cy);
        }
    }
}

TEST(Ansi, SequenceSplitAcrossWritesAtEveryPoint) {
    const std::string s = E("1;33;44m") + E("3;5H") + "x" + E("2A") + "y";
    auto& ref = fresh();
    out(s);
    const con::Screen want = con::screen(ref);
    for (size_t cut = 0; cut <= s.size(); ++cut) {
        auto& c = fresh();
        out(s.substr(0, cut));
        out(s.substr(cut));
        EXPECT_EQ(0, memcmp(con::screen(c).data(), want.data(), sizeof want)) << "cut at " << cut;
    }
}

TEST(Ansi, OutputIsPaced) {
    auto& c = fresh();
    out("abcd");
    EXPECT_EQ(c.clock_us, 4u * con::ansi_byte_cost_us);
    out("\n");  // CR and LF both reach the driver
    EXPECT_EQ(c.clock_us, 6u * con::ansi_byte_cost_us);
}

TEST(Ansi, KeepsItsOwnColourApartFromTheConsoles) {
    auto& c = fresh();
    con::textattr(c, 0x1E);
    out(E("35m") + "a");
    con::putch(c, 'b');
    EXPECT_EQ(attr(con::screen(c), 1, 1), 0x05);
    EXPECT_EQ(attr(con::screen(c), 2, 1), 0x1E);
}

// The bulk write takes short cuts for runs of glyphs and digits: it must
// leave exactly what byte-by-byte puts leave, wherever the runs are cut.
TEST(Ansi, BulkWriteMatchesBytewisePut) {
    std::string all;
    for (const auto& t : cases) all += t.bytes.size() < 5000 ? t.bytes : t.bytes.substr(0, 5000);
    all += E("1;33;44m") + std::string(200, 'x') + E("12;") + "\x1b\x1b[5;5H" + E("?7l") + std::string(100, 'y');
    all += E("1;300;2;3t") + std::string(90, 'r') + E("0;4;5;6t") + E("K") + E("1m") + "\n" + E("31m") + "z" + E("0m");
    uint32_t seed = 1;
    for (int round = 0; round < 20; ++round) {
        con::Console a = con::make_console(), b = con::make_console();
        ansi::State sa, sb;
        sa.rgb_codes = sb.rgb_codes = true;
        for (uint8_t ch : all) ansi::put(a, sa, ch);
        for (size_t i = 0; i < all.size();) {
            seed = seed * 1103515245 + 12345;
            size_t n = std::min(all.size() - i, size_t(seed >> 16) % 97 + 1);
            ansi::write(b, sb, reinterpret_cast<const uint8_t*>(all.data()) + i, n);
            i += n;
        }
        ASSERT_EQ(0, memcmp(con::screen(a).data(), con::screen(b).data(), sizeof(con::Screen))) << "round " << round;
        static con::RgbScreen ra, rb;
        con::rgb_screen(a, ra);
        con::rgb_screen(b, rb);
        ASSERT_EQ(0, memcmp(ra.data(), rb.data(), sizeof ra)) << "round " << round;
        ASSERT_EQ(a.x, b.x);
        ASSERT_EQ(a.y, b.y);
        ASSERT_EQ(sa.attr, sb.attr);
        ASSERT_EQ(sa.mode, sb.mode);
    }
}

// iCE by ESC[?33h/l only where the caller asks for it; the 1993 driver
// knew no such mode, and ?7h keeps meaning wrap.
TEST(Ansi, IceModeOnlyWhenAsked) {
    struct IceCase {
        const char* bytes;
        bool ice_codes, before, after;
    };
    const IceCase ice_cases[] = {
        {"\x1b[?33h", true, false, true},   {"\x1b[?33l", true, true, false},
        {"\x1b[?33h", false, false, false}, {"\x1b[?33l", false, true, true},
        {"\x1b[33h", true, false, false},  // not private: not the iCE mode
        {"\x1b[?7h\x1b[33h", true, false, false},  // nor after a private one, in one write
        {"\x1b[?33;1h", true, false, true},
        {"\x1b[?33h\x1b[33l", true, false, true},  // the "?" of one sequence is not the next one's
    };
    for (const auto& t : ice_cases) {
        SCOPED_TRACE(std::string(t.bytes + 1) + (t.ice_codes ? " with codes" : " without"));
        auto& c = fresh();
        c.ice = t.before;
        dos::out().ansi.ice_codes = t.ice_codes;
        out(std::string("ab") + t.bytes + "c");
        EXPECT_EQ(c.ice, t.after);
        EXPECT_EQ(row(con::screen(c), 1, 1, 3), "abc");  // no clear, nothing drawn by the sequence
    }
    auto& c = fresh();
    dos::out().ansi.ice_codes = true;
    out("\x1b[7l\x1b[?7h" + std::string(81, 'y'));
    EXPECT_EQ(ch(con::screen(c), 1, 2), 'y');
    EXPECT_FALSE(c.ice);
}

namespace {
// Everything standard output leaves behind, the host's frames included:
// those are recorded where it is told of the time, so two runs that pace
// at different points record differently.
struct Trace {
    con::Screen cells;
    int x, y, column;
    uint64_t clock;
    unsigned unpaced;
    std::string frames;
};
Trace stdout_trace(const std::string& bytes, unsigned cost, bool bulk, uint32_t seed) {
    auto& c = fresh();
    c.byte_cost_us = cost;
    FILE* f = std::tmpfile();
    con::headless::cast_start(fileno(f));
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t i = 0; i < bytes.size();) {
        seed = seed * 1103515245 + 12345;
        size_t n = bulk ? std::min(bytes.size() - i, size_t(seed >> 16) % 700 + 1) : 1;
        if (bulk) dos::write(c, dos::out(), p + i, int(n));
        else dos::putbyte(c, dos::out(), p[i]);
        i += n;
    }
    con::headless::cast().fd = -1;
    std::string frames;
    std::rewind(f);
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) frames.append(buf, got);
    std::fclose(f);
    return {con::screen(c), c.x, c.y, dos::out().column, c.clock_us, c.unpaced_us, frames};
}
}  // namespace

// Standard output hands runs to the driver in one call: the cells, the
// kernel's TAB column, the modelled clock and every pacing point stay where
// a byte at a time puts them, at every line speed.
TEST(Ansi, BulkStandardOutputMatchesByteAtATime) {
    std::string all;
    for (const auto& t : cases) all += t.bytes.size() < 5000 ? t.bytes : t.bytes.substr(0, 5000);
    for (int i = 0; i < 60; ++i) all += "\x1b[" + std::to_string(30 + i % 8) + "mline " + std::to_string(i) + "\tx\r\n";
    all += std::string(3000, '\xdb') + "\x1b\x1b[5;5H\ttab\b\b\t!\x7f\x7f" "de\x1b[\x7f" "1m\tl\r\b\t.";
    // A slow line paces every few bytes: a part of the stream shows that.
    const std::string part = all.substr(all.size() - 6000);
    for (unsigned cost : {0u, 7u, 20u, 333u, 1500u}) {
        SCOPED_TRACE("cost " + std::to_string(cost));
        const std::string& bytes = cost > 100 ? part : all;
        const Trace want = stdout_trace(bytes, cost, false, 0);
        for (uint32_t seed : {1u, 2u}) {
            const Trace got = stdout_trace(bytes, cost, true, seed);
            ASSERT_EQ(0, memcmp(got.cells.data(), want.cells.data(), sizeof want.cells)) << "seed " << seed;
            EXPECT_EQ(got.x, want.x);
            EXPECT_EQ(got.y, want.y);
            EXPECT_EQ(got.column, want.column);
            EXPECT_EQ(got.clock, want.clock);
            EXPECT_EQ(got.unpaced, want.unpaced);
            ASSERT_EQ(got.frames, want.frames) << "seed " << seed;
        }
    }
}

// 24-bit colour: ESC[0;R;G;Bt the background, ESC[1;R;G;Bt the
// foreground, beside an attribute that keeps the file's 16 colours. Each
// case is written whole, a byte at a time and in every split in two, and
// must leave the same cells, attributes and 24-bit colours every way.
TEST(Ansi, TwentyFourBitColourAsATable) {
    constexpr uint32_t S = con::rgb_set;
    struct Want {
        int x, y;
        int attr;
        uint32_t fg, bg;
    };
    struct RgbCase {
        const char* name;
        std::string bytes;
        std::vector<Want> cells;
    };
    const std::vector<RgbCase> rgb_cases = {
        {"foreground and background", E("1;255;128;0t") + E("0;1;2;3t") + "A",
         {{1, 1, 0x07, S | 0xFF8000, S | 0x010203}}},
        {"the attribute keeps the file's SGR", E("1;31;44m") + E("1;10;20;30t") + "A",
         {{1, 1, 0x1C, S | 0x0A141E, 0}}},
        {"values past 255 are 255", E("1;256;999;12345t") + "A", {{1, 1, 0x07, S | 0xFFFFFF, 0}}},
        {"a first parameter past 255 is no 0 or 1", E("256;1;2;3t") + E("257;1;2;3t") + "A", {{1, 1, 0x07, 0, 0}}},
        {"other forms of t are ignored", E("1;2;3t") + E("1;2;3;4;5t") + E("2;1;2;3t") + E("t") + E("8;25;80t") + "A",
         {{1, 1, 0x07, 0, 0}}},
        {"SGR 0 takes both away", E("1;9;9;9t") + E("0;9;9;9t") + "A" + E("0m") + "B",
         {{1, 1, 0x07, S | 0x090909, S | 0x090909}, {2, 1, 0x07, 0, 0}}},
        {"a foreground colour takes the foreground's", E("1;9;9;9t") + E("0;8;8;8t") + "A" + E("32m") + "B",
         {{2, 1, 0x02, 0, S | 0x080808}}},
        {"a background colour takes the background's", E("1;9;9;9t") + E("0;8;8;8t") + E("41m") + "B",
         {{1, 1, 0x47, S | 0x090909, 0}}},
        {"SGR 1 takes the foreground's only when it brightens", E("1;9;9;9t") + E("1m") + "A" + E("1;9;9;9t") + E("1m") + "B",
         {{1, 1, 0x0F, 0, 0}, {2, 1, 0x0F, S | 0x090909, 0}}},
        {"blink keeps the background's without iCE", E("0;8;8;8t") + E("5m") + "A", {{1, 1, 0x87, 0, S | 0x080808}}},
        {"reverse takes both", E("1;9;9;9t") + E("0;8;8;8t") + E("7m") + "A", {{1, 1, 0x70, 0, 0}}},
        {"a glyph without 24-bit colour clears the cell's", E("1;9;9;9t") + "AB" + E("0m") + E("H") + "x",
         {{1, 1, 0x07, 0, 0}, {2, 1, 0x07, S | 0x090909, 0}}},
        {"erase to the end of the row in the 24-bit background", E("0;1;1;1t") + E("K"),
         {{1, 1, 0x07, 0, S | 0x010101}, {80, 1, 0x07, 0, S | 0x010101}}},
        {"a clear in the 24-bit background", "zz" + E("0;2;2;2t") + E("2J"), {{40, 12, 0x07, 0, S | 0x020202}}},
        {"wrap and scroll carry them", E("25H") + E("1;3;3;3t") + std::string(81, 'w'),
         {{80, 24, 0x07, S | 0x030303, 0}, {1, 25, 0x07, S | 0x030303, 0}, {2, 25, 0x07, 0, 0}}},
    };
    for (const auto& t : rgb_cases) {
        const auto* b = reinterpret_cast<const uint8_t*>(t.bytes.data());
        const size_t n = t.bytes.size();
        auto check = [&](const con::Console& c, const std::string& how) {
            for (const auto& w : t.cells) {
                const con::Cell cell = con::cell(c, w.x, w.y);
                const con::Rgb rgb = c.rgb ? con::rgb_row(c, w.y)[w.x - 1] : con::Rgb{};
                EXPECT_EQ(cell.attr, w.attr) << t.name << " " << how << " at " << w.x << "," << w.y;
                EXPECT_EQ(rgb.fg, w.fg) << t.name << " " << how << " at " << w.x << "," << w.y;
                EXPECT_EQ(rgb.bg, w.bg) << t.name << " " << how << " at " << w.x << "," << w.y;
            }
        };
        ansi::State s0;
        s0.rgb_codes = true;
        {
            con::Console c = con::make_console();
            ansi::State s = s0;
            ansi::write(c, s, b, n);
            check(c, "whole");
        }
        {
            con::Console c = con::make_console();
            ansi::State s = s0;
            for (size_t i = 0; i < n; ++i) ansi::put(c, s, b[i]);
            check(c, "bytewise");
        }
        {  // the 1993 driver knew no t: nothing of them
            con::Console c = con::make_console();
            ansi::State s;
            ansi::write(c, s, b, n);
            EXPECT_FALSE(c.rgb) << t.name;
        }
        for (size_t cut = 1; cut < n; ++cut) {
            con::Console c = con::make_console();
            ansi::State s = s0;
            ansi::write(c, s, b, cut);
            ansi::write(c, s, b + cut, n - cut);
            check(c, "cut at " + std::to_string(cut));
        }
    }
}

// A file without t leaves the 24-bit plane off, so every reader skips it;
// a screen with them keeps them in the rows that scroll off the top.
TEST(Ansi, TwentyFourBitColourReachesTheLookBackRows) {
    static con::History h;
    con::clear(h);
    con::Console c = con::make_console();
    c.history = &h;
    ansi::State s;
    s.rgb_codes = true;
    const std::string plain = E("31m") + std::string(80 * 30, 'p');
    ansi::write(c, s, reinterpret_cast<const uint8_t*>(plain.data()), plain.size());
    EXPECT_FALSE(c.rgb);
    ASSERT_GT(h.count, 0);
    EXPECT_EQ(con::rgb_row(h, 0), nullptr);
    const std::string rgb = E("1;1;2;3t") + std::string(80 * 26, 'q');
    ansi::write(c, s, reinterpret_cast<const uint8_t*>(rgb.data()), rgb.size());
    EXPECT_TRUE(c.rgb);
    const con::Rgb* kept = con::rgb_row(h, h.count - 1);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept[0].fg, con::rgb_set | 0x010203);
    EXPECT_EQ(con::row(h, h.count - 1)[0].attr, 0x04);  // the 16 colours the file set, too
}
