// Packs read in place: folders on disk, zip, 7z and LHA archives, hostile
// and broken ones, the old zip methods through unzip.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <ranges>
#include <set>
#include <string>
#include <vector>

#include "pack.h"
#include "packs.h"
#include "sauce.h"
#include "tempdir.h"

namespace fs = std::filesystem;

namespace {

struct Listed {
    std::string name;
    pack::Kind kind;
    bool operator==(const Listed&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Listed& l) {
    const char* k[] = {"none", "file", "folder", "archive"};
    return o << "{" << testing::PrintToString(l.name) << ", " << k[int(l.kind)] << "}";
}
constexpr pack::Kind file = pack::Kind::file, folder = pack::Kind::folder, packed = pack::Kind::archive;

pack::Place disk(const std::string& path) {
    pack::Place p;
    std::strcpy(p.disk, path.c_str());
    return p;
}
pack::Place in(const std::string& path, const std::string& inner = "") {
    pack::Place p = disk(path);
    p.in_archive = true;
    std::strcpy(p.inner, inner.c_str());
    return p;
}

// Every entry of a place, in order; the error, if one ends the listing, in why.
std::vector<Listed> list(const pack::Place& p, std::string* why = nullptr,
                         std::vector<pack::Entry>* entries = nullptr) {
    static pack::Lister l;  // large: not on the stack
    char w[pack::why_max + 1] = "";
    std::vector<Listed> out;
    if (!pack::open(l, p, w)) {
        if (why) *why = w;
        return out;
    }
    pack::Entry e;
    int r;
    while ((r = pack::next(l, e, w)) == 1) {
        out.push_back({e.name, e.kind});
        if (entries) entries->push_back(e);
    }
    if (why) *why = r < 0 ? w : "";
    pack::close(l);
    return out;
}

// A file's bytes through a reader; why holds the reason when reading failed.
std::string slurp(const pack::Place& p, const std::string& name, std::string* why = nullptr,
                  bool* capped = nullptr) {
    static pack::Reader r;
    std::string out;
    if (!pack::open(r, p, name.c_str())) {
        if (why) *why = r.why;
        return "<unopened>";
    }
    static uint8_t buf[65536];
    long n;
    while ((n = pack::read(r, buf, sizeof buf)) > 0) out.append(reinterpret_cast<char*>(buf), size_t(n));
    if (why) *why = n < 0 ? r.why : "";
    if (capped) *capped = r.capped;
    pack::close(r);
    return out;
}

int open_fds() {
    int n = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

bool have_unzip() { return std::system("command -v unzip >/dev/null 2>&1") == 0; }

}  // namespace

TEST(Pack, KindOfWhatTheCommandLineNames) {
    th::TempDir d;
    d.file("ART.ANS");
    th::write_archive(d.path("pack.ZIP"), {{"A.ANS", "a"}});
    d.file("fake.zip", "not an archive at all, just text");
    fs::create_directory(d.p / "dir");
    mkfifo(d.path("fifo.ans").c_str(), 0644);
    fs::create_symlink("loop", d.p / "loop");
    struct { std::string path; pack::Kind kind; const char* why; } t[] = {
        {d.path("ART.ANS"), file, ""},
        {d.path("pack.ZIP"), packed, ""},
        {d.path("dir"), folder, ""},
        {d.path("missing.ans"), pack::Kind::none, "No such file or directory"},
        {d.path("fake.zip"), pack::Kind::none, "Unrecognized archive format"},
        {d.path("fifo.ans"), pack::Kind::none, "not a file or a folder"},
        {d.path("loop"), pack::Kind::none, "Too many levels of symbolic links"},
    };
    for (auto& c : t) {
        char why[pack::why_max + 1] = "";
        EXPECT_EQ(pack::kind_of(c.path.c_str(), why), c.kind) << c.path;
        EXPECT_NE(std::string(why).find(c.why), std::string::npos) << c.path << ": " << why;
    }
    char why[pack::why_max + 1];
    std::string deep = d.path(std::string(300, 'x') + "/" + std::string(300, 'y'));
    EXPECT_EQ(pack::kind_of(deep.c_str(), why), pack::Kind::none);
    EXPECT_LE(std::strlen(why), size_t(pack::why_max));
}

TEST(Pack, FolderListsEveryNameOnceWithItsKind) {
    th::TempDir d;
    const std::string long_name = std::string(200, 'L') + ".ANS";
    const std::string cp437 = "\x8e\x99\xb0\xdb.ANS";
    for (auto n : {"FILE_ID.DIZ", "art.ans", "ART.ANS", "Art.Ans", "noext", ".hidden.ans", "P.ZIP",
                   "x.tar.gz", "pic.png"})
        d.file(n);
    d.file(long_name);
    d.file(cp437);
    fs::create_directory(d.p / "sub");
    fs::create_directory(d.p / ".git");
    mkfifo(d.path("fifo.ans").c_str(), 0644);
    fs::create_symlink("sub", d.p / "to-sub");
    fs::create_symlink("art.ans", d.p / "to-art.ans");
    fs::create_symlink("P.ZIP", d.p / "to.zip");
    fs::create_symlink("nowhere", d.p / "dangling.ans");
    fs::create_symlink("self.ans", d.p / "self.ans");
    fs::create_symlink("b.ans", d.p / "a.ans");
    fs::create_symlink("a.ans", d.p / "b.ans");
    fs::create_symlink(".", d.p / "here");

    auto got = list(disk(d.p.string()));
    std::map<std::string, pack::Kind> kinds;
    for (auto& l : got) EXPECT_TRUE(kinds.emplace(l.name, l.kind).second) << "twice: " << l.name;
    std::map<std::string, pack::Kind> want = {
        {"FILE_ID.DIZ", file}, {"art.ans", file},      {"ART.ANS", file},  {"Art.Ans", file},
        {"noext", file},       {"P.ZIP", packed},     {"x.tar.gz", packed}, {"pic.png", file},
        {long_name, file},     {cp437, file},          {"sub", folder},    {"to-sub", folder},
        {"to-art.ans", file},  {"to.zip", packed},    {"here", folder},
    };
    EXPECT_EQ(kinds, want);

    // Listed in the folder's own order, as getdents gives it.
    std::vector<std::string> order;
    for (auto& e : fs::directory_iterator(d.p))
        if (want.count(e.path().filename())) order.push_back(e.path().filename());
    std::vector<std::string> listed;
    for (auto& l : got) listed.push_back(l.name);
    EXPECT_EQ(listed, order);
}

// A link to its own folder can be entered again and again, each time a
// longer path, until the kernel refuses so many links and then the path is
// too long: never a loop without end.
TEST(Pack, FolderLinkLoopEndsAtTheLongestPath) {
    th::TempDir d;
    fs::create_symlink(".", d.p / "again");
    d.file("A.ANS", "a");
    pack::Place p = disk(d.p.string());
    pack::Entry e{};
    std::strcpy(e.name, "again");
    e.kind = folder;
    char why[pack::why_max + 1];
    int depth = 0;
    while (pack::enter(p, e, why)) {
        ASSERT_LT(++depth, pack::path_max);
        std::string w;
        size_t n = list(p, &w).size();
        if (depth < 10) {
            EXPECT_EQ(n, 2u) << p.disk;
        }
        if (depth > 50) {
            EXPECT_EQ(w, "cannot read the folder: Too many levels of symbolic links");
        }
    }
    EXPECT_STREQ(why, "the path is too long");
    EXPECT_GT(depth, 100);
}

TEST(Pack, UnreadableFolderGivesAReason) {
    th::TempDir d;
    fs::permissions(d.p, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::create_directory(d.p / "shut");
    fs::permissions(d.p / "shut", fs::perms::none);
    auto refused = [&] {
        std::string why;
        return list(disk(d.path("shut")), &why).empty() && why == "cannot read the folder: Permission denied";
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(refused());
    } else {  // root reads every folder: look as nobody, in a child
        pid_t pid = fork();
        if (pid == 0) _exit(setgid(65534) != 0 || setuid(65534) != 0 ? 2 : refused() ? 0 : 1);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    fs::permissions(d.p / "shut", fs::perms::owner_all);
}

TEST(Pack, ArchiveFoldersAreImpliedOnceInStoredOrder) {
    th::TempDir d;
    for (std::string fmt : {"zip", "7zip"}) {
        std::string z = d.path("nested." + fmt);
        th::write_archive(z, {{"FILE_ID.DIZ", "diz"},
                              {"art/one.ans", "one"},
                              {"art/sub/two.ans", "two"},
                              {"art/three.ans", "three"},
                              {"empty/", "", true},
                              {"art/sub/", "", true},
                              {"./dot//x.ans", "x"},
                              {"pics/inner.zip", "zip in zip"},
                              {"__MACOSX/art/._one.ans", "resource fork"},
                              {"art/._three.ans", "resource fork"}},
                          fmt);
        // 7z stores its empty entries last.
        auto top = fmt == "zip" ? std::vector<Listed>{{"FILE_ID.DIZ", file}, {"art", folder}, {"empty", folder},
                                                      {"dot", folder}, {"pics", folder}}
                                : std::vector<Listed>{{"FILE_ID.DIZ", file}, {"art", folder}, {"dot", folder},
                                                      {"pics", folder}, {"empty", folder}};
        EXPECT_EQ(list(in(z)), top) << fmt;
        EXPECT_EQ(list(in(z, "art/")),
                  (std::vector<Listed>{{"one.ans", file}, {"sub", folder}, {"three.ans", file}}))
            << fmt;
        EXPECT_EQ(list(in(z, "art/sub/")), (std::vector<Listed>{{"two.ans", file}})) << fmt;
        EXPECT_EQ(list(in(z, "empty/")), (std::vector<Listed>{})) << fmt;
        EXPECT_EQ(list(in(z, "pics/")), (std::vector<Listed>{{"inner.zip", packed}})) << fmt;
        EXPECT_EQ(slurp(in(z, "art/sub/"), "two.ans"), "two") << fmt;
        EXPECT_EQ(slurp(in(z), "FILE_ID.DIZ"), "diz") << fmt;
        EXPECT_EQ(slurp(in(z, "dot/"), "x.ans"), "x") << fmt;
        std::string why;
        EXPECT_EQ(slurp(in(z), "one.ans", &why), "<unopened>") << fmt;
        EXPECT_EQ(why, "not in the archive") << fmt;
        EXPECT_EQ(slurp(in(z), "art", &why), "<unopened>") << fmt;  // a folder is not read
    }
}

// The old DOS archivers' formats, made by hand: LHA and RAR, a
// backslash between folder and name as DOS wrote it.
TEST(Pack, LhaAndRarArchives) {
    th::TempDir d;
    const std::vector<th::Member> ms = {{"ONE.ANS", "\x1b[1mone\r\n"}, {"TWO.ASC", "two"}, {"ART\\THREE.ANS", "three"}};
    th::put(d.path("old.lzh"), th::lha(ms));
    th::put(d.path("old.rar"), th::rar(ms));
    for (auto name : {"old.lzh", "old.rar"}) {
        char why[pack::why_max + 1];
        EXPECT_EQ(pack::kind_of(d.path(name).c_str(), why), packed) << name;
        EXPECT_EQ(list(in(d.path(name))), (std::vector<Listed>{{"ONE.ANS", file}, {"TWO.ASC", file}, {"ART", folder}}))
            << name;
        EXPECT_EQ(slurp(in(d.path(name)), "ONE.ANS"), "\x1b[1mone\r\n") << name;
        EXPECT_EQ(slurp(in(d.path(name), "ART/"), "THREE.ANS"), "three") << name;
    }
}

TEST(Pack, CompressedTar) {
    th::TempDir d;
    for (auto [name, filter] : {std::pair{"pack.tar.gz", "gzip"}, {"pack.tgz", "gzip"}, {"pack.tar.bz2", "bzip2"},
                                {"pack.tar.xz", "xz"}}) {
        th::write_archive(d.path(name), {{"dir/A.ANS", "tar art"}, {"B.NFO", "nfo"}}, "pax", "", nullptr, filter);
        char why[pack::why_max + 1];
        EXPECT_EQ(pack::kind_of(d.path(name).c_str(), why), packed) << name;
        EXPECT_EQ(list(in(d.path(name))), (std::vector<Listed>{{"dir", folder}, {"B.NFO", file}})) << name;
        EXPECT_EQ(slurp(in(d.path(name), "dir/"), "A.ANS"), "tar art") << name;
    }
}

// Names in an archive are names: never a path on disk, shown as stored.
TEST(Pack, HostileMemberNamesAreOnlyNames) {
    th::TempDir d(true);  // the current folder: nothing may appear in it or above
    fs::create_directory("in");
    std::string z = d.path("in/evil.zip");
    const std::string esc = "esc\x1b[2Jname.ans", cp437 = "\x8eK\x99.ANS";
    th::write_archive(z, {{"../evil.ans", "up"},
                          {"/abs/root.ans", "abs"},
                          {"back\\slash.ans", "bs"},
                          {esc, "esc"},
                          {cp437, "cp"},
                          {"..", "dots"}});
    auto before = std::distance(fs::recursive_directory_iterator(d.p), {});
    // A zip's backslash is a folder's end to libarchive, as to DOS.
    EXPECT_EQ(list(in(z)), (std::vector<Listed>{{"..", folder}, {"abs", folder}, {"back", folder},
                                                {esc, file}, {cp437, file}, {"..", file}}));
    EXPECT_EQ(list(in(z, "../")), (std::vector<Listed>{{"evil.ans", file}}));
    EXPECT_EQ(slurp(in(z, "../"), "evil.ans"), "up");
    EXPECT_EQ(slurp(in(z, "abs/"), "root.ans"), "abs");
    EXPECT_EQ(slurp(in(z, "back/"), "slash.ans"), "bs");
    EXPECT_EQ(slurp(in(z), esc), "esc");
    EXPECT_EQ(slurp(in(z), cp437), "cp");
    char why[pack::why_max + 1];
    uint8_t tail[16];
    size_t n;
    uint64_t size;
    ASSERT_TRUE(pack::tail(in(z, "../"), "evil.ans", tail, sizeof tail, n, size, why));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(tail), n), "up");
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(d.p), {}), before);
    EXPECT_FALSE(fs::exists(d.p / "evil.ans"));
    EXPECT_FALSE(fs::exists("/abs/root.ans"));

