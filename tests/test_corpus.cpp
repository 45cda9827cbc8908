// Every corpus file through the art display, compared cell by cell with the
// screen the DOS console showed (tests/corpus/*.txt, made by make-expected
// there from dosref's dumps; its README says how and where they were
// corrected). The demo pack and the fixtures of tests/fixtures/art, which a
// clone holds, are checked the same way against tests/fixtures/screens. A blank, 0x00, 0x20 or 0xFF, shows only its background and
// blink bit, so that is all of it that is compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "kyx-pakv.h"

namespace fs = std::filesystem;

namespace {

// Each screen here is named after its art file with ".txt" added. The names found in this
// directory, not the art files, decide which Corpus tests exist.
const fs::path expected_dir = fs::path(KYX_SOURCE_DIR) / "tests" / "corpus";
const fs::path own_expected_dir = fs::path(KYX_SOURCE_DIR) / "tests" / "fixtures" / "screens";
// Searched in this order by own_file, so a name present in both directories would resolve to the
// one in demo.
const fs::path own_dirs[] = {fs::path(KYX_SOURCE_DIR) / "demo", fs::path(KYX_SOURCE_DIR) / "tests" / "fixtures" / "art"};

// CP437 as the VGA font draws it, control bytes included.
constexpr std::array<char16_t, 256> cp437{
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// The three codes that show no ink, so that neither the exact code nor the foreground colour can
// be seen in such a cell.
bool blank(uint8_t ch) { return ch == 0x00 || ch == 0x20 || ch == 0xFF; }

// Two blanks match on the high four bits of the attribute alone, background and blink: 0x00 in
// 0x1F equals 0x20 in 0x14, both on background 1. A blank never matches an inked cell, even in the
// same attribute. Inked cells must agree in both bytes.
bool same(con::Cell a, con::Cell b) {
    if (blank(a.ch) || blank(b.ch))
        return blank(a.ch) && blank(b.ch) && (a.attr & 0xF0) == (b.attr & 0xF0);
    return a.ch == b.ch && a.attr == b.attr;
}

// Three bytes are the longest form written, which covers every value in cp437. The full block
// 0x2588 gives E2 96 88: 0xE0 | 2, 0x80 | 0x16, 0x80 | 0x08. A value above 0xFFFF would need a
// fourth byte and must not be passed.
std::string utf8(char32_t u) {
    std::string s;
    if (u < 0x80) {
        s += char(u);
    } else if (u < 0x800) {
        s += char(0xC0 | (u >> 6));
        s += char(0x80 | (u & 0x3F));
    } else {
        s += char(0xE0 | (u >> 12));
        s += char(0x80 | ((u >> 6) & 0x3F));
        s += char(0x80 | (u & 0x3F));
    }
    return s;
}

// Works on characters so that load can count cells by position, whatever number of bytes each
// glyph takes. The lead byte alone gives the length. A sequence cut off by the end of the string
// yields the bits read so far, and the loop then ends.
std::vector<char32_t> decode(const std::string& s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        auto b = uint8_t(s[i]);
        int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. For E2 96 88 it leaves 2, and the continuation bytes add six bits each to
        // reach 0x2588.
        char32_t u = n == 1 ? b : b & (0x3F >> (n - 1));
        for (int k = 1; k < n && i + k < s.size(); ++k) u = u << 6 | (uint8_t(s[i + k]) & 0x3F);
        out.push_back(u);
        i += n;
    }
    return out;
}

// All three blanks print as a plain space, so a report does not show a difference that same()
// ignores.
std::string glyph(uint8_t ch) { return blank(ch) ? " " : utf8(cp437[ch]); }

// Capitals only, as report prints them. Any other character gives -1, which load accepts for the
// foreground of a blank cell and nowhere else.
int hexdigit(char32_t u) {
    if (u >= '0' && u <= '9') return int(u - '0');
    if (u >= 'A' && u <= 'F') return int(u - 'A' + 10);
    return -1;
}

// Reads an expected screen: 25 rows of text, then 25 of foreground digits,
// then 25 of background digits, each row 80 cells between "|" and "|".
bool load(const fs::path& p, con::Screen& s, std::string& err) {
    std::ifstream in(p);
    if (!in) {
        err = "cannot read " + p.string();
        return false;
    }
    // The inverse of cp437, built on the first call and kept. The blank codes are left out and a
    // plain space is added as 0x20, so 0x00 and 0xFF never come out of a file, and a no-break
    // space in one is refused as an unknown glyph.
    static const std::map<char32_t, uint8_t> from_unicode = [] {
        std::map<char32_t, uint8_t> m;
        for (int b = 0; b < 256; ++b)
            if (!blank(uint8_t(b))) m[cp437[b]] = uint8_t(b);
        m[U' '] = 0x20;
        return m;
    }();
    std::vector<std::vector<char32_t>> rows;
    std::string line;
    while (std::getline(in, line)) {
        auto u = decode(line);
        // A line counts as a screen row only if it is exactly 82 characters, bars included, so
        // headings and notes between the blocks are passed over. The length is taken after
        // decoding, since a row of block glyphs has far more than 82 bytes. Only the outer bars
        // are tested: a "|" inside the row is a cell.
        if (u.size() == con::cols + 2 && u.front() == '|' && u.back() == '|')
            rows.emplace_back(u.begin() + 1, u.end() - 1);
    }
    // Rows past the 75th are allowed and not read.
    if (rows.size() < 3 * con::rows) {
        err = p.string() + ": " + std::to_string(rows.size()) + " screen rows, not 75 or more";
        return false;
    }
    for (int y = 0; y < con::rows; ++y)
        for (int x = 0; x < con::cols; ++x) {
            auto it = from_unicode.find(rows[y][x]);
            // The three blocks lie one after another in rows, 25 apart. The cell at column 5, row
            // 3 takes its glyph from rows[2][4], its foreground from rows[27][4] and its
            // background from rows[52][4].
            int fg = hexdigit(rows[con::rows + y][x]), bg = hexdigit(rows[2 * con::rows + y][x]);
            std::string where = " at column " + std::to_string(x + 1) + " row " + std::to_string(y + 1);
            if (it == from_unicode.end()) {
                err = p.string() + ": not a CP437 glyph" + where;
                return false;
            }
            // The background digit is required everywhere because it shows on blanks too. The
            // foreground digit may be something else only where the glyph is blank.
            if (bg < 0 || (fg < 0 && !blank(it->second))) {
                err = p.string() + ": bad attribute digit" + where;
                return false;
            }
            // Background 1 and foreground F make 0x1F. A blank without a foreground digit gets 0,
            // which same() does not look at.
            s[con::at(x + 1, y + 1)] = con::Cell{it->second, uint8_t(bg << 4 | (fg < 0 ? 0 : fg))};
        }
    return true;
}

con::Screen render(const fs::path& file) {
    // As kyx-render --cells does it.
    auto& c = th::fresh(0x0F);
    // No console is passed, so the file is drawn on the one th::fresh has just set up. That call
    // has to come first, or an earlier render would show through.
    kyx::printfile(file.c_str(), 0);
    return con::screen(c);
}

// Both screens side by side, "^" under every cell that differs, then the
// attributes of the rows that differ and a list of the first cells.
std::string report(const con::Screen& got, const con::Screen& want) {
    std::ostringstream o;
    auto row_text = [](const con::Screen& s, int y) {
        std::string r;
        for (int x = 1; x <= con::cols; ++x) r += glyph(s[con::at(x, y)].ch);
        return r;
    };
    // Shift 0 prints the foreground digit and 4 the background with blink. Only the foreground has
    // "." on blanks, since the background of a blank is compared.
    auto row_attr = [](const con::Screen& s, int y, int shift) {
        std::string r;
        for (int x = 1; x <= con::cols; ++x) {
            const con::Cell cell = s[con::at(x, y)];
            r += shift == 0 && blank(cell.ch) ? '.' : "0123456789ABCDEF"[(cell.attr >> shift) & 15];
        }
        return r;
    };
    // Indexed by the screen's row number from 1, so entry 0 stays empty.
    std::array<std::string, con::rows + 1> marks;
    int n = 0;
    for (int y = 1; y <= con::rows; ++y)
        for (int x = 1; x <= con::cols; ++x) {
            // Uses the same comparison as the test's verdict, so a failing test has at least one
            // mark.
            bool d = !same(got[con::at(x, y)], want[con::at(x, y)]);
            marks[y] += d ? '^' : ' ';
            n += d;
        }
    // The padding puts "expected" over the second screen: each row opens with five characters,
    // then has 80 cells and the four of "|  |", so both start after 89.
    o << n << " cells differ\n     rendered" << std::string(con::cols - 8 + 4, ' ') << "expected\n";
    for (int y = 1; y <= con::rows; ++y) {
        char num[8];
        std::snprintf(num, sizeof num, "%3d ", y);
        o << num << '|' << row_text(got, y) << "|  |" << row_text(want, y) << "|\n";
        if (marks[y].find('^') != std::string::npos)
            o << "     " << marks[y] << "    " << marks[y] << '\n';
    }
    o << "attributes of the rows that differ (foreground, \".\" on a blank; background and blink):\n";
    for (int y = 1; y <= con::rows; ++y) {
        if (marks[y].find('^') == std::string::npos) continue;
        char num[8];
        std::snprintf(num, sizeof num, "%3d ", y);
        o << num << '|' << row_attr(got, y, 0) << "|  |" << row_attr(want, y, 0) << "|\n"
          << "    |" << row_attr(got, y, 4) << "|  |" << row_attr(want, y, 4) << "|\n"
          << "     " << marks[y] << "    " << marks[y] << '\n';
    }
    // Stops at 20 cells to keep the output readable when a whole screen is off; the count at the
    // top is still the full one.
    int listed = 0;
    for (int i = 0; i < con::cells_n && listed < 20; ++i) {
        if (same(got[i], want[i])) continue;
        char line[96];
        // Turns the index back into a position from 1: cell 164 is column 164 % 80 + 1 = 5, row
        // 164 / 80 + 1 = 3.
        std::snprintf(line, sizeof line, "column %2d row %2d: rendered %02X/%02X, expected %02X/%02X\n",
                      i % con::cols + 1, i / con::cols + 1, got[i].ch, got[i].attr, want[i].ch, want[i].attr);
        o << line;
        ++listed;
    }
    return o.str();
}

// Only the last extension is removed, so "A.KYX.txt" gives "A.KYX", the art file's full name. With
// the error code passed, a directory that cannot be opened gives an empty list instead of an
// exception.
std::vector<std::string> expected_names(const fs::path& dir = expected_dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".txt") names.push_back(e.path().stem().string());
    // Directory order is unspecified. The sort keeps the test order steady, and the binary
    // searches in the set tests depend on it.
    std::sort(names.begin(), names.end());
    return names;
}

