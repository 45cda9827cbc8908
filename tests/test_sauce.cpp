// SAUCE records: the format's cases and the ways real files break it, then
// the corpus files that carry one.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "harness.h"
#include "sauce.h"

namespace fs = std::filesystem;

namespace {

// A 128-byte record: fields blank-padded as the format says.
std::string record(const std::string& title, int ncomments = 0, uint32_t file_size = 0,
                   uint8_t data_type = 1, uint8_t file_type = 1, uint16_t width = 80,
                   uint8_t flags = 0) {
    std::string r = "SAUCE00";
    auto pad = [&](const std::string& s, size_t n) { r += (s + std::string(n, ' ')).substr(0, n); };
    pad(title, 35);
    pad("Author", 20);
    pad("Group", 20);
    r += "19960708";
    for (int i = 0; i < 4; ++i) r += char(file_size >> (8 * i) & 0xFF);
    r += char(data_type);
    r += char(file_type);
    r += char(width & 0xFF);
    r += char(width >> 8);
    r += std::string(6, '\0');  // TInfo2-4
    r += char(ncomments);
    r += char(flags);
    r += std::string(22, '\0');
    return r;
}

std::string comments(std::initializer_list<std::string> lines) {
    std::string c = "COMNT";
    for (auto& l : lines) c += (l + std::string(64, ' ')).substr(0, 64);
    return c;
}

sauce::Record parse(const std::string& file) {
    static sauce::Record r;  // large: not on the stack of every case
    sauce::parse(reinterpret_cast<const uint8_t*>(file.data()), file.size(), file.size(), r);
    return r;
}

const std::string art = "\x1b[1;33mart\r\n";

}  // namespace

TEST(Sauce, Cases) {
    struct Case {
        const char* what;
        std::string file;
        bool present;
        size_t art_len;
        const char* title;
        int ncomments;
    };
    const std::string fake = "look: SAUCE00 in the text\r\n";
    const Case cases[] = {
        {"no record", art, false, art.size(), "", 0},
        {"empty file", "", false, 0, "", 0},
        {"SUB but no record", art + "\x1a", false, art.size() + 1, "", 0},
        {"SUB and record", art + "\x1a" + record("Plain"), true, art.size(), "Plain", 0},
        {"record without SUB", art + record("NoEOF"), true, art.size(), "NoEOF", 0},
        {"record alone", record("Alone"), true, 0, "Alone", 0},
        {"comments", art + "\x1a" + comments({"one", "two"}) + record("C", 2), true, art.size(), "C", 2},
        {"comments without SUB", art + comments({"one"}) + record("C", 1), true, art.size(), "C", 1},
        {"comments but no record", art + "\x1a" + comments({"one"}), false,
         art.size() + 1 + 5 + 64, "", 0},
        {"count but no comment block", art + "\x1a" + record("Bad", 2), true, art.size(), "Bad", 0},
        {"count past the file's start", "\x1a" + record("Far", 200), true, 0, "Far", 0},
        {"fewer lines than counted", art + "\x1a" + comments({"only"}) + record("Few", 3), true,
         art.size(), "Few", 1},
        {"fake record inside the art", fake + art, false, fake.size() + art.size(), "", 0},
        {"fake record, real one at the end", fake + art + "\x1a" + record("Real"), true,
         fake.size() + art.size(), "Real", 0},
        {"a record's worth of art after a fake", "SAUCE00" + std::string(121, 'x') + art, false,
         128 + art.size(), "", 0},
        {"padding after the record", art + "\x1a" + record("Pad") + "\r\n\x1a\x1a" + std::string(100, '\0'),
         true, art.size(), "Pad", 0},
        {"art after the record", art + "\x1a" + record("Gone") + "more art", false,
         art.size() + 1 + 128 + 8, "", 0},
        {"truncated record", art + "\x1a" + record("Cut").substr(0, 100), false, art.size() + 101, "", 0},
    };
    for (auto& c : cases) {
        auto r = parse(c.file);
        EXPECT_EQ(r.present, c.present) << c.what;
        EXPECT_EQ(r.art_len, c.art_len) << c.what;
        EXPECT_STREQ(r.title, c.title) << c.what;
        EXPECT_EQ(r.ncomments, c.ncomments) << c.what;
        EXPECT_LE(r.art_len, c.file.size()) << c.what;
    }
}