    // Entering ".." inside the archive stays inside it.
    pack::Place p = in(z);
    pack::Entry e{};
    std::strcpy(e.name, "..");
    e.kind = folder;
    ASSERT_TRUE(pack::enter(p, e, why));
    EXPECT_STREQ(p.inner, "../");
    EXPECT_STREQ(p.disk, z.c_str());
}

// 7z keeps names in Unicode: what code page 437 has is shown as its glyph.
// 7z keeps names in Unicode, and zips flag theirs as UTF-8: what code page
// 437 has is shown as its glyph, the rest as '?'.
TEST(Pack, UnicodeNamesAsCodePage437) {
    th::TempDir d;
    for (std::string fmt : {"7zip", "zip"}) {
        std::string z = d.path("u." + fmt);
        // The writer takes names in the locale's code; the reader runs in C, as the viewer does.
        ASSERT_TRUE(setlocale(LC_CTYPE, "C.UTF-8"));
        th::write_archive(z, {{"caf\xc3\xa9 \xe2\x96\x91.ans", "u"}, {"snow\xe2\x98\x83.ans", "s"}}, fmt);
        setlocale(LC_CTYPE, "C");
        std::string why;
        auto got = list(in(z), &why);
        ASSERT_EQ(got.size(), 2u) << fmt << ": " << why;
        EXPECT_EQ(got[0].name, "caf\x82 \xb0.ans") << fmt;
        EXPECT_EQ(got[1].name, "snow?.ans") << fmt;
        EXPECT_EQ(slurp(in(z), got[0].name), "u") << fmt;
    }
}

