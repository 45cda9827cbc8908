// Images packs carry: each decoder against pictures the test makes, the
// pixel cap read from the header, damaged files in one line, the fit to a
// box, and the chooser listing and showing them on the headless console.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>

#include "chooser.h"
#include "choosing.h"
#include "harness.h"
#include "images.h"
#include "make_images.h"
#include "scale.h"
#include "shell.h"
#include "tempdir.h"

using namespace th;

namespace {

// On the heap, and meant to be reused: the tests below make one Image and decode sample after
// sample into it.
std::unique_ptr<images::Image> image() { return std::make_unique<images::Image>(); }

// The view is just the address and length of s, so s has to live until the call is over. The same
// holds for decode() below.
images::Info probe(const std::string& s) {
    images::Bytes b{reinterpret_cast<const uint8_t*>(s.data()), s.size()};
    return images::probe(images::from_bytes(b));
}
bool decode(const std::string& s, images::Image& img) {
    images::Bytes b{reinterpret_cast<const uint8_t*>(s.data()), s.size()};
    return images::decode(images::from_bytes(b), img);
}

// How far a decoded pixel may be from the made one: JPEG is lossy.
bool near(const uint8_t* a, const uint8_t* b, int tol) {
    // Three channels only; alpha is left to same(), which wants it exact.
    for (int k = 0; k < 3; ++k)
        if (std::abs(int(a[k]) - int(b[k])) > tol) return false;
    return true;
}

// Rows y0..y1 of img as the picture has them: transparent pixels by alpha alone.
::testing::AssertionResult same(const Rgba& want, const images::Image& img, int tol, int y0 = 0, int y1 = -1) {
    // Size comes first because the loop below takes its bounds from want but its row length from
    // img; with sizes that differ it would compare the wrong pixels or run past the end.
    if (int(img.w) != want.w || int(img.h) != want.h)
        return ::testing::AssertionFailure() << img.w << " x " << img.h << ", not " << want.w << " x " << want.h;
    // y1 is exclusive and a negative one means down to the last row, so same(want, img, tol, 4, 5)
    // compares row 4 alone.
    for (int y = y0; y < (y1 < 0 ? want.h : y1); ++y)
        for (int x = 0; x < want.w; ++x) {
            const uint8_t* a = want.at(x, y);
            const uint8_t* b = img.rgba.data() + (size_t(y) * img.w + size_t(x)) * 4;
            // Alpha must match exactly whatever tol is. Colour counts only where the made pixel is
            // not fully transparent, since a format need not keep the colour of a pixel nobody
            // sees.
            if (a[3] != b[3] || (a[3] && !near(a, b, tol)))
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << ": " << int(b[0]) << " " << int(b[1])
                                                     << " " << int(b[2]) << " " << int(b[3]);
        }
    return ::testing::AssertionSuccess();
}

// Four flat quarters, for JPEG's blocks.
Rgba quarters(int w, int h) {
    // At the 32 x 32 that made() asks for, each quarter is 16 x 16, so the colour edges fall on
    // the borders of JPEG's 8 x 8 blocks and no block has to hold two colours.
    Rgba p(w, h);
    static constexpr uint32_t c[] = {0xE02020, 0x20C040, 0x3040E0, 0xF0F0F0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The lower half adds 2 and the right half adds 1: in 32 x 32, the pixel x = 20, y = 5
            // takes c[1], 0x20C040, stored below as 32, 192, 64.
            const uint32_t v = c[(y >= h / 2) * 2 + (x >= w / 2)];
            uint8_t* q = p.at(x, y);
            q[0] = uint8_t(v >> 16), q[1] = uint8_t(v >> 8), q[2] = uint8_t(v), q[3] = 255;
        }
    return p;
}

// One sample: the pixels expected, the file encoded from them, and the most a colour channel may
// differ. The text in what is more than a label: tests search it for "interlaced", "palette" and
// "top down" to choose cases, so rewording it changes what they check.
struct Made {
    const char* what;
    images::Format format;
    Rgba want;
    std::string bytes;
    int tol;
};

// The order is relied on: tests take samples 0, 2, 4 and 7 by number, so new ones belong at the
// end. The bytes are filled in afterwards from the want already stored, so that file and
// expectation come from the same pixels.
std::vector<Made> made() {
    std::vector<Made> v;
    v.push_back({"PNG with alpha", images::Format::png, pattern(7, 5, true), "", 0});
    v.push_back({"PNG interlaced", images::Format::png, pattern(19, 17), "", 0});
    v.push_back({"GIF with a transparent index", images::Format::gif, pattern(7, 5, true), "", 0});
    v.push_back({"GIF interlaced", images::Format::gif, pattern(9, 21), "", 0});
    // BMP rows are padded to four bytes: 7 pixels of 3 bytes are 21, stored as 24. The 9 palette
    // indexes a row in the 8 bit sample are likewise stored as 12.
    v.push_back({"BMP 24 bits, bottom up", images::Format::bmp, pattern(7, 5), "", 0});
    v.push_back({"BMP 32 bits in bit fields, top down", images::Format::bmp, pattern(6, 4, true), "", 0});
    v.push_back({"BMP 8 bits from a palette", images::Format::bmp, pattern(9, 6), "", 0});
    v.push_back({"JPEG", images::Format::jpeg, quarters(32, 32), "", 0});
    v[0].bytes = png(v[0].want);
    v[1].bytes = png(v[1].want, true);
    v[2].bytes = gif(v[2].want);
    v[3].bytes = gif(v[3].want, true);
    v[4].bytes = bmp(v[4].want, 24);
    v[5].bytes = bmp(v[5].want, 32, true);
    v[6].bytes = bmp(v[6].want, 8);
    v[7].bytes = jpeg(v[7].want);
    // The other samples are lossless and keep a tolerance of 0.
    v[7].tol = 24;
    return v;
}

// Overwrites four bytes in place, highest first, and needs them to be there already: 4096 becomes
// 00 00 10 00.
void be32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char(v >> (24 - 8 * i));
}

