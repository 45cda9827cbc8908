// Hostile directories through the real program in tmux: whatever lies in
// the folder, the list shows only art files, each name drawn glyph by glyph,
// and nothing else on the screen changes.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <sstream>
#include <vector>

#include "cp437.h"
#include "tempdir.h"
#include "tmux.h"

using namespace th;
namespace fs = std::filesystem;

namespace {

constexpr const char* chooser = "ESC=QUIT";
constexpr const char* prompt = "[PAUSE]";
constexpr int list_x = 35, list_y = 6, list_w = 12, list_h = 11;  // the chooser's browse area

// A name as the screen shows it: each byte its code page 437 glyph.
std::string shown(const std::string& name) {
    std::string s;
    for (unsigned char b : name) {
        char u[4];
        s.append(u, size_t(cp437::utf8(cp437::glyph[b], u)));
    }
    return s;
}

// A captured screen as rows of cells, one UTF-8 character each.
using Cells = std::vector<std::vector<std::string>>;
Cells cells(const std::string& screen) {
    Cells rows;
    std::istringstream in(screen);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> r;
        for (size_t i = 0; i < line.size();) {
            size_t n = 1;
            unsigned char b = line[i];
            if (b >= 0xC0) n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            r.push_back(line.substr(i, n));
            i += n;
        }
        while (r.size() < 80) r.push_back(" ");
        rows.push_back(r);
    }
    while (rows.size() < 25) rows.push_back(std::vector<std::string>(80, " "));
    return rows;
}

bool in_list(int x, int y) {
    return x >= list_x && x < list_x + list_w && y >= list_y && y < list_y + list_h;
}

// The names in the list area, top to bottom, blank rows left out.
std::vector<std::string> listed(const std::string& screen) {
    Cells c = cells(screen);
    std::vector<std::string> names;
    for (int y = list_y; y < list_y + list_h; ++y) {
        std::string n;
        for (int x = list_x; x < list_x + list_w; ++x) n += c[y - 1][x - 1];
        n.erase(n.find_last_not_of(' ') + 1);
        if (!n.empty()) names.push_back(n);
    }
    return names;
}

// Cells outside the list area that differ from the reference screen.
std::string outside_diff(const std::string& got, const std::string& want) {
    Cells g = cells(got), w = cells(want);
    std::string d;
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x)
            if (!in_list(x, y) && g[y - 1][x - 1] != w[y - 1][x - 1])
                d += "(" + std::to_string(x) + "," + std::to_string(y) + ") '" + g[y - 1][x - 1] + "' not '" +
                     w[y - 1][x - 1] + "'\n";
    return d;
}

// Enter on the highlighted name; returns the screen at its prompt, and
// brings the list back.
std::string view(const Tmux& t) {
    t.keys("Enter");
    if (!t.wait_for(prompt, 10000)) return "no prompt: " + t.screen();
    std::string s = t.settled(false);
    t.keys("Space");
    if (!t.wait_for(chooser, 10000)) return "no list after: " + t.screen();
    return s;
}

// What an empty or vanished file shows: a cleared screen and the prompt.
bool empty_view(const std::string& s) {
    std::string rest = s;
    size_t p = rest.find(prompt);
    if (p != 0) return false;
    rest.erase(0, std::strlen(prompt));
    return rest.find_first_not_of(" \n") == std::string::npos;
}

void fifo(const TempDir& d, const std::string& name) { ASSERT_EQ(mkfifo(d.path(name).c_str(), 0644), 0); }

void socket_at(const TempDir& d, const std::string& name) {
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::string p = d.path(name);
    ASSERT_LT(p.size(), sizeof a.sun_path);
    std::memcpy(a.sun_path, p.c_str(), p.size());
    EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    close(s);
}

void expect_restored(const Tmux& t) {
    EXPECT_TRUE(t.modes_restored());
    EXPECT_EQ(t.format("#{alternate_on}"), "0\n");
    EXPECT_EQ(t.format("#{cursor_flag}"), "1\n");
}

}  // namespace

