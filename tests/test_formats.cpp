// The picture formats beside ANSI: each reader on small files made here for
// its edge cases, which kind a file is taken for, the picture on the
// console, and the real packs' XBin, BinaryText and TundraDraw files.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console.h"
#include "cp437.h"
#include "formats.h"
#include "on_console.h"

namespace {

using formats::Kind;
using Bytes = std::string;

// One static picture: the store is 8 MiB.
formats::Picture& pic() {
    static auto p = std::make_unique<formats::Picture>();
    return *p;
}

bool read(Kind k, const Bytes& b, const formats::Hints& h = {}) {
    return formats::read(k, reinterpret_cast<const uint8_t*>(b.data()), b.size(), h, pic());
}

Kind detect(const Bytes& b, const char* name, const formats::Hints& h = {}) {
    return formats::detect(reinterpret_cast<const uint8_t*>(b.data()), b.size(), h, name);
}

Bytes le16(int v) { return Bytes{char(v & 0xFF), char(v >> 8 & 0xFF)}; }
Bytes be32(uint32_t v) { return Bytes{char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)}; }

Bytes xbin_header(int w, int h, int fh, int flags) {
    return Bytes("XBIN\x1a", 5) + le16(w) + le16(h) + char(fh) + char(flags);
}

// Cells as "ch attr ch attr ...".
Bytes cells(std::initializer_list<std::pair<uint8_t, uint8_t>> cs) {
    Bytes b;
    for (auto [c, a] : cs) b += char(c), b += char(a);
    return b;
}

Bytes repeat(const Bytes& b, int n) {
    Bytes r;
    for (int i = 0; i < n; ++i) r += b;
    return r;
}

std::string row_chars(int y) {
    std::string s;
    for (int x = 0; x < pic().width; ++x) s += char(formats::row(pic(), y)[x].ch);
    return s;
}

con::Cell at(int x, int y) { return formats::row(pic(), y)[x]; }

}  // namespace