// The same file claiming w x h in its header (CRCs made good again).
std::string claiming(const Made& m, uint32_t w, uint32_t h) {
    std::string s = m.bytes;
    switch (m.format) {
    case images::Format::png: {
        // In a PNG the 8 byte signature and the chunk's length and type come first, which puts the
        // width at 16 and the height at 20.
        be32(s, 16, w);
        be32(s, 20, h);
        // The CRC covers the chunk's type and its 13 bytes of data, 17 bytes from offset 12, and
        // is stored right after them at 29. Left stale, it could get the file refused as damaged
        // before its size was ever judged.
        const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(s.data() + 12), 17));
        be32(s, 29, crc);
        break;
    }
    case images::Format::jpeg: {
        // The frame header: marker, two bytes of length, one of precision, then height before
        // width, both 16 bits with the high byte first. This counts on jpeg() writing a baseline
        // file, whose marker is FF C0.
        const size_t sof = s.find("\xFF\xC0");
        s[sof + 5] = char(h >> 8), s[sof + 6] = char(h), s[sof + 7] = char(w >> 8), s[sof + 8] = char(w);
        break;
    }
    case images::Format::gif: {
        // The size stands twice in a GIF, for the screen and for the frame, low byte first, and
        // both are changed so that they agree.
        s[6] = char(w), s[7] = char(w >> 8), s[8] = char(h), s[9] = char(h >> 8);
        // The frame's descriptor starts with a comma. The search begins after the 13 byte header
        // and a palette of 256 colours, 768 bytes, since a palette byte may have the same value as
        // a comma.
        const size_t desc = s.find(',', 13 + 768);
        s[desc + 5] = char(w), s[desc + 6] = char(w >> 8), s[desc + 7] = char(h), s[desc + 8] = char(h >> 8);
        break;
    }
    case images::Format::bmp:
        // Width at 18 and height at 22, low byte first. The height goes in as a positive number,
        // which in a BMP means rows stored bottom up.
        for (int i = 0; i < 4; ++i) s[18 + size_t(i)] = char(w >> (8 * i)), s[22 + size_t(i)] = char(h >> (8 * i));
        break;
    case images::Format::none: break;
    }
    return s;
}

// An empty reason passes too, so callers also look for a word in it.
bool one_line(const char* why) { return std::strchr(why, '\n') == nullptr && std::strlen(why) <= 95; }

}  // namespace

TEST(Images, EachFormatDecodesItsPixelsInPlace) {
    auto img = image();
    for (const Made& m : made()) {
        SCOPED_TRACE(m.what);
        const images::Info info = probe(m.bytes);
        EXPECT_EQ(info.format, m.format);
        EXPECT_EQ(int(info.w), m.want.w);
        EXPECT_EQ(int(info.h), m.want.h);
        EXPECT_STREQ(info.why, "");
        ASSERT_TRUE(decode(m.bytes, *img)) << img->why;
        EXPECT_STREQ(img->why, "");
        EXPECT_EQ(img->format, m.format);
        EXPECT_TRUE(same(m.want, *img, m.tol));
    }
}

