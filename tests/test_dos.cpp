/*
 * Checks DOS-style file access on a Unix file system: 8.3 name rules, wildcard search, and
 * text-mode reading by byte or by block. The search and reading tests build their files in a
 * temporary directory of their own, then compare what the dos functions return with results worked
 * out by hand, taken from std::filesystem, or read by a second route. Searches run findfirst, then
 * findnext on the same block until one returns nonzero. Reads run fopen, then fgetc to EOF or
 * fread to 0, then fclose, which gives the handle back.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "harness.h"
#include "dos_pack.h"
#include "packs.h"
#include "tempdir.h"

namespace fs = std::filesystem;

namespace {

// Keeps the order and any duplicates, since callers check both. The limit of 12 is eight
// characters, a dot and three more.
std::vector<std::string> find_all(const std::string& pattern) {
    std::vector<std::string> names;
    dos::ffblk ff;
    for (int r = dos::findfirst(pattern.c_str(), &ff, 0); r == 0; r = dos::findnext(&ff)) {
        EXPECT_LE(strlen(ff.ff_name), 12u);
        names.push_back(ff.ff_name);
    }
    return names;
}

}  // namespace

TEST(Dos, Match83) {
    // Case is ignored, and a ? may also stand for no character at the end of a part: A?.KYX takes
    // A.KYX and AB.KYX but not ABC.KYX. *.* takes a name with no extension, while * alone takes
    // only such names.
    struct { const char* pat; const char* name; bool want; } t[] = {
        {"*.KYX", "A.KYX", true},       {"*.KYX", "abcdefgh.kyx", true}, {"*.KYX", "A.KY", false},
        {"*.KYX", "AKYX", false},       {"*.KYX", "A.KYXX", false},       {"*.*", "NOEXT", true},
        {"A?.KYX", "A.KYX", true},      {"A?.KYX", "AB.KYX", true},      {"A?.KYX", "ABC.KYX", false},
        {"*", "NOEXT", true},           {"*", "X.KYX", false},            {"*.K*", "Z.KQQ", true},
    };
    for (auto& c : t) EXPECT_EQ(dos::match83(c.pat, c.name), c.want) << c.pat << " " << c.name;
}

TEST(Dos, Valid83) {
    for (const char* ok : {"A.KYX", "ABCDEFGH.KYX", "a.k", "X", "\xb0\xb1.KYX", "A-B_C~1.KYX"})
        EXPECT_TRUE(dos::valid83(ok)) << ok;
    // Each name breaks one rule: a part too long, an empty base, a second dot, a space, a control
    // byte, a plus sign, nothing at all, a dot with no extension, or a wildcard.
    for (const char* bad : {"ABCDEFGHI.KYX", "A.KYXX", ".KYX", "A.B.C", "A B.KYX", "A\x1b.KYX",
                            "A\x07.KYX", "A+B.KYX", "", "A.", "A*.KYX"})
        EXPECT_FALSE(dos::valid83(bad)) << bad;
}

TEST(Dos, FindsOrdinaryMatchingFilesOnly) {
    th::TempDir d;
    d.file("ONE.KYX");
    d.file("two.kyx");
    d.file("THREE.TXT");
    d.file(".HIDDEN.KYX");
    d.file("LONGERNAME.KYX");
    // Three letters, the escape byte and four letters make eight, so the length is allowed and
    // only the control byte can keep this name out.
    d.file("BAD\x1bNAME.KYX");
    d.file("A\x1b.KYX");
    // From here to the socket, the names are valid and match the pattern, so except for LINK.KYX
    // only the file's type or a link that leads nowhere can exclude them.
    fs::create_directory(d.p / "DIR.KYX");
    mkfifo((d.p / "P.KYX").c_str(), 0644);
    fs::create_symlink("nowhere", d.p / "DANGLE.KYX");
    fs::create_symlink("LOOP.KYX", d.p / "LOOP.KYX");
    fs::create_symlink("ONE.KYX", d.p / "LINK.KYX");  // a link to an ordinary file is one
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    strcpy(a.sun_path, (d.p / "S.KYX").c_str());
    // bind is what creates S.KYX in the directory; if it failed, the search would pass without
    // having met a socket.
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);

    for (std::string sep : {"/", "\\"}) {
        auto names = find_all(d.p.string() + sep + "*.KYX");
        std::set<std::string> got(names.begin(), names.end());
        EXPECT_EQ(got, (std::set<std::string>{"ONE.KYX", "two.kyx", "LINK.KYX"}));
        // The set hides repeats, so the sizes are compared to show that no name came back twice.
        EXPECT_EQ(names.size(), got.size());
    }
    close(s);
}

TEST(Dos, FindsInTheDirectorysOwnOrder) {
    th::TempDir d;
    for (auto n : {"C.KYX", "A.KYX", "B.KYX", "E.KYX", "D.KYX"}) d.file(n);
    std::vector<std::string> order;
    // directory_iterator does not sort and the directory is unchanged between the two walks, so a
    // search that sorted its names would differ wherever the directory's order is not
    // alphabetical.
    for (auto& e : fs::directory_iterator(d.p)) order.push_back(e.path().filename());
    EXPECT_EQ(find_all(d.p.string() + "\\*.KYX"), order);
}

TEST(Dos, NoMatchAndNoDirectory) {
    th::TempDir d;
    dos::ffblk ff;
    EXPECT_NE(dos::findfirst((d.p.string() + "/*.KYX").c_str(), &ff, 0), 0);
    EXPECT_NE(dos::findfirst("/nonexistent-kyx/*.KYX", &ff, 0), 0);
    // The block's last findfirst failed, so going on with it must report the end too.
    EXPECT_NE(dos::findnext(&ff), 0);
}

TEST(Dos, TextModeDropsCRAndStopsAtCtrlZ) {
    th::TempDir d;
    // The length of 11 keeps the NUL inside the string and cuts "after" to "af". The literal is
    // split because \x1a would otherwise take the following a and f as hex digits.
    d.file("T.KYX", std::string("a\r\nb\rc\0d\x1a" "after", 11));
    auto* fp = dos::fopen((d.p / "T.KYX").c_str(), "r");
    ASSERT_NE(fp, nullptr);
    std::string got;
    for (int ch; (ch = dos::fgetc(fp)) != EOF;) got += char(ch);
    EXPECT_EQ(got, std::string("a\nbc\0d", 6));
    // The end is sticky: reading again must not carry on with the bytes behind the Ctrl-Z.
    EXPECT_EQ(dos::fgetc(fp), EOF);
    EXPECT_EQ(dos::fclose(fp), 0);
}

TEST(Dos, OpenRefusesWhatIsNotAFileWithoutHanging) {
    th::TempDir d;
    mkfifo((d.p / "P.KYX").c_str(), 0644);
    fs::create_directory(d.p / "D.KYX");
    // A plain blocking open of a FIFO for reading waits for a writer, and none exists here, so a
    // wrong open would hang the test instead of failing it.
    EXPECT_EQ(dos::fopen((d.p / "P.KYX").c_str(), "r"), nullptr);
    EXPECT_EQ(dos::fopen((d.p / "D.KYX").c_str(), "r"), nullptr);
    EXPECT_EQ(dos::fopen((d.p / "GONE.KYX").c_str(), "r"), nullptr);
    EXPECT_EQ(dos::fgetc(nullptr), EOF);
}

TEST(Dos, LargeFileReadsEveryByte) {
    th::TempDir d;
    std::string body;
    // 26 does not divide a power-of-two block size (4096 leaves 14), so a block skipped or read
    // twice would shift the letters and show.
    for (int i = 0; i < 100000; ++i) body += char('a' + i % 26);
    d.file("BIG.KYX", body);
    auto* fp = dos::fopen((d.p / "BIG.KYX").c_str(), "r");
    size_t n = 0;
    bool same = true;
    for (int ch; (ch = dos::fgetc(fp)) != EOF; ++n) same = same && ch == body[n];
    EXPECT_EQ(n, body.size());
    EXPECT_TRUE(same);
    dos::fclose(fp);
}

// A pack's file through the same text mode, from a folder and from a zip,
// up to a limit of raw bytes so a SAUCE record is never shown.
TEST(Dos, PackFilesInTextModeUpToTheirLimit) {
    th::TempDir d;
    const std::string art("a\r\nb\rc\0d", 8), rec = "\x1a" "SAUCE00 the record";
    const std::string body = art + rec;
    d.file("T.ANS", body);
    d.file("U.ANS", "before\x1a" "after");
    std::string big;
    for (int i = 0; i < 50000; ++i) big += char('a' + i % 26) + std::string(i % 9 == 0 ? "\r" : "");
    d.file("BIG.ANS", big);
    th::write_archive((d.p / "p.zip").string(), {{"T.ANS", body}, {"U.ANS", "before\x1a" "after"}, {"BIG.ANS", big}});
    pack::Place folder, zip;
    std::strcpy(folder.disk, d.p.c_str());
    std::strcpy(zip.disk, (d.p / "p.zip").c_str());
    zip.in_archive = true;
    std::string big_text;
    for (char c : big)
        if (c != '\r') big_text += c;
    for (auto& p : {folder, zip}) {
        // The limit counts raw bytes, before CRs are dropped: 3 covers a, CR and LF and gives two
        // characters, and the 8 of art give 6.
        struct { const char* name; uint64_t limit; std::string want; } t[] = {
            {"T.ANS", art.size(), std::string("a\nbc\0d", 6)},  // the limit stops before the SUB
            {"T.ANS", 3, "a\n"},
            {"T.ANS", 0, ""},                                    // a file that is all record
            {"T.ANS", dos::whole, std::string("a\nbc\0d", 6)},  // no limit: Ctrl-Z ends it
            {"U.ANS", dos::whole, "before"},
            {"BIG.ANS", dos::whole, big_text},
        };
        for (auto& c : t) {
            dos::FILE* fp = dos::fopen(p, c.name, c.limit);
            ASSERT_NE(fp, nullptr) << c.name;
            std::string got;
            for (int ch; (ch = dos::fgetc(fp)) != EOF;) got += char(ch);
            EXPECT_EQ(got, c.want) << p.disk << " " << c.name << " " << c.limit;
            ASSERT_NE(dos::reader(fp), nullptr);
            // Stopping at the limit or at Ctrl-Z is a normal end, so neither the flag nor a reason
            // may be set.
            EXPECT_FALSE(dos::reader(fp)->capped);
            EXPECT_STREQ(dos::reader(fp)->why, "");
            EXPECT_EQ(dos::fclose(fp), 0);
            // fread in runs gives the same bytes.
            fp = dos::fopen(p, c.name, c.limit);
            std::string runs;
            uint8_t buf[777];
            for (int n; (n = dos::fread(fp, buf, sizeof buf)) > 0;) runs.append(reinterpret_cast<char*>(buf), size_t(n));
            EXPECT_EQ(runs, c.want) << p.disk << " " << c.name;
            dos::fclose(fp);
        }
    }
    char why[pack::why_max + 1] = "";
    EXPECT_EQ(dos::fopen(zip, "GONE.ANS", dos::whole, why), nullptr);
    EXPECT_STREQ(why, "not in the archive");
    // The same buffer is passed again, so this reason must replace the archive's.
    EXPECT_EQ(dos::fopen(folder, "GONE.ANS", dos::whole, why), nullptr);
    EXPECT_STREQ(why, "No such file or directory");
    // Every handle comes back: more files in a row than there are handles.
    for (int i = 0; i < 20; ++i) {
        dos::FILE* fp = dos::fopen(i % 2 ? zip : folder, "U.ANS");
        ASSERT_NE(fp, nullptr) << i;
        EXPECT_EQ(dos::fclose(fp), 0);
    }
    // The failed open gives a null pointer, which fclose must answer with EOF.
    EXPECT_EQ(dos::fclose(dos::fopen(folder, "GONE.ANS")), EOF);
    dos::FILE* plain = dos::fopen((d.p / "U.ANS").c_str(), "r");
    // Only handles opened through a Place have a reader; one opened by path has none.
    EXPECT_EQ(dos::reader(plain), nullptr);
    dos::fclose(plain);
}

// fread copies the spans between CRs whole: it must give what fgetc gives,
// whatever the piece size, with CRs and the Ctrl-Z on and across the
// read-ahead's block edges.
TEST(Dos, FreadInPiecesIsFgetc) {
    th::TempDir d;
    std::string body;
    // Offsets 4095 and 4096 both hold a CR, the last byte of one 4096-byte block and the first of
    // the next.
    for (int i = 0; i < 20000; ++i) body += i % 37 == 0 || i % 4095 == 0 || i % 4096 == 0 ? '\r' : char('a' + i % 26);
    body += "\r\r\x1a" "after";
    d.file("CR.KYX", body);
    std::string want;
    auto* fp = dos::fopen((d.p / "CR.KYX").c_str(), "r");
    for (int ch; (ch = dos::fgetc(fp)) != EOF;) want += char(ch);
    dos::fclose(fp);
    // fgetc is the yardstick below, so it is checked first; otherwise both readers could be wrong
    // in the same way and still agree.
    EXPECT_EQ(want.find('\r'), std::string::npos);
    EXPECT_EQ(want.find("after"), std::string::npos);
    // The sizes run from single bytes through exactly 4096 and just over it to more than the whole
    // file of 20,008 bytes.
    for (int piece : {1, 2, 7, 512, 4096, 5000, 100000}) {
        SCOPED_TRACE(piece);
        fp = dos::fopen((d.p / "CR.KYX").c_str(), "r");
        std::string got;
        std::vector<uint8_t> buf(static_cast<size_t>(piece));
        // A call may return fewer bytes than asked, so only n are kept, and only 0 ends the loop.
        for (int n; (n = dos::fread(fp, buf.data(), piece)) > 0;) got.append(buf.begin(), buf.begin() + n);
        EXPECT_EQ(dos::fread(fp, buf.data(), piece), 0);
        dos::fclose(fp);
        EXPECT_EQ(got, want);
    }
}
