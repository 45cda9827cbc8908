#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "harness.h"

namespace fs = std::filesystem;

namespace {

struct TempDirD {
    fs::path p;
    TempDirD() {
        char tmpl[] = "/tmp/kyx-dos-XXXXXX";
        p = mkdtemp(tmpl);
    }
    ~TempDirD() { fs::remove_all(p); }
    void file(const std::string& name, const std::string& body = "x") {
        std::ofstream(p / name, std::ios::binary) << body;
    }
};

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
    for (const char* bad : {"ABCDEFGHI.KYX", "A.KYXX", ".KYX", "A.B.C", "A B.KYX", "A\x1b.KYX",
                            "A\x07.KYX", "A+B.KYX", "", "A.", "A*.KYX"})
        EXPECT_FALSE(dos::valid83(bad)) << bad;
}

TEST(Dos, FindsOrdinaryMatchingFilesOnly) {
    TempDirD d;
    d.file("ONE.KYX");
    d.file("two.kyx");
    d.file("THREE.TXT");
    d.file(".HIDDEN.KYX");
    d.file("LONGERNAME.KYX");
    d.file("BAD\x1bNAME.KYX");
    d.file("A\x1b.KYX");
    fs::create_directory(d.p / "DIR.KYX");
    mkfifo((d.p / "P.KYX").c_str(), 0644);
    fs::create_symlink("nowhere", d.p / "DANGLE.KYX");
    fs::create_symlink("LOOP.KYX", d.p / "LOOP.KYX");
    fs::create_symlink("ONE.KYX", d.p / "LINK.KYX");  // a link to an ordinary file is one
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    strcpy(a.sun_path, (d.p / "S.KYX").c_str());
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);

    for (std::string sep : {"/", "\\"}) {
        auto names = find_all(d.p.string() + sep + "*.KYX");
        std::set<std::string> got(names.begin(), names.end());
        EXPECT_EQ(got, (std::set<std::string>{"ONE.KYX", "two.kyx", "LINK.KYX"}));
        EXPECT_EQ(names.size(), got.size());
    }
    close(s);
}

TEST(Dos, FindsInTheDirectorysOwnOrder) {
    TempDirD d;
    for (auto n : {"C.KYX", "A.KYX", "B.KYX", "E.KYX", "D.KYX"}) d.file(n);
    std::vector<std::string> order;
    for (auto& e : fs::directory_iterator(d.p)) order.push_back(e.path().filename());
    EXPECT_EQ(find_all(d.p.string() + "\\*.KYX"), order);
}

TEST(Dos, NoMatchAndNoDirectory) {
    TempDirD d;
    dos::ffblk ff;
    EXPECT_NE(dos::findfirst((d.p.string() + "/*.KYX").c_str(), &ff, 0), 0);
    EXPECT_NE(dos::findfirst("/nonexistent-kyx/*.KYX", &ff, 0), 0);
    EXPECT_NE(dos::findnext(&ff), 0);
}

TEST(Dos, TextModeDropsCRAndStopsAtCtrlZ) {
    TempDirD d;
    d.file("T.KYX", std::string("a\r\nb\rc\0d\x1a" "after", 11));
    auto* fp = dos::fopen((d.p / "T.KYX").c_str(), "r");
    ASSERT_NE(fp, nullptr);
    std::string got;
    for (int ch; (ch = dos::fgetc(fp)) != EOF;) got += char(ch);
    EXPECT_EQ(got, std::string("a\nbc\0d", 6));
    EXPECT_EQ(dos::fgetc(fp), EOF);
    EXPECT_EQ(dos::fclose(fp), 0);
}

TEST(Dos, OpenRefusesWhatIsNotAFileWithoutHanging) {
    TempDirD d;
    mkfifo((d.p / "P.KYX").c_str(), 0644);
    fs::create_directory(d.p / "D.KYX");
    EXPECT_EQ(dos::fopen((d.p / "P.KYX").c_str(), "r"), nullptr);
    EXPECT_EQ(dos::fopen((d.p / "D.KYX").c_str(), "r"), nullptr);
    EXPECT_EQ(dos::fopen((d.p / "GONE.KYX").c_str(), "r"), nullptr);
    EXPECT_EQ(dos::fgetc(nullptr), EOF);
}

TEST(Dos, LargeFileReadsEveryByte) {
    TempDirD d;
    std::string body;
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

// fread copies the spans between CRs whole: it must give what fgetc gives,
// whatever the piece size, with CRs and the Ctrl-Z on and across the
// read-ahead's block edges.
TEST(Dos, FreadInPiecesIsFgetc) {
    TempDirD d;
    std::string body;
    for (int i = 0; i < 20000; ++i) body += i % 37 == 0 || i % 4095 == 0 || i % 4096 == 0 ? '\r' : char('a' + i % 26);
    body += "\r\r\x1a" "after";
    d.file("CR.KYX", body);
    std::string want;
    auto* fp = dos::fopen((d.p / "CR.KYX").c_str(), "r");
    for (int ch; (ch = dos::fgetc(fp)) != EOF;) want += char(ch);
    dos::fclose(fp);
    EXPECT_EQ(want.find('\r'), std::string::npos);
    EXPECT_EQ(want.find("after"), std::string::npos);
    for (int piece : {1, 2, 7, 512, 4096, 5000, 100000}) {
        SCOPED_TRACE(piece);
        fp = dos::fopen((d.p / "CR.KYX").c_str(), "r");
        std::string got;
        std::vector<uint8_t> buf(static_cast<size_t>(piece));
        for (int n; (n = dos::fread(fp, buf.data(), piece)) > 0;) got.append(buf.begin(), buf.begin() + n);
        EXPECT_EQ(dos::fread(fp, buf.data(), piece), 0);
        dos::fclose(fp);
        EXPECT_EQ(got, want);
    }
}