TEST(Images, KnownByNameForListsAndByTheirFirstBytesForDecoding) {
    using images::Format;
    const std::pair<const char*, Format> names[] = {
        {"a.png", Format::png}, {"B.JPG", Format::jpeg}, {"c.jpeg", Format::jpeg}, {"d.Gif", Format::gif},
        {"e.bmp", Format::bmp}, {"f.ans", Format::none}, {".png", Format::none},   {"png", Format::none},
    };
    for (auto [n, f] : names) EXPECT_EQ(images::by_name(n), f) << n;
    // The name does not decide: a PNG called .jpg is a PNG.
    const Made m = made()[0];
    // probe() is handed bytes and no name, so nothing but the content can decide here.
    EXPECT_EQ(probe(m.bytes).format, Format::png);
    EXPECT_EQ(images::sniff(reinterpret_cast<const uint8_t*>("GIF89a"), 6), Format::gif);
    EXPECT_EQ(images::sniff(reinterpret_cast<const uint8_t*>("\x1b[0m"), 4), Format::none);
}

TEST(Images, MoreThanSixteenMegapixelsIsRefusedFromTheHeader) {
    auto img = image();
    for (const Made& m : made()) {
        // What remains is one sample for each format, all that a check on header sizes needs.
        if (std::strstr(m.what, "interlaced") || std::strstr(m.what, "palette") || std::strstr(m.what, "top down")) continue;
        SCOPED_TRACE(m.what);
        // The cap itself passes the header; one row more does not.
        const images::Info at_cap = probe(claiming(m, 4096, 4096));
        // 4096 x 4096 is 16,777,216 pixels, exactly 16 x 1024 x 1024. Only probe() is asked,
        // because the few pixels in the file could not fill that size.
        EXPECT_EQ(at_cap.w, 4096u);
        EXPECT_STREQ(at_cap.why, "");
        // 65000 still fits the 16 bit fields of GIF and JPEG. Its square, 4,225,000,000, is past a
        // signed 32 bit number, and at four bytes a pixel past an unsigned one too.
        for (auto [w, h] : {std::pair{4096u, 4097u}, {65000u, 65000u}}) {
            const std::string bomb = claiming(m, w, h);
            const images::Info info = probe(bomb);
            EXPECT_EQ(info.w, w);
            EXPECT_NE(std::strstr(info.why, "more than 16 megapixels, not shown"), nullptr) << info.why;
            EXPECT_FALSE(decode(bomb, *img));
            EXPECT_NE(std::strstr(img->why, "more than 16 megapixels"), nullptr) << img->why;
            EXPECT_EQ(img->w, 0u);
        }
    }
}

TEST(Images, DamagedFilesSayWhatInOneLineAndShowWhatCouldBeRead) {
    auto img = image();
    for (const Made& m : made()) {
        SCOPED_TRACE(m.what);
        // Cut in its pixels: the rows before the cut are shown (a BMP's
        // from the bottom up).
        const std::string cut = m.bytes.substr(0, m.bytes.size() * 3 / 4);
        // The result and the reason are separate: a cut file can return true, with rows to show,
        // and still say "damaged". Whether a sample this small yields any rows is left open, so
        // the pixels are compared only if it did.
        const bool shown = decode(cut, *img);
        EXPECT_NE(std::strstr(img->why, "damaged"), nullptr) << img->why;
        EXPECT_TRUE(one_line(img->why)) << img->why;
        if (shown && !std::strstr(m.what, "interlaced") && m.format != images::Format::jpeg) {
            // The row stored first is the one sure to come before the cut: row 0, or for a bottom
            // up BMP the last, which is row 4 of the 7 x 5 sample. Interlaced files and JPEG are
            // left out, as their data does not run plainly row by row.
            const int first = m.format == images::Format::bmp && !std::strstr(m.what, "top down") ? m.want.h - 1 : 0;
            EXPECT_TRUE(same(m.want, *img, m.tol, first, first + 1)) << "the first row read as made";
        }
        // Cut in its header, or its header spoiled: nothing to show.
        for (const std::string& bad : {m.bytes.substr(0, 12), m.bytes.substr(0, 8) + std::string(64, '\xEE')}) {
            // Both keep enough of the signature for the format to be known, so the answer is
            // "damaged" and not "not an image". Twelve bytes stop short of the size in a PNG (at
            // 16) or BMP (at 18), and one byte short of a GIF's 13 byte header.
            EXPECT_FALSE(decode(bad, *img));
            EXPECT_NE(std::strstr(img->why, "damaged"), nullptr) << img->why;
            EXPECT_TRUE(one_line(img->why)) << img->why;
            EXPECT_NE(probe(bad).why[0], 0);
        }
    }
    for (const std::string& none : {std::string(), std::string("\x1b[1;31mart, not an image\r\n")}) {
        EXPECT_FALSE(decode(none, *img));
        EXPECT_TRUE(std::strstr(img->why, "not a PNG, JPEG, GIF or BMP image") || std::strstr(img->why, "empty"))
            << img->why;
    }
}

