// Files that are not art: random bytes, huge files, endless sequences,
// absurd parameters, NULs, a file cut off mid-sequence. Each goes through
// kyx-render (the build's own binary, sanitized when the tests are), and
// the small ones through the whole program in tmux as well.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "console.h"
#include "harness.h"
#include "tempdir.h"
#include "tmux.h"

using namespace th;

namespace {

struct Rendered {
    int code = -1;
    std::string out, err;
    long maxrss_kb = 0;
    con::Screen cells{};
};

// kyx-render FILE [--cells] as a child, with its peak memory.
Rendered render(const std::string& file, bool cells = true) {
    Rendered r;
    TempDir scratch;
    std::string errpath = scratch.path("err");
    int out[2];
    if (pipe(out) != 0) return r;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        int e = open(errpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(e, 2);
        close(out[0]);
        std::string exe = std::string(KYX_BINARY_DIR) + "/kyx-render";
        if (cells) execl(exe.c_str(), exe.c_str(), file.c_str(), "--cells", nullptr);
        else execl(exe.c_str(), exe.c_str(), file.c_str(), nullptr);
        _exit(127);
    }
    close(out[1]);
    char buf[65536];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) r.out.append(buf, size_t(n));
    close(out[0]);
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.maxrss_kb = ru.ru_maxrss;
    std::ifstream f(errpath);
    std::stringstream s;
    s << f.rdbuf();
    r.err = s.str();
    if (cells && r.out.size() == sizeof r.cells) std::memcpy(r.cells.data(), r.out.data(), sizeof r.cells);
    return r;
}

// Random bytes from a fixed seed; without Ctrl-Z (it ends a text file) and
// without '%' (a pause) unless asked for.
std::string noise(size_t n, unsigned seed, bool pauses = false) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& ch : s) {
        uint8_t b;
        do b = uint8_t(rng());
        while (b == 0x1A || (!pauses && b == '%'));
        ch = char(b);
    }
    return s;
}

std::string times(const std::string& s, size_t n) {
    std::string r;
    r.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) r += s;
    return r;
}

// The screen of an empty file, as the display leaves it.
con::Screen blank_screen() {
    TempDir d;
    d.file("E", "");
    return render(d.path("E")).cells;
}

void text(con::Screen& s, int x, int y, const std::string& t, uint8_t attr) {
    for (char ch : t) s[con::at(x++, y)] = con::Cell{uint8_t(ch), attr};
}

std::string cell_diff(const con::Screen& got, const con::Screen& want) {
    for (int i = 0; i < con::cells_n; ++i)
        if (got[i].ch != want[i].ch || got[i].attr != want[i].attr) {
            char b[96];
            std::snprintf(b, sizeof b, "first difference at column %d row %d: %02X/%02X, expected %02X/%02X",
                          i % con::cols + 1, i / con::cols + 1, got[i].ch, got[i].attr, want[i].ch, want[i].attr);
            return b;
        }
    return "";
}

struct Hostile {
    const char* name;
    std::string body;
    // What the DOS console shows afterwards, as changes to the empty file's screen.
    void (*expect)(con::Screen&);
};