TEST(Pack, BrokenArchivesGiveAReasonAndNeverHang) {
    th::TempDir d;
    std::string art(20000, 'A');
    for (size_t i = 0; i < art.size(); i += 7) art[i] = char('a' + i % 26);
    auto bytes = [&](const std::string& name) {
        std::ifstream f(d.path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), {});
    };
    th::write_archive(d.path("good.zip"), {{"ONE.ANS", art}, {"TWO.ANS", art + "two"}});
    th::write_archive(d.path("stored.zip"), {{"ONE.ANS", art}}, "zip", "zip:compression=store");
    std::string good = bytes("good.zip"), stored = bytes("stored.zip");
    std::string corrupt = good;
    for (size_t i = 100; i < 200; ++i) corrupt[i] = char(corrupt[i] ^ 0x5A);  // inside ONE.ANS's data
    stored[1000] = char(stored[1000] ^ 1);
    std::string lzh = th::lha({{"A.ANS", "aaaa"}});
    lzh[25] = char(lzh[25] ^ 1);  // the name, under the header's checksum
    struct { const char* name; std::string bytes; const char* reason; } t[] = {
        {"corrupt.zip", corrupt, "cannot read it: ZIP decompression failed"},
        {"crc.zip", stored, "cannot read it: ZIP bad CRC"},
        {"truncated.zip", good.substr(0, good.size() / 2), "damaged archive: ZIP decompression failed"},
        {"header.zip", good.substr(0, 20), "damaged archive: Truncated ZIP file header"},
        {"garbage.7z", std::string("7z\xbc\xaf\x27\x1c") + std::string(100, '\xff'), "damaged archive: Malformed 7-Zip archive"},
        {"badsum.lzh", lzh, "damaged archive: LHa header sum error"},
        {"empty.zip", "", ""},  // an empty archive, as libarchive sees it
    };
    const int fds = open_fds();
    for (auto& c : t) {
        th::put(d.path(c.name), c.bytes);
        std::string why;
        auto got = list(in(d.path(c.name)), &why);
        std::string reasons = why;
        for (auto& l : got) {
            std::string w;
            slurp(in(d.path(c.name)), l.name, &w);
            if (!w.empty()) reasons += (reasons.empty() ? "" : " | ") + w;
        }
        EXPECT_NE(reasons.find(c.reason), std::string::npos) << c.name << ": " << reasons;
        if (!*c.reason) {
            EXPECT_EQ(reasons, "") << c.name;
        }
        for (char ch : reasons) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << c.name << ": " << reasons;
    }
    // A FIFO in an archive's place is refused before anything waits on it.
    mkfifo(d.path("fifo.zip").c_str(), 0644);
    std::string why;
    EXPECT_TRUE(list(in(d.path("fifo.zip")), &why).empty());
    EXPECT_EQ(why, "not an ordinary file");
    EXPECT_EQ(slurp(in(d.path("fifo.zip")), "A.ANS", &why), "<unopened>");
    EXPECT_EQ(why, "not an ordinary file");
    EXPECT_EQ(open_fds(), fds);
}

// Cut short in place while being read: the reading ends, with a reason
// where the archive can tell, and never runs past what is there.
TEST(Pack, FileThatShrinksWhileRead) {
    th::TempDir d;
    std::string art(300000, 'x');
    d.file("BIG.ANS", art);
    th::write_archive(d.path("big.zip"), {{"BIG.ANS", art}}, "zip", "zip:compression=store");
    for (auto p : {disk(d.p.string()), in(d.path("big.zip"))}) {
        static pack::Reader r;
        ASSERT_TRUE(pack::open(r, p, "BIG.ANS")) << r.why;
        static uint8_t buf[4096];
        ASSERT_EQ(pack::read(r, buf, sizeof buf), 4096);
        fs::resize_file(p.in_archive ? d.path("big.zip") : d.path("BIG.ANS"), 1000);
        uint64_t got = 4096;
        long n;
        while ((n = pack::read(r, buf, sizeof buf)) > 0) got += uint64_t(n);
        EXPECT_LT(got, art.size()) << p.disk;
        if (p.in_archive) {
            EXPECT_EQ(n, -1);
            EXPECT_STRNE(r.why, "");
        }
        pack::close(r);
    }
}

TEST(Pack, EncryptedMemberIsListedButNotRead) {
    th::TempDir d;
    std::string z = d.path("locked.zip");
    th::write_archive(z, {{"SECRET.ANS", "secret"}}, "zip", "zip:encryption=traditional", "password");
    std::vector<pack::Entry> es;
    EXPECT_EQ(list(in(z), nullptr, &es), (std::vector<Listed>{{"SECRET.ANS", file}}));
    ASSERT_EQ(es.size(), 1u);
    EXPECT_TRUE(es[0].encrypted);
    std::string why;
    EXPECT_EQ(slurp(in(z), "SECRET.ANS", &why), "<unopened>");
    EXPECT_EQ(why, "encrypted: needs a password");
}

// A few hundred KB that inflate past the cap: reading stops there and says so.
TEST(Pack, EndlessMemberStopsAtTheCap) {
    th::TempDir d;
    std::string z = d.path("bomb.zip");
    std::string small = "small art\r\n";
    th::write_archive(z, {{"BOMB.ANS", std::string(size_t(pack::read_cap) + 4096, '\0')}, {"SMALL.ANS", small}});
    EXPECT_LT(fs::file_size(z), 200'000u);
    bool capped = false;
    std::string why;
    EXPECT_EQ(slurp(in(z), "BOMB.ANS", &why, &capped).size(), size_t(pack::read_cap));
    EXPECT_TRUE(capped);
    EXPECT_EQ(why, "");
    EXPECT_EQ(slurp(in(z), "SMALL.ANS", &why, &capped), small);
    EXPECT_FALSE(capped);

    std::vector<uint8_t> buf(sauce::tail_max);
    size_t n;
    uint64_t size;
    char w[pack::why_max + 1];
    ASSERT_TRUE(pack::tail(in(z), "BOMB.ANS", buf.data(), buf.size(), n, size, w));
    EXPECT_EQ(size, pack::read_cap);
    EXPECT_EQ(n, buf.size());
}

TEST(Pack, TailHoldsTheSauceRecord) {
    th::TempDir d;
    std::string rec = "SAUCE00" + std::string("Tail Title") + std::string(25, ' ') + std::string(86, '\0');
    std::string file = "\x1b[0m" + std::string(30000, 'x') + "\x1a" + rec;
    d.file("T.ANS", file);
    th::write_archive(d.path("t.zip"), {{"T.ANS", file}, {"S.ANS", "tiny"}});
    std::vector<uint8_t> buf(sauce::tail_max);
    static sauce::Record r;
    for (auto p : {disk(d.p.string()), in(d.path("t.zip"))}) {
        size_t n;
        uint64_t size;
        char why[pack::why_max + 1];
        ASSERT_TRUE(pack::tail(p, "T.ANS", buf.data(), buf.size(), n, size, why)) << why;
        EXPECT_EQ(size, file.size());
        EXPECT_EQ(n, buf.size());
        ASSERT_TRUE(sauce::parse(buf.data(), n, size, r));
        EXPECT_STREQ(r.title, "Tail Title");
        EXPECT_EQ(r.art_len, file.size() - 129);
    }
    size_t n;
    uint64_t size;
    char why[pack::why_max + 1];
    ASSERT_TRUE(pack::tail(in(d.path("t.zip")), "S.ANS", buf.data(), buf.size(), n, size, why));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()), n), "tiny");
    EXPECT_FALSE(pack::tail(disk(d.p.string()), "GONE.ANS", buf.data(), buf.size(), n, size, why));
    EXPECT_STREQ(why, "No such file or directory");
}