TEST(Dirs, OnlyArtFilesAreListedAndEveryNameIsDrawnAsGlyphs) {
    REQUIRE_TMUX();
    TempDir d, empty;
    // Listed: ordinary files with DOS names, whatever their bytes and case.
    const std::vector<std::pair<std::string, std::string>> art = {
        {"GOOD.KYX", "plain"},
        {"ABCDEFGH.KYX", "eight"},
        {"low.kyx", "lower"},
        {"MiX.KyX", "mixed"},
        {"T\x9b" "2J.KYX", "c1 csi"},       // C1 CSI: must not clear anything
        {"\x9dPWN.KYX", "c1 osc"},          // C1 OSC
        {"\xc3.KYX", "lone lead byte"},     // not UTF-8
        {"\xff\xfe.KYX", "never utf-8"},
    };
    for (auto& [name, tag] : art) d.file(name, "\x1b[1;32mcontent: " + tag + "\r\n");
    fs::create_symlink("GOOD.KYX", d.p / "LINK.KYX");  // a file behind a link is a file
    // Not listed.
    fs::create_directory(d.p / "X.KYX");
    fifo(d, "P.KYX");
    socket_at(d, "S.KYX");
    fs::create_symlink("/dev/zero", d.p / "DEVZERO.KYX");
    // Fails without CAP_MKNOD; the link to /dev/zero stands in for a device then.
    (void)mknod(d.path("NULL.KYX").c_str(), S_IFCHR | 0666, makedev(1, 3));
    fs::create_symlink("LOOP.KYX", d.p / "LOOP.KYX");
    fs::create_symlink("NOWHERE.KYX", d.p / "DANGLE.KYX");
    fs::create_symlink("P.KYX", d.p / "TOFIFO.KYX");
    fs::create_symlink("X.KYX", d.p / "TODIR.KYX");
    for (std::string bad : {"\x1b]2;PWND\x07.KYX", "\x1b[2J.KYX", "\x1b" "c.KYX", "A\x07" "B.KYX", "NL\nX.KYX",
                            "TAB\t.KYX", "\x7f.KYX", "LONGNAME9.KYX", "A.KYXX", "A B.KYX", "A.B.KYX", ".KYX",
                            "README.TXT", "NOEXT"})
        d.file(bad, "\x1b]2;PWND\x07\x1b[2J must never be shown");

    Tmux t(d.p.string(), program()), ref(empty.p.string(), program());
    ASSERT_TRUE(t.to_chooser()) << t.screen();
    ASSERT_TRUE(ref.to_chooser()) << ref.screen();
    const std::string list = t.settled(false), bare = ref.settled(false);

    std::vector<std::string> names = listed(list);
    std::set<std::string> want;
    for (auto& [name, tag] : art) want.insert(shown(name));
    want.insert("LINK.KYX");
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), want) << list;
    EXPECT_EQ(names.size(), want.size()) << list;
    EXPECT_EQ(outside_diff(list, bare), "");
    EXPECT_EQ(t.format("#{pane_title}"), ref.format("#{pane_title}"));

    // Each one opens by its own bytes and the list comes back unchanged.
    const std::string coloured = t.settled(true);
    std::set<std::string> seen, tags;
    for (auto& [name, tag] : art) tags.insert(tag);
    for (size_t i = 0; i < names.size(); ++i) {
        std::string s = view(t);
        std::string top = s.substr(0, s.find('\n'));
        ASSERT_EQ(top.rfind("content: ", 0), 0u) << s;
        top.erase(top.find_last_not_of(' ') + 1);
        seen.insert(top.substr(9));
        ASSERT_TRUE(t.idle()) << t.screen();
        t.keys("Down");
    }
    EXPECT_EQ(seen, tags);  // LINK.KYX shows GOOD.KYX's
    for (int i = 0; i < int(names.size()); ++i) t.keys("Up");
    EXPECT_EQ(t.settled(true), coloured);
    EXPECT_EQ(t.format("#{pane_title}"), ref.format("#{pane_title}"));

    t.keys("Escape");
    EXPECT_EQ(t.wait_exit(), 0) << t.screen();
    expect_restored(t);
}

TEST(Dirs, FilesChangedBetweenTheListingAndEnterShowAsEmpty) {
    REQUIRE_TMUX();
    TempDir d;
    for (const char* n : {"A.KYX", "B.KYX", "C.KYX", "D.KYX", "E.KYX", "F.KYX", "G.KYX"})
        d.file(n, std::string("\x1b[1;31mold ") + n + "\r\n");
    Tmux t(d.p.string(), program());
    ASSERT_TRUE(t.to_chooser()) << t.screen();
    const std::string list = t.settled(true);
    std::vector<std::string> names = listed(t.settled(false));
    ASSERT_EQ(names.size(), 7u) << list;

    fs::remove(d.p / "A.KYX");
    fs::remove(d.p / "B.KYX");
    fifo(d, "B.KYX");  // opening it for reading would wait for a writer
    fs::remove(d.p / "C.KYX");
    fs::create_directory(d.p / "C.KYX");
    fs::remove(d.p / "D.KYX");
    fs::create_symlink("D.KYX", d.p / "D.KYX");
    fs::remove(d.p / "E.KYX");
    fs::create_symlink("/dev/zero", d.p / "E.KYX");  // endless, were it read
    fs::remove(d.p / "F.KYX");
    socket_at(d, "F.KYX");
    d.file("G.KYX", "\x1b[1;36mnew G\r\n");  // replaced by another file: its bytes now

    for (size_t i = 0; i < names.size(); ++i) {
        std::string s = view(t);
        if (names[i] == "G.KYX") {
            EXPECT_EQ(s.find("new G"), 0u) << s;
        } else {
            EXPECT_TRUE(empty_view(s)) << names[i] << ":\n" << s;
        }
        ASSERT_TRUE(t.idle()) << t.screen();
        t.keys("Down");
    }
    for (size_t i = 0; i < names.size(); ++i) t.keys("Up");
    EXPECT_EQ(t.settled(true), list);
    t.keys("Escape");
    EXPECT_EQ(t.wait_exit(), 0) << t.screen();
    expect_restored(t);
}