// An ASSERT returns only from this function, not from the test that called it, so callers should
// have nothing after the call that relies on its success.
void expect_dos_screen(const fs::path& file, const fs::path& expected) {
    con::Screen want;
    std::string err;
    ASSERT_TRUE(load(expected, want, err)) << err;
    const con::Screen got = render(file);
    bool equal = true;
    for (int i = 0; i < con::cells_n; ++i) equal = equal && same(got[i], want[i]);
    // The message is built only when the check fails, so matching screens do not pay for a report.
    EXPECT_TRUE(equal) << file.filename().string() << ": " << report(got, want);
}

class Corpus : public testing::TestWithParam<std::string> {};

TEST_P(Corpus, MatchesTheDosScreen) {
    REQUIRE_CORPUS();
    const fs::path file = th::corpus_dir() / GetParam();
    ASSERT_TRUE(fs::is_regular_file(file)) << file.string() << " is missing from the corpus";
    expect_dos_screen(file, expected_dir / (GetParam() + ".txt"));
}

// GoogleTest accepts only letters, digits and underscores here: "A-1.KYX" becomes "A_1_KYX". Names
// must stay distinct after that, so two files may not differ in punctuation alone. The cast keeps
// bytes above 0x7F from reaching isalnum as negative values.
std::string test_name(const testing::TestParamInfo<std::string>& info) {
    std::string s;
    for (char ch : info.param) s += std::isalnum(uint8_t(ch)) ? ch : '_';
    return s;
}