std::vector<Hostile> hostile_files() {
    return {
        {"EndsAfterEsc", "Hello\x1b", [](con::Screen& s) { text(s, 1, 1, "Hello", 0x07); }},
        {"EndsAfterCsi", "Hello\x1b[", [](con::Screen& s) { text(s, 1, 1, "Hello", 0x07); }},
        {"EndsInsideParameters", "Hello\x1b[1;3", [](con::Screen& s) { text(s, 1, 1, "Hello", 0x07); }},
        {"OneEndlessSequence", "Hello\x1b[" + std::string(1 << 20, '?'),
         [](con::Screen& s) { text(s, 1, 1, "Hello", 0x07); }},
        // Only the first parameters count: all of them 1 (bold), the 44 far past them dropped.
        {"HundredThousandParameters", "AB\x1b[" + times("1;", 100000) + "44mX",
         [](con::Screen& s) {
             text(s, 1, 1, "AB", 0x07);
             text(s, 3, 1, "X", 0x0F);
         }},
        // A million digits: leading zeros change nothing, the value is kept modulo 256 (297: red background).
        {"MillionDigits", "AB\x1b[" + std::string(1'000'000 - 3, '0') + "297mX",
         [](con::Screen& s) {
             text(s, 1, 1, "AB", 0x07);
             text(s, 3, 1, "X", 0x47);
         }},
        // 2^20 NULs each take a cell: 13107 full rows scrolled through, 16 on the last.
        {"MegabyteOfNuls", std::string(1 << 20, '\0'),
         [](con::Screen& s) {
             for (int y = 1; y <= con::rows; ++y)
                 for (int x = 1; x <= con::cols; ++x)
                     s[con::at(x, y)] = con::Cell{uint8_t(y < con::rows || x <= 16 ? 0 : ' '), 0x07};
         }},
    };
}

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

class HostileFile : public testing::TestWithParam<Hostile> {};

TEST_P(HostileFile, RendersAsDosShowsIt) {
    TempDir d;
    d.file("F", GetParam().body);
    Rendered r = render(d.path("F"));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(r.out.size(), sizeof(con::Screen));
    con::Screen want = blank_screen();
    GetParam().expect(want);
    EXPECT_EQ(cell_diff(r.cells, want), "");
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFile, testing::ValuesIn(hostile_files()),
                         [](const testing::TestParamInfo<Hostile>& i) { return std::string(i.param.name); });

TEST(HostileFiles, RandomBytesEndAtCtrlZAndLoseTheirCarriageReturns) {
    TempDir d;
    std::string r = noise(256 << 10, 7);
    std::string no_cr;
    for (char ch : r)
        if (ch != '\r') no_cr += ch;
    ASSERT_NE(no_cr.size(), r.size());
    d.file("R", r);
    d.file("R_CTRLZ", r + "\x1a" + noise(64 << 10, 8));
    d.file("R_NO_CR", no_cr);
    Rendered whole = render(d.path("R"));
    ASSERT_EQ(whole.code, 0) << whole.err;
    EXPECT_EQ(whole.err, "");
    Rendered cut = render(d.path("R_CTRLZ")), plain = render(d.path("R_NO_CR"));
    EXPECT_EQ(cell_diff(cut.cells, whole.cells), "");
    EXPECT_EQ(cell_diff(plain.cells, whole.cells), "");
    // The coloured text form goes through the same glyphs.
    Rendered shown = render(d.path("R"), false);
    EXPECT_EQ(shown.code, 0) << shown.err;
    EXPECT_EQ(std::count(shown.out.begin(), shown.out.end(), '\n'), con::rows);
}

// The kernel's column count is a byte: a line of any length (a file of a
// few GB without a CR) wraps it at 256, a multiple of 8, so tab stops hold.
TEST(HostileFiles, EndlessLineKeepsTabStops) {
    con::Console& c = th::fresh();
    dos::out().column = 248;  // a tab stop, as 2^31 - 8 bytes into the line leaves it
    th::out("abcdefgh\tX");
    EXPECT_EQ(th::row(con::screen(c), 1, 1, 17), "abcdefgh" + std::string(8, ' ') + "X");
    EXPECT_EQ(int(dos::out().column), 9);  // 256 is 0 again: 8 spaces and the X
}