TEST(Pack, EnterAndUp) {
    struct { const char* disk; const char* inner; bool in_archive; const char* name; pack::Kind kind;
             const char* disk_after; const char* inner_after; bool archive_after; } t[] = {
        {"/art", "", false, "pack.zip", packed, "/art/pack.zip", "", true},
        {"/art/", "", false, "sub", folder, "/art/sub", "", false},
        {"/art/pack.zip", "", true, "dir", folder, "/art/pack.zip", "dir/", true},
        {"/art/pack.zip", "dir/", true, "sub", folder, "/art/pack.zip", "dir/sub/", true},
        {".", "", false, "x", folder, "./x", "", false},
    };
    for (auto& c : t) {
        pack::Place p = disk(c.disk);
        std::strcpy(p.inner, c.inner);
        p.in_archive = c.in_archive;
        pack::Entry e{};
        std::strcpy(e.name, c.name);
        e.kind = c.kind;
        char why[pack::why_max + 1];
        ASSERT_TRUE(pack::enter(p, e, why)) << c.name << ": " << why;
        EXPECT_STREQ(p.disk, c.disk_after);
        EXPECT_STREQ(p.inner, c.inner_after);
        EXPECT_EQ(p.in_archive, c.archive_after);
        ASSERT_TRUE(pack::up(p));
        EXPECT_EQ(p.in_archive, c.in_archive) << c.name;
        EXPECT_STREQ(p.inner, c.inner) << c.name;
        std::string was = c.disk;
        if (was.size() > 1 && was.back() == '/') was.pop_back();
        EXPECT_EQ(p.disk, was) << c.name;
    }
    struct { const char* from; const char* to; } ups[] = {
        {"/a/b", "/a"}, {"/a", "/"}, {"a", "."}, {".", ".."}, {"..", "../.."}, {"a/..", "a/../.."},
    };
    for (auto& u : ups) {
        pack::Place p = disk(u.from);
        EXPECT_TRUE(pack::up(p)) << u.from;
        EXPECT_STREQ(p.disk, u.to) << u.from;
    }
    pack::Place root = disk("/");
    EXPECT_FALSE(pack::up(root));

    char why[pack::why_max + 1];
    pack::Entry e{};
    std::strcpy(e.name, "inner.zip");
    e.kind = packed;
    // An archive inside: its path and key join the chain, and up leaves it
    // for the folder it is listed in; past four inside one another, refused.
    pack::Place p = in("/x.zip", "pics/");
    e.key = 7;
    for (int depth = 1; depth <= pack::nest_max; ++depth) {
        ASSERT_TRUE(pack::enter(p, e, why)) << why;
        EXPECT_EQ(p.depth, depth);
        EXPECT_STREQ(p.inner, "");
        EXPECT_STREQ(pack::nested(p, depth - 1), depth == 1 ? "pics/inner.zip" : "inner.zip");
        EXPECT_EQ(p.keys[depth - 1], 7u);
    }
    EXPECT_FALSE(pack::enter(p, e, why));
    EXPECT_STREQ(why, "archives inside archives more than 4 deep: unpack it to open it");
    for (int depth = pack::nest_max - 1; depth >= 0; --depth) {
        ASSERT_TRUE(pack::up(p));
        EXPECT_EQ(p.depth, depth);
        EXPECT_STREQ(p.inner, depth == 0 ? "pics/" : "");
        EXPECT_TRUE(p.in_archive);
    }
    EXPECT_STREQ(p.disk, "/x.zip");
    e.kind = file;
    EXPECT_FALSE(pack::enter(p, e, why));
    std::strcpy(e.name, "..");
    e.kind = folder;
    pack::Place q = disk("/art");
    EXPECT_FALSE(pack::enter(q, e, why));
    EXPECT_STREQ(q.disk, "/art");
}

// The place of the nth archive of that name listed in p, entered as the
// viewer enters it (with its key).
pack::Place into(pack::Place p, const std::string& name, int nth = 0) {
    std::vector<pack::Entry> es;
    std::string why;
    list(p, &why, &es);
    for (auto& e : es) {
        if (e.name != name || e.kind != packed || nth-- > 0) continue;
        char w[pack::why_max + 1];
        EXPECT_TRUE(pack::enter(p, e, w)) << w;
        return p;
    }
    ADD_FAILURE() << name << " is not listed: " << why;
    return p;
}
pack::Place at(pack::Place p, const std::string& inner) {
    std::strcpy(p.inner, inner.c_str());
    return p;
}