INSTANTIATE_TEST_SUITE_P(Files, Corpus, testing::ValuesIn(expected_names()), test_name);

// An empty path means that neither directory has the file; the test turns that into a failure.
fs::path own_file(const std::string& name) {
    for (const fs::path& d : own_dirs)
        if (fs::is_regular_file(d / name)) return d / name;
    return {};
}

class OwnArt : public testing::TestWithParam<std::string> {};

TEST_P(OwnArt, MatchesTheDosScreen) {
    const fs::path file = own_file(GetParam());
    ASSERT_FALSE(file.empty()) << GetParam() << " is in neither demo/ nor tests/fixtures/art/";
    expect_dos_screen(file, own_expected_dir / (GetParam() + ".txt"));
}

INSTANTIATE_TEST_SUITE_P(Files, OwnArt, testing::ValuesIn(expected_names(own_expected_dir)), test_name);

// OwnArt starts from the screens and so cannot notice an art file that lacks one. This goes the
// other way, from the files to the screens.
TEST(OwnArtSet, EveryFileHasAnExpectedScreen) {
    const auto names = expected_names(own_expected_dir);
    int art = 0;
    for (const fs::path& d : own_dirs)
        for (const auto& e : fs::directory_iterator(d))
            if (e.path().extension() == ".KYX") {
                ++art;
                EXPECT_TRUE(std::binary_search(names.begin(), names.end(), e.path().filename().string()))
                    << e.path() << " has no expected screen; run tests/corpus/make-expected --out "
                    << "tests/fixtures/screens demo/*.KYX tests/fixtures/art/*.KYX";
            }
    // Once every file has its screen, equal counts also rule out a screen left over. A name used
    // in both directories would be counted twice and fail here.
    EXPECT_EQ(size_t(art), names.size()) << "an expected screen without its file";
}