// Memory stays as it is however long the file: a 50 MB file ends on the
// same screen with the same peak as its last megabyte alone.
TEST(HostileFiles, FiftyMegabytesInFixedMemory) {
    TempDir d;
    const std::string tail = noise(1 << 20, 11);
    d.file("SMALL", "\x1b[" + times("0;", 1 << 10) + "m" + tail);
    d.file("BIG", "\x1b[" + times("0;", 49 << 19) + "m" + tail);
    ASSERT_GE(std::filesystem::file_size(d.p / "BIG"), 50u << 20);
    Rendered small = render(d.path("SMALL")), big = render(d.path("BIG"));
    ASSERT_EQ(small.code, 0) << small.err;
    ASSERT_EQ(big.code, 0) << big.err;
    EXPECT_EQ(big.err, "");
    EXPECT_EQ(cell_diff(big.cells, small.cells), "");
    EXPECT_LT(big.maxrss_kb, small.maxrss_kb + 2048)
        << "peak " << small.maxrss_kb << " kB for 1 MB, " << big.maxrss_kb << " kB for 50 MB";
}

// Through the whole program: the file is shown, every pause prompt answers
// a key, and the list comes back exactly as it was.
struct Viewed {
    const char* name;
    std::string body;
    bool compare;  // no pause inside: the last prompt's screen is kyx-render's
};

std::vector<Viewed> viewed_files() {
    return {
        {"RandomBytesWithPauses", noise(64 << 10, 3, true), false},
        {"OneEndlessSequence", "Hello\x1b[" + std::string(256 << 10, '?'), true},
        {"HundredThousandParameters", "AB\x1b[" + times("1;", 100000) + "44mX", true},
        {"MillionDigits", "AB\x1b[" + std::string(1'000'000 - 3, '0') + "297mX", true},
        {"NulBytes", std::string(256 << 10, '\0'), true},
        {"EndsInsideASequence", "Hello\x1b[1;3", true},
    };
}

// kyx-render's coloured rows as plain text.
std::vector<std::string> plain_rows(const std::string& coloured) {
    std::string s = std::regex_replace(coloured, std::regex("\x1b\\[[0-9;]*m"), "");
    std::vector<std::string> rows;
    std::stringstream in(s);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
}

void PrintTo(const Viewed& v, std::ostream* os) { *os << v.name; }

class ViewedFile : public testing::TestWithParam<Viewed> {};

TEST_P(ViewedFile, ShownAndTheListComesBack) {
    REQUIRE_TMUX();
    TempDir d;
    d.file("BAD.KYX", GetParam().body);
    Tmux t(d.p.string(), program(), 80, 25);
    ASSERT_TRUE(t.wait_for("[PAUSE]")) << t.screen();
    t.keys("Space");
    ASSERT_TRUE(t.wait_for("BAD.KYX")) << t.screen();
    const std::string list = t.settled(true);
    t.keys("Enter");
    if (GetParam().compare) {
        // The only prompt is the one after the last byte.
        ASSERT_TRUE(t.wait_for("[PAUSE]", 60000)) << t.screen();
        std::vector<std::string> want = plain_rows(render(d.path("BAD.KYX"), false).out);
        std::vector<std::string> got = plain_rows(t.settled(false));
        ASSERT_EQ(want.size(), size_t(con::rows));
        ASSERT_GE(got.size(), size_t(con::rows));
        int prompts = 0;
        for (int y = 0; y < con::rows; ++y) {
            if (got[y].rfind("[PAUSE]", 0) == 0) {
                // The prompt covers the first seven cells of its row.
                size_t i = 0;
                for (int n = 0; n < 7 && i < want[y].size(); ++n)
                    do ++i;
                    while (i < want[y].size() && (uint8_t(want[y][i]) & 0xC0) == 0x80);
                want[y] = "[PAUSE]" + want[y].substr(i);
                ++prompts;
            }
            EXPECT_EQ(got[y], want[y]) << "row " << y + 1;
        }
        EXPECT_EQ(prompts, 1);
    }
    ASSERT_TRUE(press_until(t, list, "Space Space Space Space Space Space Space Space", 90000))
        << t.screen();
    t.keys("Escape");
    ASSERT_EQ(t.wait_exit(), 0) << t.screen();
    EXPECT_TRUE(t.modes_restored());
    EXPECT_EQ(t.format("#{alternate_on}"), "0\n");
}