// Archives inside archives of every kind are listed and read in place, and
// their members' SAUCE found, as an archive on disk is.
TEST(Pack, ArchivesInsideArchivesListAndRead) {
    th::TempDir d;
    const std::string rec = "SAUCE00" + std::string("Inner Title") + std::string(24, ' ') + std::string(86, '\0');
    const std::string art = "\x1b[1;31mInner art\r\n\x1a" + rec;
    const std::string tgz = th::archive_bytes({{"T/IN.ANS", "from a tar.gz"}}, "pax", "", "gzip");
    const std::string zip = th::archive_bytes({{"GFX/", "", true}, {"GFX/ART.ANS", art}, {"X.TGZ", tgz}});
    const std::string gz = th::archive_bytes({{"ART.ANS", "gzipped art"}}, "raw", "", "gzip");
    const std::string z = d.path("outer.zip"), z7 = d.path("outer.7z");
    th::write_archive(z, {{"IN/INNER.ZIP", zip}, {"TOP.ANS", "top"}, {"ART.ANS.gz", gz}});
    th::write_archive(z7, {{"PACK.TAR.GZ", tgz}, {"ZIP.ZIP", zip}}, "7zip");

    EXPECT_EQ(list(in(z, "IN/")), (std::vector<Listed>{{"INNER.ZIP", packed}}));
    const pack::Place inner = into(in(z, "IN/"), "INNER.ZIP");
    EXPECT_EQ(list(inner), (std::vector<Listed>{{"GFX", folder}, {"X.TGZ", packed}}));
    std::string why;
    EXPECT_EQ(slurp(at(inner, "GFX/"), "ART.ANS", &why), art) << why;
    std::vector<uint8_t> buf(sauce::tail_max);
    size_t n;
    uint64_t size;
    char w[pack::why_max + 1];
    ASSERT_TRUE(pack::tail(at(inner, "GFX/"), "ART.ANS", buf.data(), buf.size(), n, size, w)) << w;
    static sauce::Record r;
    ASSERT_TRUE(sauce::parse(buf.data(), n, size, r));
    EXPECT_STREQ(r.title, "Inner Title");

    const pack::Place tar = into(inner, "X.TGZ");  // three archives, one in another
    EXPECT_EQ(list(tar), (std::vector<Listed>{{"T", folder}}));
    EXPECT_EQ(slurp(at(tar, "T/"), "IN.ANS", &why), "from a tar.gz") << why;
    pack::Place back = tar;
    ASSERT_TRUE(pack::up(back));
    EXPECT_EQ(list(back), list(inner));
    ASSERT_TRUE(pack::up(back));
    EXPECT_EQ(back.depth, 0);
    EXPECT_STREQ(back.inner, "IN/");

    EXPECT_EQ(slurp(at(into(in(z7), "PACK.TAR.GZ"), "T/"), "IN.ANS", &why), "from a tar.gz") << why;
    EXPECT_EQ(slurp(at(into(in(z7), "ZIP.ZIP"), "GFX/"), "ART.ANS", &why), art) << why;
    // A single compressed file inside is a pack of its one file, named as on disk.
    const pack::Place gzp = into(in(z), "ART.ANS.gz");
    EXPECT_EQ(list(gzp), (std::vector<Listed>{{"ART.ANS", file}}));
    EXPECT_EQ(slurp(gzp, "ART.ANS", &why), "gzipped art") << why;

    // What is not there, or no archive, says so in one line.
    pack::Entry e{};
    e.kind = packed;
    for (auto [name, said] : {std::pair{"NOPE.ZIP", "NOPE.ZIP: not in the archive"},
                              {"TOP.ANS", "cannot read the archive: Unrecognized archive format"}}) {
        std::strcpy(e.name, name);
        pack::Place p = in(z);
        ASSERT_TRUE(pack::enter(p, e, w));
        list(p, &why);
        EXPECT_EQ(why, said);
        EXPECT_EQ(slurp(p, "ANY.ANS", &why), "<unopened>");
        EXPECT_EQ(why, said);
    }
}

// A 7z member after one of a whole number of 64 KiB, which libarchive
// skips wrongly before 3.7.5, is read; and so is an archive there.
TEST(Pack, SevenZipMemberAfterOneOfWhole64KiB) {
    th::TempDir d;
    const std::string z = d.path("s.7z");
    th::write_archive(z, {{"FILLER.BIN", std::string(65536 * 3, 'f')}, {"ART.ANS", "after"},
                          {"IN.ZIP", th::archive_bytes({{"A.ANS", "inner"}})}}, "7zip");
    std::string why;
    EXPECT_EQ(slurp(in(z), "ART.ANS", &why), "after") << why;
    EXPECT_EQ(slurp(into(in(z), "IN.ZIP"), "A.ANS", &why), "inner") << why;
}

// An inner archive held in memory is read again once the archive on disk
// around it has changed.
TEST(Pack, ArchivesInsideArchivesFollowTheArchiveOnDisk) {
    th::TempDir d;
    const std::string z = d.path("outer.zip");
    std::string why;
    for (const char* art : {"old", "the new one"}) {
        th::write_archive(z, {{"IN.ZIP", th::archive_bytes({{"A.ANS", art}})}});
        EXPECT_EQ(slurp(into(in(z), "IN.ZIP"), "A.ANS", &why), art) << why;
    }
}

// Four archives inside the one on disk, each of another kind, open; the
// fifth is listed and refused.
TEST(Pack, ArchivesInsideArchivesFourDeepNotFive) {
    th::TempDir d;
    std::string bytes = th::archive_bytes({{"L5.ANS", "five"}});
    const char* formats[] = {"zip", "pax", "7zip", "zip"};  // D4 ... D1
    for (int k = 4; k >= 1; --k) {
        bytes = th::archive_bytes({{"D" + std::to_string(k + 1) + ".ZIP", bytes}, {"L" + std::to_string(k) + ".ANS",
                                   "level " + std::to_string(k)}},
                                  formats[4 - k]);
    }
    th::write_archive(d.path("deep.zip"), {{"D1.ZIP", bytes}});
    pack::Place p = in(d.path("deep.zip"));
    std::string why;
    for (int k = 1; k <= 4; ++k) {
        p = into(p, "D" + std::to_string(k) + ".ZIP");
        EXPECT_EQ(p.depth, k);
        EXPECT_EQ(slurp(p, "L" + std::to_string(k) + ".ANS", &why), "level " + std::to_string(k)) << why;
    }
    EXPECT_EQ(list(p), (std::vector<Listed>{{"D5.ZIP", packed}, {"L4.ANS", file}}));
    std::vector<pack::Entry> es;
    list(p, nullptr, &es);
    char w[pack::why_max + 1];
    EXPECT_FALSE(pack::enter(p, es[0], w));
    EXPECT_STREQ(w, "archives inside archives more than 4 deep: unpack it to open it");
}

// The cap holds for each member of an inner archive and for the inner
// archive's own bytes; only a few inner archives are held open at once.
TEST(Pack, ArchivesInsideArchivesAreBoundedByTheCap) {
    th::TempDir d;
    const std::string zeros(size_t(pack::read_cap) + 4096, '\0');
    const std::string bomb = th::archive_bytes({{"BOMB.ANS", zeros}, {"SMALL.ANS", "small"}});
    const std::string big = th::archive_bytes({{"BIG.ANS", zeros}}, "zip", "zip:compression=store");
    ASSERT_GT(big.size(), size_t(pack::read_cap));
    std::vector<th::Member> ms = {{"BOMB.ZIP", bomb}, {"BIG.ZIP", big}};
    for (int i = 0; i < 12; ++i) ms.push_back({"S" + std::to_string(i) + ".ZIP", th::archive_bytes({{"A.ANS", "a"}})});
    const std::string z = d.path("bombs.zip");
    th::write_archive(z, ms);
    EXPECT_LT(fs::file_size(z), 1'000'000u);

    bool capped = false;
    std::string why;
    const pack::Place b = into(in(z), "BOMB.ZIP");
    EXPECT_EQ(slurp(b, "BOMB.ANS", &why, &capped).size(), size_t(pack::read_cap));
    EXPECT_TRUE(capped);
    EXPECT_EQ(slurp(b, "SMALL.ANS", &why, &capped), "small");
    EXPECT_FALSE(capped);
    const pack::Place g = into(in(z), "BIG.ZIP");
    list(g, &why);
    EXPECT_EQ(why, "BIG.ZIP: an archive inside over 64 MiB: unpack it to open it");

    const int fds = open_fds();
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(slurp(into(in(z), "S" + std::to_string(i) + ".ZIP"), "A.ANS", &why), "a") << why;
    EXPECT_LE(open_fds(), fds + pack::nest_max + 2);
}

// Two inner archives of one name each open their own, in a zip (read by
// its directory) and in a 7z (walked by libarchive).
TEST(Pack, TwinInnerArchivesEachOpenTheirOwn) {
    th::TempDir d;
    const std::string one = th::archive_bytes({{"ONE.ANS", "1"}}), two = th::archive_bytes({{"TWO.ANS", "2"}});
    for (const char* format : {"zip", "7zip"}) {
        SCOPED_TRACE(format);
        const std::string z = d.path(std::string("twins.") + format);
        th::write_archive(z, {{"IN.ZIP", one}, {"IN.ZIP", two}}, format);
        EXPECT_EQ(list(into(in(z), "IN.ZIP", 0)), (std::vector<Listed>{{"ONE.ANS", file}}));
        EXPECT_EQ(list(into(in(z), "IN.ZIP", 1)), (std::vector<Listed>{{"TWO.ANS", file}}));
        EXPECT_EQ(slurp(into(in(z), "IN.ZIP", 1), "TWO.ANS"), "2");
    }
}