TEST(Sauce, Fields) {
    std::string rec = record("Title", 2, 0xDEADBEEF, 1, 1, 160, 0x05);
    std::memcpy(&rec[7 + 5], "\0\0\0", 3);  // NUL-padded, as many tools write it
    std::memcpy(&rec[106], "IBM VGA", 7);
    auto r = parse(art + "\x1a" + comments({"first line", std::string(64, '*')}) + rec);
    ASSERT_TRUE(r.present);
    EXPECT_STREQ(r.title, "Title");
    EXPECT_STREQ(r.author, "Author");
    EXPECT_STREQ(r.group, "Group");
    EXPECT_STREQ(r.date, "19960708");
    EXPECT_EQ(r.file_size, 0xDEADBEEFu);  // wrong, kept as stored
    EXPECT_EQ(r.data_type, 1);
    EXPECT_EQ(r.file_type, 1);
    EXPECT_EQ(r.tinfo[0], 160);
    EXPECT_EQ(r.flags, 0x05);
    EXPECT_STREQ(r.font, "IBM VGA");
    ASSERT_EQ(r.ncomments, 2);
    EXPECT_STREQ(r.comments[0], "first line");
    EXPECT_EQ(std::string(r.comments[1]), std::string(64, '*'));
    EXPECT_TRUE(sauce::ice(r));
    EXPECT_EQ(sauce::letter_width(r), 9);  // 0x04: 9-pixel letters
    EXPECT_EQ(sauce::width(r), 160);
}

// One record read into again and again (as the programs keep one): each
// read leaves it exactly as a fresh one would, nothing of the file before.
TEST(Sauce, ARecordReadIntoAgainKeepsNothingOfTheLast) {
    const std::string full = art + "\x1a" + comments({"one", "two", "three"}) + record("Full", 3, 9, 1, 1, 160, 0x05);
    const std::string fewer = art + "\x1a" + comments({"uno"}) + record("Few", 1);
    const std::string none = art;
    for (const std::string* second : {&fewer, &none}) {
        static sauce::Record r, fresh;
        sauce::parse(reinterpret_cast<const uint8_t*>(full.data()), full.size(), full.size(), r);
        ASSERT_EQ(r.ncomments, 3);
        sauce::parse(reinterpret_cast<const uint8_t*>(second->data()), second->size(), second->size(), r);
        fresh = sauce::Record{};
        sauce::parse(reinterpret_cast<const uint8_t*>(second->data()), second->size(), second->size(), fresh);
        EXPECT_EQ(std::memcmp(&r, &fresh, sizeof r), 0) << (second == &none ? "no record" : "one comment");
    }
}

// Only the end of a big file is read: offsets are the file's, not the tail's.
TEST(Sauce, TailOfALargerFile) {
    std::string tail = "end of art\x1a" + record("Big");
    static sauce::Record r;
    const uint64_t size = uint64_t(1) << 32;
    ASSERT_TRUE(sauce::parse(reinterpret_cast<const uint8_t*>(tail.data()), tail.size(), size, r));
    EXPECT_EQ(r.art_len, size - 129);
    // A tail longer than the file claims to be: only its last bytes count.
    std::string more = std::string(50, 'x') + tail;
    ASSERT_TRUE(sauce::parse(reinterpret_cast<const uint8_t*>(more.data()), more.size(), tail.size(), r));
    EXPECT_EQ(r.art_len, 10u);
    EXPECT_FALSE(sauce::parse(reinterpret_cast<const uint8_t*>(more.data()), more.size(), 100, r));
    EXPECT_EQ(r.art_len, 100u);
}

