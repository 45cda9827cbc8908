// The PNG's zlib stream, read back by zlib itself: every byte and the
// checksum, whatever the data and however it is fed.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "deflate.h"

namespace {

namespace df = render::deflate;

df::Stream stream;  // 400 kB: not on the stack

std::vector<uint8_t> squeeze(const std::vector<uint8_t>& in, size_t feed, uint32_t line = 321) {
    std::vector<uint8_t> out;
    auto take = [&] {
        EXPECT_LE(stream.out_len, df::out_max);
        out.insert(out.end(), stream.out, stream.out + stream.out_len);
        stream.out_len = 0;
    };
    df::begin(stream, line, 4, line * 16);
    for (size_t at = 0; at < in.size(); at += feed) {
        df::feed(stream, in.data() + at, std::min(feed, in.size() - at));
        take();
    }
    df::finish(stream);
    take();
    return out;
}

std::vector<uint8_t> inflate_all(const std::vector<uint8_t>& z, size_t expect) {
    std::vector<uint8_t> back(expect + 1);
    uLongf n = back.size();
    const int rc = uncompress(back.data(), &n, z.data(), uLong(z.size()));
    EXPECT_EQ(rc, Z_OK) << "zlib refused the stream";
    back.resize(rc == Z_OK ? n : 0);
    return back;
}

// Pixel rows as the PNG writer makes them: a filter byte, then cells of 4
// bytes; text rows of 16 pixel rows, some repeating the row above, some
// cells repeating, some bytes noise.
std::vector<uint8_t> picture(int text_rows, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v;
    std::vector<uint8_t> row(321);
    for (int r = 0; r < text_rows; ++r)
        for (int y = 0; y < 16; ++y) {
            row[0] = 0;
            if (y == 0 || rng() % 3) {
                for (int x = 0; x < 80; ++x) {
                    const uint32_t cell = rng() % 4 ? 0x11111111u * (rng() % 16) : rng();
                    if (x && rng() % 2) std::memcpy(&row[1 + 4 * x], &row[1 + 4 * (x - 1)], 4);
                    else std::memcpy(&row[1 + 4 * x], &cell, 4);
                }
            }
            v.insert(v.end(), row.begin(), row.end());
        }
    return v;
}

TEST(Deflate, ZlibReadsBackEveryInput) {
    std::mt19937 rng(7);
    std::vector<uint8_t> noise(300000);
    for (auto& b : noise) b = uint8_t(rng());
    const std::vector<uint8_t> zeros(1 << 20, 0);
    std::vector<uint8_t> period(200000);
    for (size_t i = 0; i < period.size(); ++i) period[i] = uint8_t("KYX"[i % 3]);
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    } cases[] = {
        {"nothing", {}},
        {"one byte", {0x42}},
        {"three bytes", {1, 2, 3}},
        {"seven bytes", {0, 0, 0, 0, 0, 0, 0}},
        // The fixed code, for a block this small: bytes past 143 take 9 bits.
        {"high bytes", {0xFF, 0x90, 0xC4, 0xB3, 0x8F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"noise (stored-like, many blocks)", noise},
        {"a megabyte of zeros", zeros},
        {"a period of 3", period},
        {"a picture of 400 text rows", picture(400, 1)},
    };
    for (const auto& c : cases)
        for (size_t feed : {size_t(1), size_t(5136), df::chunk}) {
            if (feed == 1 && c.data.size() > 100000) continue;
            const auto z = squeeze(c.data, feed);
            EXPECT_EQ(inflate_all(z, c.data.size()), c.data) << c.what << ", fed " << feed << " at a time";
        }
}

TEST(Deflate, RepeatsCostLittle) {
    const auto zeros = squeeze(std::vector<uint8_t>(1 << 20, 0), df::chunk);
    EXPECT_LT(zeros.size(), 2500u);  // 258 bytes a match at under 2 bits
    const auto pic = picture(200, 2);
    const auto z = squeeze(pic, 5136);
    EXPECT_LT(z.size(), pic.size() / 4);
}

// Bytes that do not compress go out as they are, in stored blocks: no
// larger than the input and 5 bytes a block of framing, and next to bytes
// that do compress, little more than the two apart.
TEST(Deflate, NoiseNeverGrows) {
    std::mt19937 rng(3);
    std::vector<uint8_t> noise(300000);
    for (auto& b : noise) b = uint8_t(rng());
    std::vector<uint8_t> mixed = picture(100, 4);
    mixed.insert(mixed.end(), noise.begin(), noise.begin() + 100000);
    const auto pic = picture(100, 5);
    mixed.insert(mixed.end(), pic.begin(), pic.end());
    const size_t pic_alone = squeeze(pic, 5136).size() + squeeze(picture(100, 4), 5136).size();
    for (size_t feed : {size_t(5136), df::chunk}) {
        const auto z = squeeze(noise, feed);
        EXPECT_EQ(inflate_all(z, noise.size()), noise);
        // The zlib header and checksum, and a stored block's 5 bytes for each block of symbols.
        EXPECT_LE(z.size(), noise.size() + 6 + 5 * (noise.size() / df::block_symbols + 1)) << "fed " << feed;
        const auto m = squeeze(mixed, feed);
        EXPECT_EQ(inflate_all(m, mixed.size()), mixed);
        // A block may straddle the edges: within half a percent of the noise.
        EXPECT_LE(m.size(), 100000 + pic_alone + 500) << "fed " << feed;
    }
}

}  // namespace

namespace {

df::Stream second;

// A stream made in two pieces, as a large PNG is on two threads: the
// first with the header, the second with history it does not code, its
// checksum combined after. zlib reads them back as one stream, whatever
// the cut (at the start, inside a block, after all the history there is,
// with none) and however large.
TEST(Deflate, TwoPiecesMakeOneStream) {
    struct Case {
        int text_rows;
        size_t cut;      // bytes in the first piece
        size_t history;  // bytes before the cut the second matches against
    };
    const size_t band = 321 * 16;
    for (const Case c : {Case{4, band, band}, Case{40, 20 * band, 7 * band}, Case{40, 20 * band + 100, 0},
                         Case{300, 150 * band, df::window + band}, Case{300, 1, 1}}) {
        const std::vector<uint8_t> in = picture(c.text_rows, unsigned(c.cut));
        std::vector<uint8_t> out;
        df::begin(stream, 321, 4, uint32_t(band), in.size());
        df::feed(stream, in.data(), c.cut);
        df::finish(stream, df::End::piece);
        out.insert(out.end(), stream.out, stream.out + stream.out_len);
        df::begin(second, 321, 4, uint32_t(band), 0, false);
        df::feed(second, in.data() + c.cut - c.history, c.history);
        df::history(second);
        for (size_t at = c.cut; at < in.size(); at += 65536) {
            df::feed(second, in.data() + at, std::min<size_t>(65536, in.size() - at));
            out.insert(out.end(), second.out, second.out + second.out_len);
            second.out_len = 0;
        }
        df::finish(second, df::End::last_piece);
        out.insert(out.end(), second.out, second.out + second.out_len);
        const uint32_t sum = uint32_t(adler32_combine(stream.adler, second.adler, z_off_t(in.size() - c.cut)));
        for (int k = 3; k >= 0; --k) out.push_back(uint8_t(sum >> (8 * k)));
        EXPECT_EQ(inflate_all(out, in.size()), in) << c.text_rows << " rows cut at " << c.cut;
        // The history makes the second piece cost about what it would in one stream.
        if (c.history >= df::window) {
            EXPECT_LT(out.size(), squeeze(in, 65536).size() + 200);
        }
    }
}

}  // namespace