// The oldest zip methods inside another archive: unzip reads the inner
// zip from memory.
TEST(Pack, OldZipInsideAnArchiveThroughUnzip) {
    if (!have_unzip()) GTEST_SKIP() << "unzip is not installed (apt-get install unzip)";
    th::TempDir d;
    const std::string old = th::old_zip({{"SHRUNK.ANS", "shrunk in 1990\r\n"}, {"IMPLODED.ANS", "imploded", 6}});
    th::write_archive(d.path("o.7z"), {{"OLD.ZIP", old}}, "7zip");
    const pack::Place p = into(in(d.path("o.7z")), "OLD.ZIP");
    std::string why;
    EXPECT_EQ(slurp(p, "SHRUNK.ANS", &why), "shrunk in 1990\r\n") << why;
    EXPECT_EQ(slurp(p, "IMPLODED.ANS", &why), "imploded") << why;
}

// PKZIP 1.x methods: libarchive lists them, unzip reads them.
TEST(Pack, OldZipMethodsThroughUnzip) {
    if (!have_unzip()) GTEST_SKIP() << "unzip is not installed (apt-get install unzip)";
    th::TempDir d;
    std::string z = d.path("-old[1].zip");  // a name unzip must not take for an option or a pattern
    const std::string shrunk = "\x1b[1;31mShrunk in 1990\r\n";
    th::put(z, th::old_zip({{"SHRUNK.ANS", shrunk},
                            {"A[1].ANS", "bracketed"},
                            {"A1.ANS", "plain one"},
                            {"STAR*.ANS", "star"},
                            {"STARS.ANS", "stars"},
                            {"-DASH.ANS", "dash"},
                            {"BACK\\SL.ANS", "backslash"},  // unzip keeps the '\\', libarchive makes it '/'
                            {"DIR/IN.ANS", "in a folder"},
                            {"\x8eK\x99.ANS", "code page 437"},
                            {"STORED.ANS", "stored", 0},
                            {"IMPLODED.ANS", "imploded\x90\xff", 6}}));
    std::vector<pack::Entry> es;
    list(in(z), nullptr, &es);
    ASSERT_EQ(es.size(), 11u);
    for (auto& e : es)
        EXPECT_EQ(e.old_zip, e.kind == file && std::string(e.name) != "STORED.ANS") << e.name;
    std::string why;
    struct { const char* inner; std::string name, want; } t[] = {
        {"", "SHRUNK.ANS", shrunk},   {"", "A[1].ANS", "bracketed"},     {"", "A1.ANS", "plain one"},
        {"", "STAR*.ANS", "star"},    {"", "STARS.ANS", "stars"},         {"", "-DASH.ANS", "dash"},
        {"BACK/", "SL.ANS", "backslash"}, {"DIR/", "IN.ANS", "in a folder"},
        {"", "\x8eK\x99.ANS", "code page 437"}, {"", "STORED.ANS", "stored"},
        {"", "IMPLODED.ANS", "imploded\x90\xff"},
    };
    for (auto& c : t) {
        EXPECT_EQ(slurp(in(z, c.inner), c.name, &why), c.want) << c.name;
        EXPECT_EQ(why, "") << c.name;
    }
    // A high byte reaches unzip as '?': a twin it would also pick is refused.
    std::string twins = d.path("twins.zip");
    th::put(twins, th::old_zip({{"\x8eK\x99.ANS", "cp437"}, {"XKY.ANS", "twin"}}));
    EXPECT_EQ(slurp(in(twins), "\x8eK\x99.ANS", &why), "<unopened>");
    EXPECT_EQ(why, "unzip cannot tell this name from another");
    EXPECT_EQ(slurp(in(twins), "XKY.ANS", &why), "twin");

    // Reduce: Debian's unzip is built without it; another may have it.
    std::string reduced = d.path("reduced.zip");
    th::put(reduced, th::old_zip({{"R1.ANS", "reduced \x90 art", 2}, {"R4.ANS", "reduced", 5}}));
    for (auto name : {"R1.ANS", "R4.ANS"}) {
        std::string got = slurp(in(reduced), name, &why);
        if (why.empty()) {
            EXPECT_EQ(got, std::string(name) == "R1.ANS" ? "reduced \x90 art" : "reduced");
        } else {
            EXPECT_EQ(why, "unzip here cannot read this old method either");
        }
    }

    // Damaged data: unzip's failure is the reason.
    std::string bad = th::old_zip({{"BAD.ANS", "some art that will not check out"}});
    bad[30 + 7 + 3] = char(bad[30 + 7 + 3] ^ 0x40);
    th::put(d.path("bad.zip"), bad);
    slurp(in(d.path("bad.zip")), "BAD.ANS", &why);
    EXPECT_EQ(why.rfind("unzip could not read it (exit ", 0), 0u) << why;
}

TEST(Pack, OldZipClosedEarlyLeavesNoChild) {
    if (!have_unzip()) GTEST_SKIP() << "unzip is not installed (apt-get install unzip)";
    th::TempDir d;
    std::string z = d.path("big.zip");
    th::put(z, th::old_zip({{"BIG.ANS", std::string(4 << 20, 'x')}}));
    static pack::Reader r;
    ASSERT_TRUE(pack::open(r, in(z), "BIG.ANS")) << r.why;
    uint8_t buf[100];
    EXPECT_EQ(pack::read(r, buf, sizeof buf), 100);
    pid_t child = r.child;
    ASSERT_GT(child, 0);
    pack::close(r);
    EXPECT_EQ(waitpid(child, nullptr, WNOHANG), -1);  // reaped already
    EXPECT_EQ(errno, ECHILD);
    EXPECT_EQ(r.fd, -1);
}

TEST(Pack, OldZipWithoutUnzipSaysWhatToInstall) {
    th::TempDir d;
    std::string z = d.path("old.zip");
    th::put(z, th::old_zip({{"SHRUNK.ANS", "x"}}));
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", d.p.c_str(), 1);
    std::string why;
    EXPECT_EQ(slurp(in(z), "SHRUNK.ANS", &why), "<unopened>");
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(why, "needs unzip for this old zip method: apt-get install unzip");
}

