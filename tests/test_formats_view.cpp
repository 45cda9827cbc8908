// The picture formats in the chooser with PATH, on the headless console:
// listed by their extensions, row 25 naming the format, its width and its
// font, the picture shown in text mode, and a file of no picture refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chooser.h"
#include "harness.h"
#include "options.h"
#include "screens.h"
#include "tempdir.h"

using namespace th;

namespace {

struct Paths {
    std::string path;
    explicit Paths(const std::string& p) : path(p) {
        kyx::options() = {};
        kyx::options().modern = true;
        kyx::options().instant = true;
        kyx::options().paths[size_t(kyx::options().npaths++)] = path.c_str();
        char why[256];
        ok = kyx::prepare(why, int(sizeof why));
    }
    ~Paths() { kyx::options() = {}; }
    bool ok;
};

con::Screen choose(const std::vector<uint16_t>& ks) {
    auto& c = fresh();
    con::puttext(c, 1, 1, 80, 24, IMAGEDATA.data());
    for (auto k : ks) con::push_key(c.keys, k);
    kyx::choose();
    return con::headless::record().last;
}

std::string status(const con::Screen& s) {
    std::string r = row(s, 25);
    return r.erase(r.find_last_not_of(' ') + 1);
}

std::string le16(int v) { return std::string{char(v & 0xFF), char(v >> 8)}; }

// 100 x 30 with a palette and a font of 8 rows: row y is 'A' + y in colour 1
// (a light red here) on colour 0, in runs.
std::string xbin() {
    std::string b = std::string("XBIN\x1a", 5) + le16(100) + le16(30) + char(8) + char(1 | 2 | 4 | 8);
    std::string pal(48, '\0');
    pal[3] = 63, pal[4] = 21, pal[5] = 21;
    b += pal + std::string(8 * 256, '\x18');
    for (int y = 0; y < 30; ++y) b += std::string(1, char(0xC0 | 49)) + char('A' + y) + "\x01" + "\xF1" + char('a' + y) + "\x01";
    return b;
}

}  // namespace

TEST(FormatsView, RowTwentyFiveNamesTheFormatAndRefusesNoPicture) {
    TempDir d;
    d.file("A.XB", xbin());
    d.file("B.ANS", "%PDF-1.4 not art");
    d.file("C.BIN", "x\x1F");
    d.file("D.JPG", "\xFF\xD8\xFF\xE0 JFIF");  // listed: an image, and a damaged one
    Paths p(d.p.string());
    ASSERT_TRUE(p.ok);
    const con::Screen first = choose({});
    EXPECT_NE(status(first).find("A.XB  XBin 100 columns, own font drawn as CP437"),
              std::string::npos)
        << status(first);
    EXPECT_NE(status(first).find("1/4"), std::string::npos) << status(first);
    const con::Screen second = choose({keys::down});
    EXPECT_NE(status(second).find("B.ANS  not a picture"), std::string::npos) << status(second);
    // Enter on it shows nothing: the list stays.
    const con::Screen refused = choose({keys::down, keys::enter});
    EXPECT_EQ(row(refused, 1), row(second, 1));
    EXPECT_NE(status(refused).find("not a picture"), std::string::npos) << status(refused);
    const con::Screen third = choose({keys::down, keys::down});
    EXPECT_NE(status(third).find("C.BIN  BinaryText"), std::string::npos) << status(third);
    const con::Screen fourth = choose({keys::down, keys::down, keys::down});
    EXPECT_NE(status(fourth).find("D.JPG  damaged JPEG"), std::string::npos) << status(fourth);
}

TEST(FormatsView, APictureShowsItsFirstEightyColumnsAndLooksBack) {
    TempDir d;
    d.file("A.XB", xbin());
    Paths p(d.p.string());
    ASSERT_TRUE(p.ok);
    // At the prompt after the picture: its last 24 rows, the prompt below them.
    choose({keys::enter});
    const con::Screen s = con::headless::record().snaps[0];
    EXPECT_EQ(row(s, 1), std::string(50, 'G') + std::string(30, 'g'));
    EXPECT_EQ(attr(s, 1, 1), 0x0C);  // colour 1 of its palette is nearest the VGA's light red
    EXPECT_NE(row(s, 25).find("[PAUSE]"), std::string::npos) << row(s, 25);
    // Looking back to the top.
    choose({keys::enter, keys::home});
    const con::Screen top = con::headless::record().snaps[0];
    EXPECT_EQ(row(top, 1), std::string(50, 'A') + std::string(30, 'a'));
}

// On disk a picture is listed by what it holds when its name does not say:
// a header of its own, or a SAUCE record of a picture's DataType.
TEST(FormatsView, OnDiskAPictureIsListedByItsContentToo) {
    TempDir d;
    d.file("A.DAT", xbin());
    std::string rec(128, '\0');
    rec.replace(0, 7, "SAUCE00");
    rec[94] = 5, rec[95] = 40;
    d.file("B.DAT", std::string(40, ' ') + "\x1a" + rec);
    d.file("C.DAT", "just bytes");
    Paths p(d.p.string());
    ASSERT_TRUE(p.ok);
    const con::Screen s = choose({});
    EXPECT_NE(status(s).find("A.DAT  XBin"), std::string::npos) << status(s);
    EXPECT_NE(status(s).find("1/2"), std::string::npos) << status(s);
    const con::Screen b = choose({keys::down});
    EXPECT_NE(status(b).find("B.DAT  BinaryText"), std::string::npos) << status(b);
}