TEST(Formats, XBinRawAndEveryKindOfRun) {
    // 4 x 2: raw; then the same picture in each run type.
    const Bytes raw = xbin_header(4, 2, 16, 0) + cells({{'a', 1}, {'b', 2}, {'c', 3}, {'d', 4},
                                                        {'e', 5}, {'e', 5}, {'e', 5}, {'f', 5}});
    ASSERT_TRUE(read(Kind::xbin, raw)) << pic().why;
    EXPECT_EQ(pic().width, 4);
    EXPECT_EQ(pic().rows, 2);
    EXPECT_EQ(row_chars(0), "abcd");
    EXPECT_EQ(row_chars(1), "eeef");
    EXPECT_STREQ(pic().why, "");

    struct Case {
        const char* what;
        Bytes data;
    } cases[] = {
        {"raw run", Bytes(1, char(0x03)) + cells({{'a', 1}, {'b', 2}, {'c', 3}, {'d', 4}}) +
                        "\x42" "e" "\x05\x05\x05" + Bytes(1, '\x00') + "f\x05"},
        {"same char", Bytes(1, char(0x03)) + cells({{'a', 1}, {'b', 2}, {'c', 3}, {'d', 4}}) +
                          "\x42" "e" "\x05\x05\x05" "\x80\x05" "f"},
        {"same both", Bytes(1, char(0x03)) + cells({{'a', 1}, {'b', 2}, {'c', 3}, {'d', 4}}) +
                          "\xC2" "e\x05" + Bytes(1, '\0') + "f\x05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(read(Kind::xbin, xbin_header(4, 2, 16, 4) + c.data)) << pic().why;
        EXPECT_EQ(row_chars(0), "abcd");
        EXPECT_EQ(row_chars(1), "eeef");
        EXPECT_EQ(at(2, 1).attr, 5);
        EXPECT_EQ(at(3, 1).attr, 5);
        EXPECT_STREQ(pic().why, "");
    }
}

TEST(Formats, XBinPaletteFontAndFlags) {
    Bytes pal(48, '\0');
    pal[3] = 63, pal[4] = 32, pal[5] = 1;  // colour 1
    Bytes font(8 * 256, '\0');
    font[size_t('A') * 8] = char(0x81);
    const Bytes b = xbin_header(1, 1, 8, 1 | 2 | 8) + pal + font + cells({{'A', 0x91}});
    ASSERT_TRUE(read(Kind::xbin, b)) << pic().why;
    EXPECT_TRUE(pic().has_palette);
    EXPECT_EQ(pic().palette[1], 0xFF8204u);  // 6-bit DAC values spread over 8 bits
    EXPECT_EQ(pic().font.height, 8);
    EXPECT_EQ(pic().font.count, 256);
    EXPECT_EQ(pic().font.bits[size_t('A') * 8], 0x81);
    EXPECT_TRUE(pic().ice);

    const Bytes wide = xbin_header(1, 1, 2, 2 | 16) + Bytes(2 * 512, '\x11') + cells({{'A', 0x0F}});
    ASSERT_TRUE(read(Kind::xbin, wide)) << pic().why;
    EXPECT_EQ(pic().font.count, 512);
    EXPECT_FALSE(pic().ice);
}

// Damaged files: what can be read is drawn, and one line says what is wrong.
TEST(Formats, XBinDamageIsToldAndWhatCanBeReadIsKept) {
    struct Case {
        const char* what;
        Bytes data;
        bool drawn;
        int width, rows;
        const char* why;  // a part of p.why
    } cases[] = {
        {"no header", "XBIN\x1a\x01", false, 1, 0, "cut short"},
        {"width 0", xbin_header(0, 5, 16, 0), false, 1, 0, "no cells"},
        {"height 0", xbin_header(5, 0, 16, 0), false, 5, 0, "no cells"},
        {"far taller than its data", xbin_header(2, 60000, 16, 0) + cells({{'a', 7}, {'b', 7}, {'c', 7}}), true, 2, 2,
         "cells short"},
        {"a run past the last cell", xbin_header(2, 1, 16, 4) + "\xFF" "x\x07", true, 2, 1, ""},
        {"a raw run past the end of the file", xbin_header(2, 2, 16, 4) + "\x3F" "a\x07" "b", true, 2, 1,
         "cells short"},
        {"font of 0 rows", xbin_header(1, 1, 0, 2) + cells({{'a', 7}}), true, 1, 1, "font of 0 rows"},
        {"font of 33 rows", xbin_header(1, 1, 33, 2) + Bytes(33 * 256, '\0') + cells({{'a', 7}}), true, 1, 1,
         "font of 33 rows"},
        {"font cut short", xbin_header(1, 1, 16, 2) + Bytes(100, '\0'), false, 1, 0, "cut short in its font"},
        {"palette cut short", xbin_header(1, 1, 16, 1) + Bytes(20, '\0'), false, 1, 0, "palette"},
        {"512 without a font", xbin_header(1, 1, 16, 16) + cells({{'a', 7}}), true, 1, 1, "512"},
        {"wider than kept", xbin_header(2000, 1, 16, 4) + repeat("\xFF" "x\x07", 32), true, 1024, 1, "2000 columns"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read(Kind::xbin, c.data), c.drawn);
        EXPECT_EQ(pic().width, c.width);
        EXPECT_EQ(pic().rows, c.rows);
        EXPECT_NE(std::string(pic().why).find(c.why), std::string::npos) << pic().why;
        EXPECT_EQ(std::strchr(pic().why, '\n'), nullptr);
    }
    // A font of a size the format cannot have is left out, not half read.
    read(Kind::xbin, xbin_header(1, 1, 0, 2) + cells({{'a', 7}}));
    EXPECT_EQ(pic().font.height, 0);
}

TEST(Formats, XBinTallerThanTheStoreKeepsItsTop) {
    // 1024 columns of runs of the same cell, 5000 rows: 4096 rows are kept.
    const int w = 1024, h = 5000;
    Bytes b = xbin_header(w, h, 16, 4);
    const long runs = long(w) * h / 64;
    for (long i = 0; i < runs; ++i) b += "\xFF" "#\x1E";
    ASSERT_TRUE(read(Kind::xbin, b));
    EXPECT_EQ(pic().rows, formats::max_cells / w);
    EXPECT_TRUE(pic().cut);
    EXPECT_NE(std::string(pic().why).find("taller"), std::string::npos) << pic().why;
    EXPECT_EQ(formats::row(pic(), pic().rows - 1)[w - 1].ch, '#');
}

TEST(Formats, BinaryTextWidthFromSauceElse160) {
    Bytes b;
    for (int i = 0; i < 200; ++i) b += cells({{uint8_t('0' + i % 10), 0x17}});
    ASSERT_TRUE(read(Kind::bintext, b));
    EXPECT_EQ(pic().width, 160);
    EXPECT_EQ(pic().rows, 2);
    EXPECT_EQ(at(39, 1).ch, '9');
    EXPECT_EQ(at(40, 1).ch, ' ');  // the last row's rest is blank
    formats::Hints h;
    h.sauce = true, h.data_type = 5, h.file_type = 20, h.flags = 1;
    ASSERT_TRUE(read(Kind::bintext, b, h));
    EXPECT_EQ(pic().width, 40);
    EXPECT_EQ(pic().rows, 5);
    EXPECT_TRUE(pic().ice);
    ASSERT_TRUE(read(Kind::bintext, b + "x", h));
    EXPECT_NE(std::string(pic().why).find("odd byte"), std::string::npos);
    EXPECT_FALSE(read(Kind::bintext, "x"));
    // The Ctrl-Z and padding before a SAUCE record are not cells.
    const Bytes tail = b + Bytes("\x1a\0\0\0", 4);
    EXPECT_EQ(formats::art_end(Kind::bintext, reinterpret_cast<const uint8_t*>(tail.data()), tail.size(), h), b.size());
}

TEST(Formats, ArtworxAdfPaletteFontAndCells) {
    Bytes pal(192, '\0');
    pal[20 * 3] = 42, pal[20 * 3 + 1] = 21;  // EGA colour 20 is attribute colour 6, brown
    pal[63 * 3] = pal[63 * 3 + 1] = pal[63 * 3 + 2] = 63;
    Bytes font(4096, '\0');
    font[size_t('Z') * 16 + 3] = 0x7E;
    Bytes data;
    for (int i = 0; i < 81; ++i) data += cells({{'Z', 0x6F}});
    ASSERT_TRUE(read(Kind::adf, Bytes(1, '\x01') + pal + font + data)) << pic().why;
    EXPECT_EQ(pic().width, 80);
    EXPECT_EQ(pic().rows, 2);
    EXPECT_EQ(pic().palette[6], 0xAA5500u);
    EXPECT_EQ(pic().palette[15], 0xFFFFFFu);
    EXPECT_EQ(pic().font.bits[size_t('Z') * 16 + 3], 0x7E);
    EXPECT_FALSE(read(Kind::adf, Bytes(100, '\x01')));
}

TEST(Formats, IceDrawRunsWindowAndTrailer) {
    const Bytes head = Bytes("\x04" "1.4", 4) + le16(0) + le16(0) + le16(9) + le16(0);
    Bytes pal(48, '\0');
    pal[45] = pal[46] = pal[47] = 63;
    const Bytes body = cells({{'a', 7}, {'b', 7}}) + Bytes("\x01\x00", 2) + le16(12) + "r\x0F" + cells({{'z', 7}});
    ASSERT_TRUE(read(Kind::idf, head + body + Bytes(4096, '\0') + pal)) << pic().why;
    EXPECT_EQ(pic().width, 10);
    EXPECT_EQ(pic().rows, 2);
    EXPECT_EQ(row_chars(0), "abrrrrrrrr");
    EXPECT_EQ(row_chars(1).substr(0, 5), "rrrrz");
    EXPECT_EQ(pic().palette[15], 0xFFFFFFu);
    EXPECT_TRUE(pic().ice);
    // Without its trailer: drawn, in the default font, and told.
    ASSERT_TRUE(read(Kind::idf, head + body));
    EXPECT_EQ(pic().font.height, 0);
    EXPECT_NE(std::string(pic().why).find("font"), std::string::npos);
    // A run of 65,535 cells a few bytes long stops at the store's end, not past it.
    Bytes huge = head;
    for (int i = 0; i < 200; ++i) huge += Bytes("\x01\x00\xFF\xFF" "x\x07", 6);
    ASSERT_TRUE(read(Kind::idf, huge));
    EXPECT_TRUE(pic().cut);
    EXPECT_EQ(pic().rows, formats::max_cells / 10);
}

TEST(Formats, TundraDrawPositionsAndColoursBecomeAPalette) {
    Bytes b = Bytes(1, char(24)) + "TUNDRA24";
    b += Bytes(1, '\x01') + be32(2) + be32(78);                   // row 2, column 78
    b += Bytes(1, '\x06') + "A" + be32(0xAA0000) + be32(0x123456);  // VGA red on a colour of its own
    b += "B";                                                       // same colours, then the next row
    ASSERT_TRUE(read(Kind::tundra, b)) << pic().why;
    EXPECT_EQ(pic().width, 80);
    EXPECT_EQ(pic().rows, 3);
    const con::Cell a = at(78, 2), c = at(79, 2);
    EXPECT_EQ(a.ch, 'A');
    EXPECT_EQ(c.ch, 'B');
    EXPECT_EQ(a.attr & 0x0F, 4);  // VGA red keeps its own place
    EXPECT_EQ(pic().palette[size_t(a.attr >> 4)], 0x123456u);
    EXPECT_TRUE(pic().ice);
    // More than 16 colours: the rest take the nearest of the first 16.
    Bytes many = Bytes(1, char(24)) + "TUNDRA24";
    for (uint32_t i = 0; i < 20; ++i) many += Bytes(1, '\x02') + "x" + be32(i * 0x0C0C0C);
    ASSERT_TRUE(read(Kind::tundra, many));
    EXPECT_EQ(pic().palette[size_t(at(19, 0).attr & 0x0F)], pic().palette[size_t(at(15, 0).attr & 0x0F)]);
    // Cut short, or a position off the picture: told, and what came before kept.
    ASSERT_TRUE(read(Kind::tundra, Bytes(1, char(24)) + "TUNDRA24" + "ok" + Bytes("\x01\x00\x00", 3)));
    EXPECT_EQ(row_chars(0).substr(0, 2), "ok");
    EXPECT_NE(std::string(pic().why).find("cut short"), std::string::npos);
    ASSERT_TRUE(read(Kind::tundra, Bytes(1, char(24)) + "TUNDRA24" + "ok" + Bytes(1, '\x01') + be32(0x7FFFFFFF) +
                                       be32(0)));
    EXPECT_NE(std::string(pic().why).find("off the picture"), std::string::npos);
    EXPECT_FALSE(read(Kind::tundra, "TUNDRA24"));
}

TEST(Formats, PCBoardAndAvatarCodes) {
    ASSERT_TRUE(read(Kind::pcboard, "@X1Fhi@X07\r\n@POS:10@x@Y@"));
    EXPECT_EQ(at(0, 0).attr, 0x1F);
    EXPECT_EQ(row_chars(0).substr(0, 2), "hi");
    EXPECT_EQ(at(9, 1).ch, 'x');
    EXPECT_EQ(at(9, 1).attr, 0x07);
    EXPECT_EQ(row_chars(1).substr(10, 3), "@Y@");  // an unknown code is text
    ASSERT_TRUE(read(Kind::pcboard, "old\r\n@CLS@new"));
    EXPECT_EQ(pic().rows, 1);
    EXPECT_EQ(row_chars(0).substr(0, 3), "new");

    ASSERT_TRUE(read(Kind::avatar, Bytes("\x16\x01\x1E" "a" "\x19" "-\x05" "\x16\x08\x03\x02" "z", 13)));
    EXPECT_EQ(row_chars(0).substr(0, 6), "a-----");
    EXPECT_EQ(at(0, 0).attr, 0x1E);
    EXPECT_EQ(at(1, 2).ch, 'z');
    EXPECT_EQ(pic().rows, 3);
    // Commands cut short at the end of the file.
    for (const char* cut : {"\x16", "\x16\x01", "\x19-", "\x16\x08\x01"}) {
        SCOPED_TRACE(cut);
        read(Kind::avatar, Bytes("ab") + cut);
        EXPECT_EQ(row_chars(0).substr(0, 2), "ab");
        EXPECT_NE(std::string(pic().why).find("cut short"), std::string::npos) << pic().why;
    }
}

// Content first, then SAUCE, then the name.
TEST(Formats, KindByContentThenSauceThenName) {
    formats::Hints bin, ans, pcb, xb, tnd;
    bin.sauce = ans.sauce = pcb.sauce = xb.sauce = tnd.sauce = true;
    tnd.data_type = 1, tnd.file_type = 8;
    bin.data_type = 5;
    ans.data_type = 1, ans.file_type = 1;
    pcb.data_type = 1, pcb.file_type = 4;
    xb.data_type = 6;
    const Bytes xbin = xbin_header(1, 1, 16, 0) + "a\x07";
    struct Case {
        const char* what;
        Bytes data;
        const char* name;
        formats::Hints h;
        Kind kind;
    } cases[] = {
        {"XBin under any name", xbin, "LOGO.ANS", ans, Kind::xbin},
        {"TundraDraw", Bytes(1, char(24)) + "TUNDRA24x", "x", {}, Kind::tundra},
        {"iCE Draw", Bytes("\x04" "1.4", 4) + Bytes(8, '\0'), "A.TXT", {}, Kind::idf},
        {"SAUCE BinaryText", "  ", "PIC.ANS", bin, Kind::bintext},
        {"SAUCE PCBoard", "hi", "PIC.ANS", pcb, Kind::pcboard},
        {"SAUCE says XBin, no header", "ab", "A.XB", xb, Kind::none},
        {"SAUCE says TundraDraw, no header", "ab", "A.TND", tnd, Kind::none},
        {".bin", "  ", "a.bin", {}, Kind::bintext},
        {".BIN empty", "", "A.BIN", {}, Kind::none},
        {".xb without its header", "ab", "a.xb", {}, Kind::none},
        {".adf", "\x01", "A.ADF", {}, Kind::none},
        {".pcb", "x", "a.PCB", {}, Kind::pcboard},
        {".avt", "x", "a.avt", {}, Kind::avatar},
        {".nfo", "text", "A.NFO", {}, Kind::text},
        {".nfo with escapes", "\x1b[1mx", "A.NFO", {}, Kind::ansi},
        {"PCBoard codes in a .txt", "@X1Fhello", "A.TXT", {}, Kind::pcboard},
        {"Avatar codes with no extension", "\x16\x01\x1Fx", "LOGO", {}, Kind::avatar},
        {".ans", "\x1b[0mx", "a.ans", {}, Kind::ansi},
        {"no extension", "x", "README", {}, Kind::ansi},
        {"a JPEG with no extension", "\xFF\xD8\xFF\xE0", "15", {}, Kind::none},
        {"a PNG named .ans", "\x89PNG\r\n", "A.ANS", {}, Kind::none},
        {"an unknown extension, text", "x", "a.md", {}, Kind::ansi},
        {"an unknown extension, binary", Bytes("\0\0\0\x02x", 5), "a.dat", {}, Kind::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(detect(c.data, c.name, c.h), c.kind);
    }
    // A code anywhere in the first 4 KiB counts, whatever its place in a
    // run of plain text; past them, none does.
    for (size_t at : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(31), size_t(47), size_t(4090),
                      size_t(4092), size_t(4094), size_t(4096)}) {
        SCOPED_TRACE(at);
        const bool seen = at + 2 <= 4096;  // the code's two bytes inside
        EXPECT_EQ(detect(Bytes(at, 'a') + "\x1b[1m" + Bytes(40, 'b'), "A.NFO"), seen ? Kind::ansi : Kind::text);
        EXPECT_EQ(detect(Bytes(at, 'a') + "\x16\x01" + Bytes(40, 'b'), "A.TXT"), seen ? Kind::avatar : Kind::text);
        const bool pcb = at + 4 <= 4096;
        EXPECT_EQ(detect(Bytes(at, '~') + "@X1F" + Bytes(40, '@'), "A.TXT"), pcb ? Kind::pcboard : Kind::text);
    }
    // Binary past one byte in eight of them that no art uses.
    EXPECT_EQ(detect(Bytes(100, 'a') + Bytes(17, '\0') + Bytes(11, 'a'), "a.dat"), Kind::none);
    EXPECT_EQ(detect(Bytes(100, 'a') + Bytes(16, '\0') + Bytes(12, 'a'), "a.dat"), Kind::ansi);
    EXPECT_EQ(formats::by_name("x.XB"), Kind::xbin);
    EXPECT_EQ(formats::by_name("x.exe"), Kind::none);  // lists leave it out
    EXPECT_EQ(formats::by_name("x.md"), Kind::none);
    EXPECT_EQ(formats::by_name(".hidden"), Kind::ansi);
}

// On the 80 x 25 console: the first 80 columns, the rows past 25 in the
// look-back, the nearest VGA colours, and with 512 glyphs 8 foreground colours.
TEST(Formats, OnTheConsoleAsTheViewerShowsIt) {
    Bytes pal(48, '\0');
    for (int i = 0; i < 16; ++i) pal[size_t(i * 3)] = pal[size_t(i * 3 + 1)] = char(i == 3 ? 20 : 0), pal[size_t(i * 3 + 2)] = char(i == 3 ? 62 : 0);
    Bytes b = xbin_header(100, 30, 1, 1 | 2 | 4 | 16) + pal + Bytes(512, '\x55');
    for (int y = 0; y < 30; ++y) {
        b += Bytes(1, char(0xC0 | 63)) + char('A' + y) + "\x0B";  // 64 cells, bank 2, colour 3
        b += Bytes(1, char(0xC0 | 35)) + char('a' + y) + "\x03";
    }
    ASSERT_TRUE(read(Kind::xbin, b)) << pic().why;
    static con::History hist;
    static con::Console c;
    c = con::make_console();
    c.history = &hist;
    formats::draw_on(c, pic());
    // One row more than the picture's, for the prompt below it.
    EXPECT_EQ(hist.count, 6);
    EXPECT_EQ(con::row(hist, 0)[0].ch, 'A');
    const con::Cell first = con::cell(c, 1, 1);
    EXPECT_EQ(first.ch, 'G');
    EXPECT_EQ(first.attr, 0x09);  // bit 3 chose the glyph bank; colour 3 is nearest bright blue
    EXPECT_EQ(con::cell(c, 64, 24).ch, 'A' + 29);
    EXPECT_EQ(con::cell(c, 80, 24).ch, 'a' + 29);
    EXPECT_EQ(con::cell(c, 80, 24).attr, 0x09);  // the same colour without bit 3
    EXPECT_EQ(con::cell(c, 1, 25).ch, ' ');
    EXPECT_EQ(c.y, 25);
}

// ---- The real packs --------------------------------------------------------

namespace {

std::filesystem::path packs_dir() {
    if (const char* e = std::getenv("KYX_PACKS"); e && *e) return e;
    return (std::filesystem::path(KYX_SOURCE_DIR) / ".." / "shared" / "packs").lexically_normal();
}

std::string sh(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

std::string q(const std::string& s) {
    std::string r = "'";
    for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

}  // namespace

TEST(Formats, EveryXBinBinaryTextAndTundraFileOfThePacks) {
    const auto dir = packs_dir();
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "packs not found (set KYX_PACKS or put them at ../shared/packs): skipped";
    int seen = 0;
    for (const auto& z : std::filesystem::directory_iterator(dir)) {
        if (z.path().extension() != ".zip") continue;
        std::istringstream names(sh("unzip -Z1 " + q(z.path().string()) + " 2>/dev/null"));
        for (std::string name; std::getline(names, name);) {
            std::string ext = std::filesystem::path(name).extension().string();
            for (char& ch : ext) ch = char(std::tolower(uint8_t(ch)));
            if (ext != ".xb" && ext != ".bin" && ext != ".tnd") continue;
            SCOPED_TRACE(name);
            const std::string data = sh("unzip -p " + q(z.path().string()) + " " + q(name));
            const auto* d = reinterpret_cast<const uint8_t*>(data.data());
            // The art before a SAUCE record, as the programs read it.
            formats::Hints h;
            size_t n = data.size();
            if (n >= 128 && data.compare(n - 128, 7, "SAUCE00") == 0) {
                h.sauce = true;
                h.data_type = d[n - 128 + 94];
                h.file_type = d[n - 128 + 95];
                h.flags = d[n - 128 + 105];
                n -= 128;
                if (n > 0 && d[n - 1] == 0x1A) --n;
            }
            const Kind k = formats::detect(d, n, h, name.c_str());
            ASSERT_TRUE(formats::drawn_here(k)) << formats::name_of(k);
            n = formats::art_end(k, d, n, h);
            ASSERT_TRUE(formats::read(k, d, n, h, pic())) << pic().why;
            EXPECT_STREQ(pic().why, "");
            if (k == Kind::xbin) {
                EXPECT_EQ(pic().width, d[5] | d[6] << 8);
                EXPECT_EQ(pic().rows, d[7] | d[8] << 8);
                if (d[10] & 2) {
                    EXPECT_EQ(pic().font.height, d[9]);
                }
            }
            if (k == Kind::bintext) {
                EXPECT_EQ(pic().rows, (int(n) / 2 + pic().width - 1) / pic().width);
            }
            ++seen;
        }
    }
    EXPECT_GE(seen, 40);
}

// ---- kyx-render ------------------------------------------------------------

namespace {

struct Ran {
    int code = -1;
    std::string out, err;
};

Ran exec(const std::string& cmd, const std::filesystem::path& dir) {
    Ran r;
    const auto err = dir / "stderr";
    FILE* p = popen((cmd + " 2>" + q(err.string())).c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    r.code = WEXITSTATUS(pclose(p));
    std::ifstream e(err);
    r.err.assign(std::istreambuf_iterator<char>(e), {});
    return r;
}

std::string render() { return std::string(KYX_BINARY_DIR) + "/kyx-render"; }

struct Dir {
    std::filesystem::path p;
    Dir() {
        char t[] = "/tmp/kyx-formats-XXXXXX";
        p = mkdtemp(t);
    }
    ~Dir() { std::filesystem::remove_all(p); }
    std::string file(const std::string& name, const Bytes& b) const {
        std::ofstream(p / name, std::ios::binary) << b;
        return (p / name).string();
    }
};

// A PSF1 font of 16 rows whose every glyph is a solid block: ink wherever a
// font of the file's own does not say otherwise.
std::string solid_font(const Dir& d) { return d.file("solid.psf", Bytes("\x36\x04\x00\x10", 4) + Bytes(4096, '\xFF')); }

struct Png {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    uint32_t at(int x, int y) const {
        const uint8_t* p = &rgb[size_t(y * w + x) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

Png load_png(const std::string& path) {
    Png out;
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return out;
    img.format = PNG_FORMAT_RGB;
    out.rgb.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, out.rgb.data(), 0, nullptr)) return out;
    out.w = int(img.width), out.h = int(img.height);
    return out;
}

}  // namespace

// The issue's case: an XBin as a PNG at its width, in its font and palette.
TEST(Formats, KyxRenderDrawsAnXBinInItsOwnFontAndPalette) {
    Dir d;
    Bytes pal(48, '\0');
    pal[3 * 2] = 63;        // colour 2: red
    pal[3 * 9 + 2] = 63;    // colour 9: blue
    Bytes font(4 * 512, '\0');
    for (int y = 0; y < 4; ++y) font[size_t(256 + 'A') * 4 + size_t(y)] = char(0xF0);  // only in the second bank
    Bytes cs;
    for (int i = 0; i < 100; ++i) cs += cells({{'A', uint8_t(i < 50 ? 0x92 : 0x9A)}});
    const std::string xb = d.file("pic.xb", xbin_header(100, 1, 4, 1 | 2 | 16) + pal + font + cs);
    const std::string png = (d.p / "pic.png").string();
    const Ran r = exec(render() + " --font " + q(solid_font(d)) + " --png " + q(png) + " " + q(xb), d.p);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Png img = load_png(png);
    ASSERT_EQ(img.w, 800);
    ASSERT_EQ(img.h, 4);
    // 'A' in the first bank is blank: all background (colour 9 & 7 = 1, black
    // here, as bit 7 blinks without the non-blink flag); in the second bank
    // its left half is ink, in colour 2 (bit 3 picked the bank, not a colour).
    EXPECT_EQ(img.at(0, 0), 0x000000u);
    EXPECT_EQ(img.at(50 * 8, 0), 0xFF0000u);
    EXPECT_EQ(img.at(50 * 8 + 5, 0), 0x000000u);
    // --cells gives the console at the picture's 100 columns, and --columns its first 80.
    const Ran cells = exec(render() + " --cells " + q(xb), d.p);
    ASSERT_EQ(cells.code, 0) << cells.err;
    ASSERT_EQ(cells.out.size(), 5000u);
    EXPECT_EQ(cells.out[0], 'A');
    const Ran narrow = exec(render() + " --cells --columns 80 " + q(xb), d.p);
    ASSERT_EQ(narrow.code, 0) << narrow.err;
    ASSERT_EQ(narrow.out.size(), 4000u);
    EXPECT_EQ(narrow.out.substr(0, 160), cells.out.substr(0, 160));
}

TEST(Formats, KyxRenderSaysWhatIsNoPictureAndWhatIsDamaged) {
    Dir d;
    const std::string font = solid_font(d);
    const std::string jpeg = d.file("photo.ans", "\xFF\xD8\xFF\xE0 JFIF");
    const Ran alone = exec(render() + " --cells " + q(jpeg), d.p);
    EXPECT_EQ(alone.code, 1);
    EXPECT_EQ(alone.out, "");
    EXPECT_EQ(alone.err, "kyx-render: " + jpeg + ": not a picture\n");

    const std::string bad = d.file("bad.xb", "XBIN\x1a\x00\x00");
    const Ran none = exec(render() + " --cells " + q(bad), d.p);
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(std::count(none.err.begin(), none.err.end(), '\n'), 1) << none.err;

    // Damaged: drawn, and one line says what was wrong.
    const std::string short_xb = d.file("short.xb", xbin_header(2, 50, 16, 0) + cells({{'a', 7}}));
    const Ran damaged = exec(render() + " --cells " + q(short_xb), d.p);
    EXPECT_EQ(damaged.code, 0);
    EXPECT_EQ(damaged.out.size(), 4000u);
    EXPECT_NE(damaged.err.find("cells short"), std::string::npos) << damaged.err;
    EXPECT_EQ(std::count(damaged.err.begin(), damaged.err.end(), '\n'), 1) << damaged.err;

    // In a pack, a file of no picture is one line and skipped.
    std::filesystem::create_directory(d.p / "pack");
    d.file("pack/photo.ans", "\xFF\xD8\xFF\xE0 JFIF");
    d.file("pack/good.bin", "a\x07" "b\x07");
    std::filesystem::create_directory(d.p / "out");
    const Ran dir = exec(render() + " --font " + q(font) + " --png-dir " + q((d.p / "out").string()) + " " +
                             q((d.p / "pack").string()),
                         d.p);
    EXPECT_EQ(dir.code, 0) << dir.err;
    EXPECT_NE(dir.err.find("photo.ans: not a picture"), std::string::npos) << dir.err;
    EXPECT_TRUE(std::filesystem::exists(d.p / "out" / "good.bin.png"));
    EXPECT_FALSE(std::filesystem::exists(d.p / "out" / "photo.ans.png"));
    const Png bin = load_png((d.p / "out" / "good.bin.png").string());
    EXPECT_EQ(bin.w, 160 * 8);
    EXPECT_EQ(bin.h, 16);
}

// Against ansilove, where it is installed: XBin files that bring their own
// font are drawn pixel for pixel alike (those that do not use its font,
// which differs from the VGA's in a few glyphs).
TEST(Formats, XBinWithItsOwnFontIsAnsiloveSPicture) {
    const auto dir = packs_dir();
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "packs not found (set KYX_PACKS or put them at ../shared/packs): skipped";
    if (std::system("command -v ansilove >/dev/null 2>&1") != 0) GTEST_SKIP() << "ansilove not installed: skipped";
    Dir d;
    const std::string font = solid_font(d);
    int compared = 0;
    for (const char* zip : {"Year_of_the_Block.zip", "1010.zip"}) {
        std::istringstream names(sh("unzip -Z1 " + q((dir / zip).string()) + " 2>/dev/null"));
        for (std::string name; std::getline(names, name) && compared < 12;) {
            if (name.size() < 3 || name.compare(name.size() - 3, 3, ".xb") != 0) continue;
            const std::string data = sh("unzip -p " + q((dir / zip).string()) + " " + q(name));
            // Own font, and no blinking cell to tell the two apart (ansilove
            // draws bit 7 as a bright background even without the flag).
            if (data.size() < 11 || !(data[10] & 2)) continue;
            SCOPED_TRACE(name);
            const std::string xb = d.file("a.xb", data);
            const std::string ours = (d.p / "ours.png").string(), theirs = (d.p / "theirs.png").string();
            const Ran r = exec(render() + " --font " + q(font) + " --png " + q(ours) + " " + q(xb), d.p);
            ASSERT_EQ(r.code, 0) << r.err;
            exec("ansilove -o " + q(theirs) + " " + q(xb) + " >/dev/null", d.p);
            const Png a = load_png(ours), b = load_png(theirs);
            ASSERT_EQ(a.w, b.w);
            ASSERT_EQ(a.h, b.h);
            if (!(data[10] & 8)) {
                bool blink = false;
                // Any cell with bit 7 would be drawn differently: leave those files out.
                formats::read(Kind::xbin, reinterpret_cast<const uint8_t*>(data.data()), data.size(), {}, pic());
                for (int y = 0; y < pic().rows && !blink; ++y)
                    for (int x = 0; x < pic().width; ++x) blink |= (at(x, y).attr & 0x80) != 0;
                if (blink) continue;
            }
            EXPECT_TRUE(a.rgb == b.rgb);
            ++compared;
        }
    }
    EXPECT_GE(compared, 5);
}

// Artworx ADF, made here with a palette and a font of its own: ansilove
// draws it alike, pixel for pixel.
TEST(Formats, AdfIsAnsiloveSPicture) {
    if (std::system("command -v ansilove >/dev/null 2>&1") != 0) GTEST_SKIP() << "ansilove not installed: skipped";
    Dir d;
    Bytes pal(192, '\0');
    const int slots[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 3; ++k) pal[size_t(slots[i] * 3 + k)] = char((i * (4 + 7 * k)) % 64);
    Bytes font(4096, '\0'), data;
    uint32_t seed = 1;
    auto next = [&] { return uint8_t((seed = seed * 1103515245u + 12345u) >> 16); };
    for (char& c : font) c = char(next());
    for (int i = 0; i < 80 * 30; ++i) data += char(next()), data += char(next());
    const std::string adf = d.file("t.adf", Bytes(1, '\x01') + pal + font + data);
    const std::string ours = (d.p / "ours.png").string(), theirs = (d.p / "theirs.png").string();
    const Ran r = exec(render() + " --png " + q(ours) + " " + q(adf), d.p);
    ASSERT_EQ(r.code, 0) << r.err;
    exec("ansilove -o " + q(theirs) + " " + q(adf) + " >/dev/null", d.p);
    const Png a = load_png(ours), b = load_png(theirs);
    ASSERT_EQ(a.w, 640);
    ASSERT_EQ(a.h, 30 * 16);
    ASSERT_EQ(b.w, a.w);
    ASSERT_EQ(b.h, a.h);
    EXPECT_TRUE(a.rgb == b.rgb);
}