namespace {

// Every file below a place, deep, with its path below it.
struct Deep {
    std::string path;
    pack::Entry e;
};
std::vector<Deep> deep_list(const pack::Place& p, bool libarchive_only = false, int* left_out = nullptr,
                            std::string* why = nullptr) {
    static pack::Lister l;
    l.deep = true;
    l.libarchive_only = libarchive_only;
    char w[pack::why_max + 1] = "";
    std::vector<Deep> out;
    if (pack::open(l, p, w)) {
        pack::Entry e;
        int r;
        while ((r = pack::next(l, e, w)) == 1) out.push_back({l.path, e});
        if (r == 0) w[0] = 0;
        if (left_out) *left_out = l.left_out;
        pack::close(l);
    }
    if (why) *why = w;
    l.deep = l.libarchive_only = false;
    return out;
}

std::string slurp_key(const pack::Place& p, const std::string& name, uint64_t key) {
    static pack::Reader r;
    if (!pack::open(r, p, name.c_str(), key)) return std::string("<unopened: ") + r.why + ">";
    std::string out;
    static uint8_t buf[65536];
    long n;
    while ((n = pack::read(r, buf, sizeof buf)) > 0) out.append(reinterpret_cast<char*>(buf), size_t(n));
    pack::close(r);
    return out;
}

std::string bytes_of(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
}

// The real packs: $KYX_PACKS, else ../shared/packs beside the source tree.
fs::path packs_dir() {
    if (const char* e = std::getenv("KYX_PACKS"); e && *e) return e;
    return fs::path(KYX_SOURCE_DIR) / ".." / "shared" / "packs";
}

// A RAR 5 archive of stored members, made by hand as no tool here writes one.
std::string rar5(const std::vector<th::Member>& ms) {
    auto vint = [](uint64_t n) {
        std::string s;
        do {
            s += char((n & 0x7F) | (n > 0x7F ? 0x80 : 0));
            n >>= 7;
        } while (n);
        return s;
    };
    auto header = [&](const std::string& body) {
        std::string data = vint(body.size()) + body, out;
        th::le(out, th::crc32(data), 4);
        return out + data;
    };
    std::string out = "Rar!\x1a\x07\x01";
    out += '\0';
    out += header(vint(1) + vint(0) + vint(0));
    for (auto& m : ms) {
        std::string crc;
        th::le(crc, th::crc32(m.data), 4);
        std::string fields = vint(0x4) + vint(m.data.size()) + vint(0x20) + crc + vint(0) + vint(0) +
                             vint(m.name.size()) + m.name;
        out += header(vint(2) + vint(0x2) + vint(m.data.size()) + fields) + m.data;
    }
    return out + header(vint(5) + vint(0) + vint(0));
}

}  // namespace

// A plain zip is listed from its central directory: the same files, kinds,
// sizes and flags as libarchive's walk through it gives, for zips of every
// maker here and the real packs.
TEST(Pack, ZipDirectoryListsWhatTheWalkLists) {
    th::TempDir d;
    std::vector<std::string> zips;
    th::write_archive(d.path("made.zip"), {{"FILE_ID.DIZ", "diz"},
                                           {"art/one.ans", "one"},
                                           {"art/", "", true},
                                           {"back\\slash.ans", "bs"},
                                           {"\x8eK\x99.ANS", "cp"},
                                           {"__MACOSX/art/._one.ans", "fork"},
                                           {"./dot//x.ans", "x"}});
    zips.push_back(d.path("made.zip"));
    ASSERT_TRUE(setlocale(LC_CTYPE, "C.UTF-8"));
    th::write_archive(d.path("utf8.zip"), {{"caf\xc3\xa9 \xe2\x96\x91.ans", "u"}, {"snow\xe2\x98\x83/a.ans", "s"}});
    setlocale(LC_CTYPE, "C");
    zips.push_back(d.path("utf8.zip"));
    th::write_archive(d.path("enc.zip"), {{"SECRET.ANS", "s"}}, "zip", "zip:encryption=zipcrypt", "pw");
    zips.push_back(d.path("enc.zip"));
    th::put(d.path("old.zip"), th::old_zip({{"SHRUNK.ANS", "shrunk"}, {"STORED.ANS", "stored", 0}}));
    zips.push_back(d.path("old.zip"));
    // Info-ZIP's zip: Unicode names in its own extra field, Unix modes, a link.
    if (std::system("command -v zip >/dev/null 2>&1") == 0) {
        fs::create_directories(d.p / "src" / "sub");
        d.file("src/sub/A.ANS", "a");
        d.file("src/\xc3\xa9t\xc3\xa9.ANS", "summer");
        fs::create_symlink("sub/A.ANS", d.p / "src" / "LINK.ANS");
        std::string cmd = "cd " + d.path("src") + " && LC_ALL=C.UTF-8 zip -qry " + d.path("info.zip") + " . >/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        zips.push_back(d.path("info.zip"));
    }
    if (fs::is_directory(packs_dir())) {
        for (auto& e : fs::directory_iterator(packs_dir()))
            if (e.path().extension() == ".zip") zips.push_back(e.path().string());
    } else {
        std::printf("real packs not found (set KYX_PACKS or put them at ../shared/packs): skipped\n");
    }
    for (const std::string& z : zips) {
        SCOPED_TRACE(z);
        auto brief = [](const std::vector<Deep>& v) {
            std::multiset<std::string> s;
            for (auto& x : v)
                s.insert(x.path + " " + std::to_string(int(x.e.kind)) + " " + std::to_string(x.e.size) +
                         (x.e.encrypted ? " enc" : "") + (x.e.old_zip ? " old" : ""));
            return s;
        };
        std::string why;
        auto by_hand = deep_list(in(z), false, nullptr, &why);
        EXPECT_EQ(why, "");
        auto walked = deep_list(in(z), true, nullptr, &why);
        EXPECT_EQ(why, "");
        EXPECT_FALSE(by_hand.empty());
        EXPECT_EQ(brief(by_hand), brief(walked));
        // Each member opens as its key says, with the bytes the walk reads.
        int n = 0;
        for (auto& x : by_hand) {
            if (x.e.encrypted || x.e.old_zip || ++n > 40) continue;
            std::string dir = x.path.substr(0, x.path.size() - std::strlen(x.e.name));
            EXPECT_EQ(slurp_key(in(z, dir), x.e.name, x.e.key), slurp(in(z, dir), x.e.name)) << x.path;
        }
        // The top level, as the chooser lists it: each folder once.
        std::set<std::string> folders;
        for (auto& t : list(in(z))) {
            if (t.kind == folder) {
                EXPECT_TRUE(folders.insert(t.name).second) << t.name;
            }
        }
        // And it was the directory that listed it.
        static pack::Lister l;
        char w[pack::why_max + 1];
        ASSERT_TRUE(pack::open(l, in(z), w)) << w;
        EXPECT_TRUE(l.by_hand);
        pack::close(l);
    }
}

// Any member of a zip opens from its own record: not one header before it
// is read. Every local header but the last member's is broken here, which
// a walk through the archive could not get past.
TEST(Pack, ZipMemberOpensWithoutTheOthers) {
    th::TempDir d;
    std::vector<th::Member> ms;
    for (int i = 0; i < 300; ++i) ms.push_back({"M" + std::to_string(i) + ".ANS", "member " + std::to_string(i)});
    th::write_archive(d.path("p.zip"), ms, "zip", "zip:compression=store");
    std::string z = bytes_of(d.path("p.zip"));
    const size_t last = z.rfind("PK\3\4");
    for (size_t at = z.find("PK\3\4"); at < last; at = z.find("PK\3\4", at + 4)) z[at + 3] = 'X';
    th::put(d.path("p.zip"), z);
    EXPECT_EQ(slurp(in(d.path("p.zip")), "M299.ANS"), "member 299");
    std::string why;
    EXPECT_EQ(deep_list(in(d.path("p.zip"))).size(), 300u);
    EXPECT_EQ(slurp(in(d.path("p.zip")), "M7.ANS", &why), "<unopened>");
    EXPECT_NE(why.find("damaged archive"), std::string::npos) << why;
}