INSTANTIATE_TEST_SUITE_P(Files, ViewedFile, testing::ValuesIn(viewed_files()),
                         [](const testing::TestParamInfo<Viewed>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// The corpus, the demo pack and the fixtures, which are art, run clean under
// the sanitizers the test build has: through kyx-render, and through the
// whole program file by file. What the repository holds runs on any clone.
namespace fs = std::filesystem;

std::vector<fs::path> art_files(bool corpus) {
    std::vector<fs::path> dirs = {fs::path(KYX_SOURCE_DIR) / "demo", fs::path(KYX_SOURCE_DIR) / "tests" / "fixtures" / "art"};
    if (corpus) dirs = {th::corpus_dir(), fs::path(KYX_SOURCE_DIR) / "demo"};
    std::vector<fs::path> v;
    std::error_code ec;
    for (const fs::path& dir : dirs)
        for (const auto& e : fs::directory_iterator(dir, ec))
            if (e.is_regular_file()) v.push_back(e.path());
    std::sort(v.begin(), v.end());
    return v;
}

void through_kyx_render(const std::vector<fs::path>& files) {
    for (const auto& f : files) {
        Rendered r = render(f.string());
        EXPECT_EQ(r.code, 0) << f << "\n" << r.err;
        EXPECT_EQ(r.err, "") << f;
        EXPECT_EQ(r.out.size(), sizeof(con::Screen)) << f;
    }
}

TEST(CleanRun, EveryArtFileThroughKyxRender) {
    REQUIRE_CORPUS();
    auto files = art_files(true);
    ASSERT_GT(files.size(), 60u);
    through_kyx_render(files);
}

TEST(CleanRun, OwnArtThroughKyxRender) {
    auto files = art_files(false);
    ASSERT_GT(files.size(), 13u);
    through_kyx_render(files);
}

// Every file of files whose index is shard modulo shards, viewed in turn.
void through_the_program(const std::vector<fs::path>& files, size_t shard, size_t shards) {
    TempDir d, logs;
    int n = 0;
    for (size_t i = shard; i < files.size(); i += shards) {
        char name[32];
        std::snprintf(name, sizeof name, "A%03u.KYX", unsigned(i % 1000));
        fs::copy_file(files[i], d.p / name);
        ++n;
    }
    const std::string env = "ASAN_OPTIONS=log_path=" + logs.path("asan") + " UBSAN_OPTIONS=log_path=" +
                            logs.path("ubsan");
    Tmux t(d.p.string(), program(), 80, 25, env);
    ASSERT_TRUE(t.wait_for("[PAUSE]")) << t.screen();
    t.keys("Space");
    ASSERT_TRUE(t.wait_for(".KYX")) << t.screen();
    for (int i = 0; i < n; ++i) {
        const std::string list = t.settled(true);
        t.keys("Enter");
        ASSERT_TRUE(press_until(t, list, "Space", 120000)) << "file " << i << " of the list\n" << t.screen();
        t.keys("Down");
    }
    t.keys("Escape");
    ASSERT_EQ(t.wait_exit(), 0) << t.screen();
    EXPECT_TRUE(t.modes_restored());
    EXPECT_TRUE(fs::is_empty(logs.p)) << "sanitizer reports in " << logs.p;
}

constexpr int shards = 4;

class CleanRunShard : public testing::TestWithParam<int> {};

TEST_P(CleanRunShard, EveryArtFileThroughTheProgram) {
    REQUIRE_TMUX();
    REQUIRE_CORPUS();
    through_the_program(art_files(true), size_t(GetParam()), shards);
}

INSTANTIATE_TEST_SUITE_P(Shards, CleanRunShard, testing::Range(0, shards));

TEST(CleanRun, OwnArtThroughTheProgram) {
    REQUIRE_TMUX();
    through_the_program(art_files(false), 0, 1);
}

}  // namespace