// Permissions do not bite root: there the program runs as nobody.
bool unprivileged(std::string& cmd) {
    cmd = program();
    if (geteuid() != 0) return true;
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0) return false;
    const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups -- ";
    // The build may sit where nobody cannot reach it.
    if (std::system((as_nobody + "test -x " + quote(cmd)).c_str()) != 0) return false;
    cmd = as_nobody + cmd;
    return true;
}

TEST(Dirs, AFileWithoutReadPermissionShowsAsEmpty) {
    REQUIRE_TMUX();
    TempDir d;
    fs::permissions(d.p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    d.file("LOCKED.KYX", "\x1b[1;31msecret\r\n");
    fs::permissions(d.p / "LOCKED.KYX", fs::perms::none);
    std::string cmd;
    if (!unprivileged(cmd)) GTEST_SKIP() << "root, and no setpriv or no way for nobody to run the build";
    Tmux t(d.p.string(), cmd);
    ASSERT_TRUE(t.to_chooser()) << t.screen();
    const std::string list = t.settled(true);
    EXPECT_EQ(listed(t.settled(false)), std::vector<std::string>{"LOCKED.KYX"});
    std::string s = view(t);
    EXPECT_TRUE(empty_view(s)) << s;
    EXPECT_EQ(t.settled(true), list);
    t.keys("Escape");
    EXPECT_EQ(t.wait_exit(), 0) << t.screen();
    expect_restored(t);
}

// The folder itself can be entered but not read: nothing to list.
TEST(Dirs, AFolderWithoutReadPermissionListsNothing) {
    REQUIRE_TMUX();
    TempDir d;
    d.file("HIDDEN.KYX");
    struct Unlock {  // before the folder goes, so it can be emptied
        const fs::path& p;
        ~Unlock() { fs::permissions(p, fs::perms::owner_all); }
    } unlock{d.p};
    fs::permissions(d.p, fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_exec |
                             fs::perms::others_exec);
    std::string cmd;
    if (!unprivileged(cmd)) GTEST_SKIP() << "root, and no setpriv or no way for nobody to run the build";
    Tmux t(d.p.string(), cmd);
    ASSERT_TRUE(t.to_chooser()) << t.screen();
    const std::string list = t.settled(true);
    EXPECT_TRUE(listed(t.settled(false)).empty()) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.idle()) << t.screen();
    EXPECT_EQ(t.settled(true), list);
    t.keys("Escape");
    EXPECT_EQ(t.wait_exit(), 0) << t.screen();
}

TEST(Dirs, TenThousandFiles) {
    REQUIRE_TMUX();
    TempDir d;
    for (int i = 0; i < 10000; ++i) {
        char n[16];
        std::snprintf(n, sizeof n, "F%07d.KYX", i);
        d.file(n, std::string("\x1b[1;35mthis is ") + n + "\r\n");
    }
    Tmux t(d.p.string(), program());
    ASSERT_TRUE(t.to_chooser()) << t.screen();
    std::vector<std::string> first = listed(t.settled(false));
    ASSERT_EQ(first.size(), 11u) << t.screen();
    for (auto& n : first) EXPECT_TRUE(n.size() == 12 && n[0] == 'F' && n.substr(8) == ".KYX") << n;
    for (int i = 0; i < 30; ++i) t.keys("PageDown");
    std::vector<std::string> later = listed(t.settled(false));
    ASSERT_EQ(later.size(), 11u) << t.screen();
    EXPECT_NE(later, first);
    std::string s = view(t);
    EXPECT_EQ(s.find("this is F"), 0u) << s;
    EXPECT_EQ(listed(t.settled(false)), later);
    t.keys("Escape");
    EXPECT_EQ(t.wait_exit(), 0) << t.screen();
    expect_restored(t);
}

TEST(Dirs, NoMatchingFile) {
    REQUIRE_TMUX();
    TempDir d;
    d.file("README.TXT");
    fs::create_directory(d.p / "X.KYX");
    Tmux t(d.p.string(), program());
    ASSERT_TRUE(t.to_chooser()) << t.screen();
    const std::string list = t.settled(true);
    EXPECT_TRUE(listed(t.settled(false)).empty()) << t.screen();
    for (const char* k : {"Enter", "Down", "Up", "PageDown", "PageUp", "Enter"}) t.keys(k);
    ASSERT_TRUE(t.idle()) << t.screen();
    EXPECT_EQ(t.settled(true), list);
    t.keys("Escape");
    EXPECT_EQ(t.wait_exit(), 0) << t.screen();
    expect_restored(t);
}