TEST(Sauce, WidthAndFlags) {
    struct { uint8_t data_type, file_type; uint16_t tinfo1; uint8_t flags; int width; bool ice; int letters; } t[] = {
        {1, 0, 80, 0x00, 80, false, 8},   // ASCII
        {1, 1, 160, 0x01, 160, true, 8},  // ANSi, iCE
        {1, 2, 132, 0x04, 132, false, 9}, // ANSiMation, 9-pixel letters
        {1, 3, 640, 0x02, 0, false, 8},   // RIPScript: pixels, not columns
        {5, 80, 0, 0x00, 160, false, 8},  // BinaryText: the width is in the file type
        {2, 0, 640, 0x00, 0, false, 8},   // bitmap
        {1, 1, 0, 0x06, 0, false, 8},     // no width given; letter spacing 3 is invalid
    };
    for (auto& c : t) {
        auto r = parse(record("W", 0, 0, c.data_type, c.file_type, c.tinfo1, c.flags));
        EXPECT_EQ(sauce::width(r), c.width) << int(c.data_type) << "/" << int(c.file_type);
        EXPECT_EQ(sauce::ice(r), c.ice) << int(c.flags);
        EXPECT_EQ(sauce::letter_width(r), c.letters) << int(c.flags);
    }
    EXPECT_EQ(sauce::width(parse(art)), 0);
    EXPECT_FALSE(sauce::ice(parse(art)));
}

// Real files: every one whose last 128 bytes are a record, read as the
// viewer reads them, from a tail no longer than tail_max.
TEST(Sauce, CorpusFiles) {
    REQUIRE_CORPUS();
    const fs::path dir = th::corpus_dir();
    struct { const char* name; const char* title; int ncomments; bool ice; } known[] = {
        {"PO-HELP.ANS", "po-help.ans", 1, false},
        {"US-CIA.LGO", "i used icecolor prst.", 0, true},
        {"MSGLIST.ANS", "", 0, true},
        {"UG12LOGO.ANS", "Logo c0lly", 0, false},   // a LF after the record
        {"US-LINUX.ANS", "", 0, true},              // FileSize larger than the file
    };
    int seen = 0;
    for (auto& e : fs::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::string file((std::istreambuf_iterator<char>(in)), {});
        size_t n = std::min(file.size(), size_t(sauce::tail_max));
        static sauce::Record r;
        bool found = sauce::parse(reinterpret_cast<const uint8_t*>(file.data()) + file.size() - n, n,
                                  file.size(), r);
        EXPECT_LE(r.art_len, file.size());
        bool at_end = file.size() >= 128 && file.compare(file.size() - 128, 7, "SAUCE00") == 0;
        if (at_end) {
            EXPECT_TRUE(found) << e.path();
            EXPECT_EQ(sauce::width(r), 80) << e.path();
            // The art ends where the SUB, the comments or the record begin.
            std::string rest = file.substr(r.art_len, 7);
            EXPECT_TRUE(rest[0] == '\x1a' || rest.rfind("COMNT", 0) == 0 || rest == "SAUCE00")
                << e.path();
        }
        for (auto& k : known)
            if (e.path().filename() == k.name) {
                ++seen;
                EXPECT_TRUE(found) << k.name;
                EXPECT_EQ(r.art_len, file.rfind("\x1a" + std::string(k.ncomments ? "COMNT" : "SAUCE00")))
                    << k.name;
                EXPECT_STREQ(r.title, k.title) << k.name;
                EXPECT_EQ(r.ncomments, k.ncomments) << k.name;
                EXPECT_EQ(sauce::ice(r), k.ice) << k.name;
            }
    }
    EXPECT_EQ(seen, int(std::size(known)));
}