TEST(Images, FittedToABoxTheAspectKept) {
    struct Case {
        uint32_t w, h, bw, bh, ow, oh;
    };
    // Growing rounds the factor down, shrinking uses the true ratio: 5000 x 10 into 100 wide is a
    // fiftieth, whose height of 0.2 is raised to 1. A box without width gives 0 x 0, not that
    // minimum.
    const Case cases[] = {
        {100, 50, 1000, 1000, 1000, 500},  // grown by whole numbers: 10
        {30, 20, 100, 100, 90, 60},        // 3, not 3.33
        {2000, 1000, 1000, 1000, 1000, 500},
        {1000, 2000, 1000, 1000, 500, 1000},
        {5000, 10, 100, 100, 100, 1},     // never less than a pixel
        {10, 10, 0, 100, 0, 0},
    };
    for (const Case& c : cases) {
        const images::Size s = images::fit(c.w, c.h, c.bw, c.bh);
        EXPECT_EQ(s.w, c.ow) << c.w << "x" << c.h << " in " << c.bw << "x" << c.bh;
        EXPECT_EQ(s.h, c.oh) << c.w << "x" << c.h << " in " << c.bw << "x" << c.bh;
    }
}

TEST(Images, ShrinkingAveragesWhatEachPixelCoversGrowingRepeatsIt) {
    // 4 x 2 into 2 x 1: each output pixel the average of a 2 x 2 square,
    // a transparent pixel adding nothing to the colour.
    const uint8_t src[] = {200, 0, 0, 255, 100, 0, 0, 255, 0, 0, 0, 0,   0, 40, 0, 255,
                           0,   0, 0, 255, 0,   0, 0, 255, 0, 0, 0, 0,   0, 80, 0, 255};
    uint8_t out[8] = {};
    // The last argument is the length of an output row in bytes: 2 pixels of 4 bytes.
    images::resample(src, 4, 2, out, 2, 1, 8);
    EXPECT_EQ(out[0], 75);  // (200 + 100 + 0 + 0) / 4
    EXPECT_EQ(out[3], 255);
    EXPECT_EQ(out[5], 60);  // (40 + 80) / 2 of the two opaque ones
    // Alpha, unlike colour, is averaged over all four pixels: (255 + 255 + 0 + 0) / 4 is 127.5,
    // cut to 127.
    EXPECT_EQ(out[7], 127);
    uint8_t big[2 * 2 * 3 * 4] = {};
    images::resample(src, 2, 1, big, 4, 3, 16);  // the first two pixels, each 2 x 3
    EXPECT_EQ(big[0], 200);
    EXPECT_EQ(big[4], 200);
    EXPECT_EQ(big[8], 100);
    // Row 2 starts at byte 32 and its fourth pixel 12 bytes on: the bottom right corner, grown
    // from the second source pixel.
    EXPECT_EQ(big[2 * 16 + 12], 100);
}