// Two members of one name each open their own, by the key of the listing,
// in a zip and through libarchive's walk alike; without a key, the first.
TEST(Pack, MembersOfOneNameOpenTheirOwn) {
    th::TempDir d;
    const std::vector<th::Member> ms = {{"T.ANS", "first"}, {"dir/T.ANS", "other"}, {"T.ANS", "second"}};
    th::write_archive(d.path("dup.zip"), ms);
    th::write_archive(d.path("dup.tar"), ms, "pax");
    th::put(d.path("dup.rar"), th::rar(ms));
    for (auto name : {"dup.zip", "dup.tar", "dup.rar"}) {
        SCOPED_TRACE(name);
        std::vector<pack::Entry> es;
        list(in(d.path(name)), nullptr, &es);
        std::vector<std::string> got;
        for (auto& e : es)
            if (e.kind == file) got.push_back(slurp_key(in(d.path(name)), e.name, e.key));
        EXPECT_EQ(got, (std::vector<std::string>{"first", "second"}));
        EXPECT_EQ(slurp(in(d.path(name)), "T.ANS"), "first");
        // A key of another member is not taken for this one.
        EXPECT_EQ(slurp_key(in(d.path(name), "dir/"), "T.ANS", es[0].key), "other");
    }
}

// A tar hard link is its target's bytes; a single compressed file is a
// pack of that one file, named without its last extension.
TEST(Pack, HardLinksAndSingleCompressedFiles) {
    th::TempDir d;
    fs::create_directory(d.p / "t");
    d.file("t/A.ANS", "linked art");
    ASSERT_EQ(::link(d.path("t/A.ANS").c_str(), d.path("t/B.ANS").c_str()), 0);
    ASSERT_EQ(std::system(("tar -C " + d.path("t") + " -cf " + d.path("h.tar") + " A.ANS B.ANS").c_str()), 0);
    EXPECT_EQ(list(in(d.path("h.tar"))), (std::vector<Listed>{{"A.ANS", file}, {"B.ANS", file}}));
    EXPECT_EQ(slurp(in(d.path("h.tar")), "B.ANS"), "linked art");

    d.file("ART.ANS", "\x1b[31mgzipped\r\n");
    ASSERT_EQ(std::system(("gzip -k " + d.path("ART.ANS") + " && bzip2 -k " + d.path("ART.ANS")).c_str()), 0);
    for (auto name : {"ART.ANS.gz", "ART.ANS.bz2"}) {
        SCOPED_TRACE(name);
        char why[pack::why_max + 1] = "";
        EXPECT_EQ(pack::kind_of(d.path(name).c_str(), why), packed) << why;
        EXPECT_EQ(list(in(d.path(name))), (std::vector<Listed>{{"ART.ANS", file}}));
        EXPECT_EQ(slurp(in(d.path(name)), "ART.ANS"), "\x1b[31mgzipped\r\n");
    }
    // Text that merely has an archive's extension is still no archive.
    d.file("plain.gz", "not compressed at all");
    char why[pack::why_max + 1] = "";
    EXPECT_EQ(pack::kind_of(d.path("plain.gz").c_str(), why), pack::Kind::none);
    EXPECT_NE(std::string(why).find("Unrecognized archive format"), std::string::npos) << why;
}

// Names too long to list whole are listed cut, extension kept, and open;
// a path too long for any place is left out, and the listing says so.
TEST(Pack, LongMemberNamesAreListedOrCounted) {
    th::TempDir d;
    const std::string part(300, 'L'), deep = std::string(2100, 'D') + "/" + std::string(2100, 'E') + ".ANS";
    th::write_archive(d.path("long.zip"), {{part + ".ANS", "long"}, {"OK.ANS", "ok"}, {deep, "too deep"}});
    th::write_archive(d.path("long.tar"), {{part + ".ANS", "long"}, {"OK.ANS", "ok"}, {deep, "too deep"}}, "pax");
    const std::string cut = std::string(pack::name_max - 5, 'L') + "~.ANS";
    for (auto name : {"long.zip", "long.tar"}) {
        SCOPED_TRACE(name);
        auto top = list(in(d.path(name)));
        ASSERT_EQ(top.size(), 2u);
        EXPECT_EQ(top[0], (Listed{cut, file}));
        EXPECT_EQ(slurp(in(d.path(name)), cut), "long");
        int left_out = 0;
        EXPECT_EQ(deep_list(in(d.path(name)), false, &left_out).size(), 2u);
        EXPECT_EQ(left_out, 1);
        // What the listing says at its end.
        static pack::Lister l;
        char w[pack::why_max + 1] = "";
        ASSERT_TRUE(pack::open(l, in(d.path(name)), w));
        pack::Entry e;
        while (pack::next(l, e, w) == 1) {
        }
        pack::close(l);
        EXPECT_EQ(std::string(w), "1 member left out: a path too long, or folders past 16,384");
    }
}

// Folders implied by many members are each listed once, past any small table.
TEST(Pack, FiveThousandFoldersListedOnce) {
    th::TempDir d;
    std::vector<th::Member> ms;
    for (int i = 0; i < 5000; ++i) ms.push_back({std::to_string(i) + "/A.ANS", "a"});
    th::write_archive(d.path("dirs.zip"), ms);
    th::write_archive(d.path("dirs.tar"), ms, "pax");
    for (auto name : {"dirs.zip", "dirs.tar"}) {
        auto top = list(in(d.path(name)));
        EXPECT_EQ(top.size(), 5000u) << name;
        EXPECT_EQ(std::set<std::string>(std::views::transform(top, &Listed::name).begin(),
                                        std::views::transform(top, &Listed::name).end())
                      .size(),
                  5000u)
            << name;
    }
}

// A RAR 5 archive whose headers break off says so, rather than seeming empty.
TEST(Pack, DamagedRar5SaysItIsDamaged) {
    th::TempDir d;
    const std::string good = rar5({{"A.ANS", "rar5 art"}, {"B.ANS", "more"}});
    th::put(d.path("good.rar"), good);
    EXPECT_EQ(list(in(d.path("good.rar"))), (std::vector<Listed>{{"A.ANS", file}, {"B.ANS", file}}));
    EXPECT_EQ(slurp(in(d.path("good.rar")), "B.ANS"), "more");
    std::string bad = good;
    bad[12] = char(bad[12] ^ 0x55);  // the main header's size
    th::put(d.path("bad.rar"), bad);
    char why[pack::why_max + 1] = "";
    EXPECT_EQ(pack::kind_of(d.path("bad.rar").c_str(), why), pack::Kind::none);
    EXPECT_NE(std::string(why).find("damaged archive"), std::string::npos) << why;
    std::string w;
    EXPECT_TRUE(list(in(d.path("bad.rar")), &w).empty());
    EXPECT_NE(w.find("damaged archive: RAR5"), std::string::npos) << w;
}

// The archive's own path is no pattern to unzip, and unzip's options in
// the environment do not reach it.
TEST(Pack, UnzipTakesTheArchiveByItsPathOnly) {
    if (!have_unzip()) GTEST_SKIP() << "unzip is not installed (apt-get install unzip)";
    th::TempDir d;
    th::put(d.path("p[1].zip"), th::old_zip({{"T.ANS", "bracketed archive"}}));
    th::put(d.path("p1.zip"), th::old_zip({{"T.ANS", "the other archive"}}));
    th::put(d.path("q*.zip"), th::old_zip({{"T.ANS", "starred archive"}}));
    th::put(d.path("qa.zip"), th::old_zip({{"T.ANS", "qa"}}));
    EXPECT_EQ(slurp(in(d.path("p[1].zip")), "T.ANS"), "bracketed archive");
    EXPECT_EQ(slurp(in(d.path("q*.zip")), "T.ANS"), "starred archive");
    for (auto var : {"UNZIP", "UNZIPOPT"}) {
        setenv(var, "-x T.ANS", 1);
        std::string why;
        EXPECT_EQ(slurp(in(d.path("p1.zip")), "T.ANS", &why), "the other archive") << var << ": " << why;
        unsetenv(var);
    }
}