TEST(CorpusSet, EveryFileHasAnExpectedScreen) {
    REQUIRE_CORPUS();
    const auto names = expected_names();
    int art = 0;
    for (const auto& e : fs::directory_iterator(th::corpus_dir())) {
        const std::string name = e.path().filename().string();
        // The one entry that is not art. Anything else in the directory counts as art, whatever
        // its extension.
        if (name == "SOURCES.md") continue;
        ++art;
        EXPECT_TRUE(std::binary_search(names.begin(), names.end(), name))
            << name << " has no expected screen; run tests/corpus/make-expected";
    }
    EXPECT_EQ(art, 51) << "the corpus is meant to hold 51 art files";
}

// The first two pairs differ in code and foreground but share the high four bits, 1 and then 0.
// The third differs there by blink, 8 against 0, and the fourth by background, 1 against 0.
TEST(CorpusSet, BlanksCompareByBackgroundAndBlinkOnly) {
    EXPECT_TRUE(same({0x00, 0x1F}, {0x20, 0x14}));
    EXPECT_TRUE(same({0xFF, 0x07}, {0x20, 0x0F}));
    EXPECT_FALSE(same({0x20, 0x07}, {0x20, 0x87}));  // blink bit
    EXPECT_FALSE(same({0x20, 0x17}, {0x20, 0x07}));
    EXPECT_FALSE(same({0x20, 0x07}, {'a', 0x07}));
    EXPECT_FALSE(same({'a', 0x07}, {'a', 0x0F}));
}

TEST(CorpusSet, AMismatchShowsBothScreensWithTheCellMarked) {
    con::Screen want;
    want.fill(con::Cell{' ', 0x07});
    con::Screen got = want;
    // One inked cell on an otherwise equal screen, so the count, the mark, the listed line and the
    // drawn row can each be foreseen: column 5 puts four spaces before both the mark and the
    // block.
    got[con::at(5, 3)] = con::Cell{0xDB, 0x0C};
    const std::string r = report(got, want);
    EXPECT_NE(r.find("1 cells differ"), std::string::npos) << r;
    EXPECT_NE(r.find("    ^"), std::string::npos) << r;
    EXPECT_NE(r.find("column  5 row  3: rendered DB/0C, expected 20/07"), std::string::npos) << r;
    EXPECT_NE(r.find("|    " + utf8(cp437[0xDB])), std::string::npos) << r;
}

}  // namespace