TEST(ImagesView, ListedWithPathShownUntilAKeyAndToldOfOnRow25) {
    TempDir d;
    const Made m = made()[0];
    d.file("A.ANS", "\x1b[1;33mart\r\n");
    d.file("PHOTO.PNG", m.bytes);
    d.file("BOMB.GIF", claiming(made()[2], 20000, 20000));
    d.file("BROKEN.JPG", made()[7].bytes.substr(0, 12));
    d.file("NOTES.DAT", "not listed");
    Paths p({d.p.string()});
    ASSERT_TRUE(p.ok) << p.why;
    // The bar to PHOTO.PNG, Enter: the picture in place of the screen until a key.
    choose({keys::end, keys::enter});
    const auto& r = con::headless::record();
    // Both graphics and snaps are read by number of wait below: 0 with the picture up, 1 back in
    // the list. Fewer than two waits would leave nothing to read at 1.
    ASSERT_GE(r.waits, 2);
    EXPECT_EQ(r.graphics[0].w, uint32_t(m.want.w));
    EXPECT_EQ(r.graphics[0].h, uint32_t(m.want.h));
    ASSERT_NE(r.graphics[0].rgba, nullptr);
    EXPECT_EQ(r.graphics[0].rgba[0], m.want.px[0]);
    EXPECT_EQ(r.graphics[1].rgba, nullptr) << "a key took it away";
    // Sorted by name, with NOTES.DAT left out; the counts of Down in the cases below depend on
    // this order.
    EXPECT_EQ(listed(r.snaps[1]), (std::vector<std::string>{"A.ANS", "BOMB.GIF", "BROKEN.JPG", "PHOTO.PNG"}));
    EXPECT_EQ(barred(r.snaps[1]), "PHOTO.PNG");
    EXPECT_NE(status(r.snaps[1]).find("PHOTO.PNG  PNG image, 7 x 5"), std::string::npos) << status(r.snaps[1]);

    // A bomb and a file cut in its header: one line each, nothing shown.
    struct Case {
        std::vector<uint16_t> keys;
        const char* says;
    };
    // The bar starts on A.ANS, so one Down reaches BOMB.GIF and two reach BROKEN.JPG.
    const Case cases[] = {
        {{keys::down, keys::enter}, "BOMB.GIF  GIF 20000 x 20000: more than 16 megapixels, not shown"},
        {{keys::down, keys::down, keys::enter}, "BROKEN.JPG  damaged JPEG"},
    };
    for (const Case& c : cases) {
        Paths again({d.p.string()});
        choose(c.keys);
        EXPECT_EQ(con::headless::record().graphics[0].rgba, nullptr);
        // No picture took the screen, so the message is already there at the first wait, in
        // snaps[0] and not snaps[1].
        EXPECT_NE(status(con::headless::record().snaps[0]).find(c.says), std::string::npos)
            << status(con::headless::record().snaps[0]);
    }
}

TEST(ImagesView, WithAllAnImageUnderAnotherNameIsKnownByItsBytes) {
    TempDir d;
    d.file("PICTURE.DAT", made()[4].bytes);
    // The second argument asks for all files; without it a .DAT file is not listed, as the test
    // above shows. It is the only file here, so Enter alone opens it.
    Paths p({d.p.string()}, true);
    ASSERT_TRUE(p.ok) << p.why;
    choose({keys::enter});
    const auto& r = con::headless::record();
    EXPECT_EQ(r.graphics[0].w, 7u);
    EXPECT_NE(status(r.snaps[1]).find("BMP image, 7 x 5"), std::string::npos) << status(r.snaps[1]);
}

// kyx-render draws art, not images: a pack's images are left out of
// --png-dir as every file that is not art is, and one named alone is no picture.
TEST(ImagesRender, KyxRenderLeavesImagesOutOfPacksAndRefusesOneNamedAlone) {
    TempDir d;
    std::filesystem::create_directories(d.p / "pack");
    std::filesystem::create_directories(d.p / "out");
    d.file("pack/photo.png", made()[0].bytes);
    d.file("pack/art.ans", "\x1b[1;31mred\r\n");
    const std::string render = std::string(KYX_BINARY_DIR) + "/kyx-render";
    const Ran dir = exec(render + " --png-dir " + quote(d.path("out")) + " " + quote(d.path("pack")));
    EXPECT_EQ(dir.code, 0) << dir.err;
    // The image is passed over silently: exit code 0 and no mention among the errors.
    EXPECT_EQ(dir.err.find("photo.png"), std::string::npos) << dir.err;
    EXPECT_TRUE(std::filesystem::exists(d.p / "out" / "art.ans.png"));
    // Output names add .png to the whole file name, so a wrongly drawn photo.png would turn up as
    // photo.png.png.
    EXPECT_FALSE(std::filesystem::exists(d.p / "out" / "photo.png.png"));
    const Ran alone = exec(render + " --cells " + quote(d.path("pack/photo.png")));
    EXPECT_EQ(alone.code, 1);
    EXPECT_EQ(alone.err, "kyx-render: " + d.path("pack/photo.png") + ": not a picture\n");
}
