// The program against a noisy terminal, in tmux: every way out hands the
// terminal back, a stop and fg repaints, resizes in every phase.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "tempdir.h"
#include "tmux.h"

using namespace th;

namespace {

constexpr const char* chooser = "ESC=QUIT";
constexpr const char* prompt = "[PAUSE]";
constexpr const char* notice = "This screen needs a terminal of 80 x 25";

// One file that builds up for a while (over a second of modelled console
// time), so that something can happen in the middle of it; three pauses.
void slow_pack(const TempDir& d) {
    std::string art;
    for (int i = 0; i < 1200; ++i)
        art += "\x1b[1;3" + std::to_string(i % 8) + "m" + std::to_string(i) +
               " \x1b[0;4" + std::to_string(i % 8) + "m line of a slow picture \x1b[0m\r\n";
    art += "%\x1b[2J\x1b[1;1Hsecond page\r\n%third page\r\n";
    d.file("SLOW.KYX", art);
}

void short_pack(const TempDir& d) { d.file("SHORT.KYX", "\x1b[1;36ma short one\r\n"); }

// The program's pid lands in scratch/pid, so signals can be aimed at it.
std::string traced(const TempDir& scratch) {
    return "sh -c " + quote("echo $$ > " + scratch.path("pid") + "; exec " + program());
}

// Without job control the pane's shell shares the program's process group,
// so a Ctrl-C would end it too before it can note the exit code; a trap
// keeps it (and is reset for the program by exec).
std::string survived(const std::string& cmd) { return "trap : INT QUIT; " + cmd; }

pid_t pid_of(const TempDir& scratch) {
    for (int t = 0; t < 5000; t += 50) {
        std::ifstream f(scratch.path("pid"));
        int pid;
        if (f >> pid && pid > 0) return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

bool blank(const std::string& s) { return s.find_first_not_of(" \n") == std::string::npos; }

void expect_restored(const Tmux& t) {
    EXPECT_TRUE(t.modes_restored());
    EXPECT_EQ(t.format("#{alternate_on}"), "0\n");
    EXPECT_EQ(t.format("#{cursor_flag}"), "1\n");
}

// --- every way out -------------------------------------------------------

enum class Phase { intro, chooser, drawing, prompt };

struct Way {
    const char* name;
    const char* key;  // sent as a key, or else
    int sig;          // sent with kill(2)
    int code;         // the exit code that results
    Phase phase;
    const char* shell_says = nullptr;  // the pane's shell reports a crash on its screen
};

void PrintTo(const Way& w, std::ostream* os) { *os << w.name; }

class WayOut : public ::testing::TestWithParam<Way> {};

TEST_P(WayOut, RestoresModesScreenAndCursor) {
    REQUIRE_TMUX();
    const Way& w = GetParam();
    TempDir d, scratch;
    slow_pack(d);
    Tmux t(d.p.string(), survived(traced(scratch)));
    pid_t pid = pid_of(scratch);
    ASSERT_GT(pid, 0);
    switch (w.phase) {
        case Phase::intro:  // in the middle of the falling letters
            ASSERT_TRUE(t.wait_for("KyX ANSi")) << t.screen();
            break;
        case Phase::chooser:
            ASSERT_TRUE(t.to_chooser()) << t.screen();
            break;
        case Phase::drawing:  // the slow file is still building up
        case Phase::prompt:
            ASSERT_TRUE(t.to_chooser()) << t.screen();
            t.keys("Enter");
            ASSERT_TRUE(t.wait_for(" line of a slow picture")) << t.screen();
            if (w.phase == Phase::prompt) {
                ASSERT_TRUE(t.wait_for(prompt)) << t.screen();
            }
            break;
    }
    if (w.key) {
        t.keys(w.key);
    } else {
        ASSERT_EQ(kill(pid, w.sig), 0);
    }
    ASSERT_EQ(t.wait_exit(10000), w.code) << t.screen();
    expect_restored(t);
    std::string s = t.screen();
    if (w.code == 0) {
        EXPECT_EQ(s.substr(0, s.find('\n')), "Coded By Moonreef  KyX '93");
    } else {
        if (w.shell_says) {
            size_t at = s.find(w.shell_says);
            EXPECT_NE(at, std::string::npos) << s;
            if (at != std::string::npos) s.erase(at, std::strlen(w.shell_says));
        }
        EXPECT_TRUE(blank(s)) << s;  // the shell's screen as it was, nothing left over
    }
}

const Way ways[] = {
    {"Esc", "Escape", 0, 0, Phase::chooser},
    {"CtrlC", "C-c", 0, 128 + SIGINT, Phase::chooser},
    {"CtrlBackslash", "'C-\\'", 0, 128 + SIGQUIT, Phase::chooser},
    {"Term", nullptr, SIGTERM, 128 + SIGTERM, Phase::chooser},
    {"Hup", nullptr, SIGHUP, 128 + SIGHUP, Phase::chooser},
    {"Quit", nullptr, SIGQUIT, 128 + SIGQUIT, Phase::chooser},
    {"CtrlCInIntro", "C-c", 0, 128 + SIGINT, Phase::intro},
    {"TermInIntro", nullptr, SIGTERM, 128 + SIGTERM, Phase::intro},
    {"HupInIntro", nullptr, SIGHUP, 128 + SIGHUP, Phase::intro},
    {"CtrlCWhileDrawing", "C-c", 0, 128 + SIGINT, Phase::drawing},
    {"TermWhileDrawing", nullptr, SIGTERM, 128 + SIGTERM, Phase::drawing},
    {"QuitWhileDrawing", "'C-\\'", 0, 128 + SIGQUIT, Phase::drawing},
    {"HupAtPrompt", nullptr, SIGHUP, 128 + SIGHUP, Phase::prompt},
    // A crash hands the terminal back too, then dies of its signal.
    {"Segv", nullptr, SIGSEGV, 128 + SIGSEGV, Phase::chooser, "Segmentation fault"},
    {"AbrtWhileDrawing", nullptr, SIGABRT, 128 + SIGABRT, Phase::drawing, "Aborted"},
    // Every other signal that ends a process by default does the same (a
    // broken pipe is the one the shell does not name).
    {"Pipe", nullptr, SIGPIPE, 128 + SIGPIPE, Phase::chooser},
    {"Usr1", nullptr, SIGUSR1, 128 + SIGUSR1, Phase::chooser, "User defined signal 1"},
    {"Usr2WhileDrawing", nullptr, SIGUSR2, 128 + SIGUSR2, Phase::drawing, "User defined signal 2"},
    {"Alrm", nullptr, SIGALRM, 128 + SIGALRM, Phase::chooser, "Alarm clock"},
    {"VtalrmInIntro", nullptr, SIGVTALRM, 128 + SIGVTALRM, Phase::intro, "Virtual timer expired"},
    {"Prof", nullptr, SIGPROF, 128 + SIGPROF, Phase::prompt, "Profiling timer expired"},
    {"Xcpu", nullptr, SIGXCPU, 128 + SIGXCPU, Phase::chooser, "CPU time limit exceeded"},
    {"Xfsz", nullptr, SIGXFSZ, 128 + SIGXFSZ, Phase::chooser, "File size limit exceeded"},
    {"Poll", nullptr, SIGPOLL, 128 + SIGPOLL, Phase::chooser, "I/O possible"},
    {"Realtime", nullptr, SIGRTMIN + 3, 128 + SIGRTMIN + 3, Phase::chooser, "Real-time signal 3"},
};
INSTANTIATE_TEST_SUITE_P(Terminal, WayOut, ::testing::ValuesIn(ways),
                         [](const auto& i) { return std::string(i.param.name); });

// --- the terminal closing ------------------------------------------------

bool gone(pid_t pid, int timeout_ms) {
    for (int t = 0; t < timeout_ms; t += 50) {
        std::ifstream st("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(st, line)) return true;
        size_t r = line.rfind(')');
        if (r != std::string::npos && r + 2 < line.size() && line[r + 2] == 'Z') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

pid_t parent_of(pid_t pid) {
    std::ifstream st("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(st, line);
    size_t r = line.rfind(')');
    if (r == std::string::npos) return -1;
    std::istringstream rest(line.substr(r + 2));
    char state;
    int ppid = -1;
    rest >> state >> ppid;
    return ppid;
}

// The window is closed under it: tmux drops the pane's terminal.
TEST(Terminal, ClosingThePaneEndsTheProgram) {
    REQUIRE_TMUX();
    for (bool in_chooser : {false, true}) {
        TempDir d, scratch;
        slow_pack(d);
        Tmux t(d.p.string(), traced(scratch));
        pid_t pid = pid_of(scratch);
        ASSERT_GT(pid, 0);
        if (in_chooser) {
            ASSERT_TRUE(t.to_chooser()) << t.screen();
        } else {
            ASSERT_TRUE(t.wait_for("KyX ANSi")) << t.screen();
        }
        t.tmux("kill-pane -t 0");
        EXPECT_TRUE(gone(pid, 5000)) << (in_chooser ? "chooser" : "intro");
        if (!gone(pid, 0)) kill(pid, SIGKILL);
    }
}

// End of input with no signal at all: the program sits on a terminal of
// its own (script(1) inside the pane) whose master goes away, while the
// session leader there ignores the hangup.
TEST(Terminal, EndOfInputEndsTheProgram) {
    REQUIRE_TMUX();
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
    for (bool in_chooser : {false, true}) {
        TempDir d, scratch;
        slow_pack(d);
        std::string inner = "trap '' HUP; echo $$ > " + scratch.path("leader") + "; " + traced(scratch) +
                            "; echo $? > " + scratch.path("code");
        Tmux t(d.p.string(), "script -qec " + quote("sh -c " + quote(inner)) + " /dev/null");
        pid_t pid = pid_of(scratch);
        ASSERT_GT(pid, 0);
        if (in_chooser) {
            ASSERT_TRUE(t.to_chooser()) << t.screen();
        } else {
            ASSERT_TRUE(t.wait_for("KyX ANSi")) << t.screen();
        }
        std::ifstream leader(scratch.path("leader"));
        int leader_pid = 0;
        ASSERT_TRUE(leader >> leader_pid);
        pid_t script_pid = parent_of(leader_pid);
        ASSERT_GT(script_pid, 1);
        ASSERT_EQ(kill(script_pid, SIGKILL), 0);  // no chance to pass a signal on
        EXPECT_TRUE(gone(pid, 5000)) << (in_chooser ? "chooser" : "intro");
        int code = -1;
        for (int i = 0; i < 100 && !(std::ifstream(scratch.path("code")) >> code); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(code, 0);  // as after Esc, less the credit: there is nowhere to write it
        if (!gone(pid, 0)) kill(pid, SIGKILL);
    }
}

// Out of stack on the way to the chooser: it either gets there, or the
// crash, handled on a stack of its own, still hands the terminal back.
TEST(Terminal, ASmallStackReachesTheChooserOrHandsTheTerminalBack) {
    REQUIRE_TMUX();
    TempDir d;
    short_pack(d);
    Tmux t(d.p.string(), "ulimit -s 200; " + program());
    ASSERT_TRUE(t.wait_for(prompt)) << t.screen();
    t.keys("Space");
    for (int ms = 0; ms < 10000 && t.screen().find(chooser) == std::string::npos; ms += 50) {
        if (std::ifstream(t.dir / "code")) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (t.screen().find(chooser) != std::string::npos) t.keys("Escape");
    int code = t.wait_exit(10000);
    EXPECT_TRUE(code == 0 || code == 128 + SIGSEGV) << code;
    expect_restored(t);
}

// --- Ctrl-Z and fg -------------------------------------------------------

// An interactive shell in the pane gives job control.
struct Shell {
    TempDir scratch;
    Tmux t;
    explicit Shell(const TempDir& d)
        : t(d.p.string(), "env -i PATH=/usr/bin:/bin TERM=screen PS1='$ ' bash --norc --noprofile -i") {}
    void line(const std::string& s) const {
        t.literal(s);
        t.keys("Enter");
    }
    std::string modes() const {
        std::filesystem::remove(scratch.path("modes"));
        line("stty -g > " + scratch.path("modes.tmp") + " && mv " + scratch.path("modes.tmp") + " " +
             scratch.path("modes"));
        for (int i = 0; i < 100; ++i) {
            std::ifstream f(scratch.path("modes"));
            std::string m;
            if (std::getline(f, m)) return m;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "";
    }
};

TEST(Terminal, CtrlZThenFgRepaintsEverything) {
    REQUIRE_TMUX();
    TempDir d;
    slow_pack(d);
    Shell sh(d);
    const Tmux& t = sh.t;
    ASSERT_TRUE(t.wait_for("$ ", 5000)) << t.screen();
    std::string before = sh.modes();
    ASSERT_FALSE(before.empty());
    sh.line("clear; " + program());
    ASSERT_TRUE(t.to_chooser()) << t.screen();
    t.keys("Down");
    const std::string list = t.settled(true);

    t.keys("C-z");
    ASSERT_TRUE(t.wait_for("Stopped", 5000)) << t.screen();
    EXPECT_EQ(t.format("#{alternate_on}"), "0\n");
    EXPECT_EQ(t.format("#{cursor_flag}"), "1\n");
    EXPECT_EQ(sh.modes(), before);
    sh.line("fg");
    ASSERT_TRUE(t.wait_for(chooser, 5000)) << t.screen();
    EXPECT_EQ(t.settled(true), list);

    // Stopped in the middle of a picture, it goes on drawing where it was.
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for(" line of a slow picture")) << t.screen();
    t.keys("C-z");
    ASSERT_TRUE(t.wait_for("Stopped", 5000)) << t.screen();
    EXPECT_EQ(t.format("#{alternate_on}"), "0\n");
    sh.line("fg");
    ASSERT_TRUE(t.wait_for(prompt)) << t.screen();
    EXPECT_NE(t.screen().find("1199  line of a slow picture"), std::string::npos) << t.screen();
    t.keys("Space");
    ASSERT_TRUE(t.wait_for("second page")) << t.screen();
    t.keys("Space");
    ASSERT_TRUE(t.wait_for("third page")) << t.screen();
    t.keys("Space");
    ASSERT_TRUE(t.wait_for(chooser)) << t.screen();
    EXPECT_EQ(t.settled(true), list);

    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("Coded By Moonreef", 5000)) << t.screen();
    EXPECT_EQ(t.format("#{alternate_on}"), "0\n");
    EXPECT_EQ(t.format("#{cursor_flag}"), "1\n");
    EXPECT_EQ(sh.modes(), before);
}

// Run straight in the pane, with no shell to stop it for, Ctrl-Z changes
// nothing: the program must not hand the terminal back and go on unseen.
TEST(Terminal, CtrlZWithoutJobControlGoesOn) {
    REQUIRE_TMUX();
    TempDir d;
    short_pack(d);
    Tmux t(d.p.string(), program());
    ASSERT_TRUE(t.to_chooser()) << t.screen();
    const std::string list = t.settled(true);
    t.keys("C-z");
    ASSERT_TRUE(t.idle()) << t.screen();
    EXPECT_EQ(t.format("#{alternate_on}"), "1\n");
    EXPECT_EQ(t.settled(true), list);
    t.keys("Enter");
    EXPECT_TRUE(t.wait_for("a short one")) << t.screen();
    t.keys("Space");
    ASSERT_TRUE(t.wait_for(chooser)) << t.screen();
    t.keys("Escape");
    EXPECT_EQ(t.wait_exit(), 0);
    expect_restored(t);
}

// --- resizing ------------------------------------------------------------

// Many sizes in one tmux command, so the signals come as fast as tmux can
// send them; the last one is 80 x 25.
void storm(Tmux& t, int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string cmd;
    for (int i = 0; i < n; ++i) {
        int w = 10 + int(rng() % 140), h = 3 + int(rng() % 50);
        cmd += "resize-window -t 0 -x " + std::to_string(w) + " -y " + std::to_string(h) + " \\; ";
    }
    t.tmux(cmd + "resize-window -t 0 -x 80 -y 25");
    t.w = 80;
    t.h = 25;
}

void shrink(Tmux& t) {
    t.resize(60, 20);
    ASSERT_TRUE(t.wait_for(notice, 5000)) << t.screen();
    EXPECT_TRUE(t.wait_for("this one is 60 x 20", 5000)) << t.screen();
}

// The same program in two panes: one is disturbed, the other shows what it
// should have looked like.
struct Pair {
    TempDir d;
    std::unique_ptr<Tmux> hit, ref;
    explicit Pair(void (*pack)(const TempDir&) = slow_pack, int w = 80, int h = 25) {
        pack(d);
        hit = std::make_unique<Tmux>(d.p.string(), program(), w, h);
        ref = std::make_unique<Tmux>(d.p.string(), program());
    }
    void keys(const std::string& k) const {
        hit->keys(k);
        ref->keys(k);
    }
    void to_chooser() const {
        ASSERT_TRUE(hit->to_chooser()) << hit->screen();
        ASSERT_TRUE(ref->to_chooser()) << ref->screen();
    }
    // Waits for text in both, then compares them with their colours.
    void same_at(const std::string& text) const {
        ASSERT_TRUE(ref->wait_for(text)) << ref->screen();
        ASSERT_TRUE(hit->wait_for(text)) << hit->screen();
        EXPECT_EQ(hit->settled(true), ref->settled(true)) << hit->screen();
    }
};

TEST(Resize, DuringTheIntro) {
    REQUIRE_TMUX();
    Pair p;
    ASSERT_TRUE(p.hit->wait_for("KyX ANSi")) << p.hit->screen();
    shrink(*p.hit);
    p.hit->resize(80, 25);
    storm(*p.hit, 40, 1);
    p.same_at(prompt);
}

TEST(Resize, StartingTooSmall) {
    REQUIRE_TMUX();
    Pair p(slow_pack, 50, 10);
    ASSERT_TRUE(p.hit->wait_for(notice, 5000)) << p.hit->screen();
    EXPECT_TRUE(p.hit->wait_for("this one is 50 x 10", 5000)) << p.hit->screen();
    p.hit->resize(80, 25);
    p.same_at(prompt);
}

TEST(Resize, InTheChooserNoKeyIsLost) {
    REQUIRE_TMUX();
    Pair p;
    ASSERT_NO_FATAL_FAILURE(p.to_chooser());
    shrink(*p.hit);
    p.keys("Down");  // typed while only the notice shows
    storm(*p.hit, 40, 2);
    p.keys("Up");
    p.keys("Down");
    p.same_at(chooser);
    // Larger than needed: the screen sits in the middle.
    std::string want = p.ref->settled(false);
    p.hit->resize(100, 31);
    std::string moved;  // drawn at the new size: every row 10 columns on
    std::istringstream rows(want);
    for (std::string r; std::getline(rows, r);) moved += std::string(10, ' ') + r + "\n";
    moved.pop_back();
    EXPECT_TRUE(p.hit->wait_for(moved, 5000)) << p.hit->screen();
    std::string got = p.hit->settled(false);
    std::istringstream ws(want), gs(got);
    std::string wl, gl;
    for (int y = 0; y < 3; ++y) std::getline(gs, gl);
    for (int y = 0; y < 25; ++y) {
        std::getline(ws, wl);
        std::getline(gs, gl);
        EXPECT_EQ(gl, std::string(10, ' ') + wl) << "row " << y + 1;
    }
    p.hit->resize(80, 25);
    p.same_at(chooser);
}

TEST(Resize, WhileAPictureIsDrawnAndAtItsPrompts) {
    REQUIRE_TMUX();
    Pair p;
    ASSERT_NO_FATAL_FAILURE(p.to_chooser());
    p.keys("Enter");
    ASSERT_TRUE(p.hit->wait_for(" line of a slow picture")) << p.hit->screen();
    shrink(*p.hit);
    storm(*p.hit, 40, 3);
    p.same_at(prompt);
    shrink(*p.hit);
    p.keys("Space");  // both typed while small: second page, then third
    ASSERT_TRUE(p.hit->idle()) << p.hit->screen();
    p.keys("Space");
    ASSERT_TRUE(p.hit->idle()) << p.hit->screen();
    EXPECT_NE(p.hit->screen().find(notice), std::string::npos) << p.hit->screen();
    p.hit->resize(80, 25);
    p.same_at("third page");
}

TEST(Resize, DuringTheFade) {
    REQUIRE_TMUX();
    Pair p(short_pack);
    ASSERT_NO_FATAL_FAILURE(p.to_chooser());
    const std::string list = p.hit->settled(true);
    p.keys("Enter");
    p.same_at(prompt);
    p.keys("Space");
    p.hit->resize(60, 20);
    p.hit->resize(80, 25);
    storm(*p.hit, 20, 4);
    p.same_at(chooser);
    EXPECT_EQ(p.hit->settled(true), list);
    p.keys("Escape");
    EXPECT_EQ(p.hit->wait_exit(), 0);
    expect_restored(*p.hit);
}

// --- what the terminal can do -------------------------------------------

// No cursor addressing: one line on standard error, exit 1, and the
// terminal as it was (no alternate screen, no mode changed, nothing drawn).
TEST(Terminals, WithoutCursorAddressingTheProgramRefusesAtOnce) {
    REQUIRE_TMUX();
    struct Case {
        const char* env;
        const char* says;
    };
    const Case cases[] = {
        {"TERM=dumb", "TERM=dumb: no terminfo entry that can move the cursor"},
        {"TERM=vt52", "TERM=vt52: its terminfo entry moves the cursor with other than ANSI"},
        {"TERM=kyx-no-such-terminal", "TERM=kyx-no-such-terminal: no terminfo entry"},
        {"TERM=$(printf 'x\\033]0;y')", "TERM=x?]0;y: no terminfo entry"},  // shown, never sent
        {"-u TERM", "TERM is not set"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.env);
        TempDir d, scratch;
        short_pack(d);
        Tmux t(d.p.string(), "env " + std::string(k.env) + " " + program() + " 2> " + scratch.path("err"));
        EXPECT_EQ(t.wait_exit(), 1);
        expect_restored(t);
        EXPECT_TRUE(blank(t.screen())) << t.screen();
        std::ifstream f(scratch.path("err"));
        std::string line, more;
        std::getline(f, line);
        EXPECT_NE(line.find(k.says), std::string::npos) << line;
        EXPECT_EQ(line.rfind("kyx-pakv: ", 0), 0u) << line;
        EXPECT_FALSE(std::getline(f, more)) << "one line only";
    }
}

// A terminal without colours (vt100's entry has none): bold and reverse,
// never a colour, and the chooser's bar still shows where it is.
TEST(Terminals, WithoutColoursBoldAndReverse) {
    REQUIRE_TMUX();
    TempDir d;
    short_pack(d);
    d.file("OTHER.KYX", "other\r\n");
    Tmux t(d.p.string(), "env -u COLORTERM TERM=vt100 " + program());
    ASSERT_TRUE(t.to_chooser()) << t.screen();
    std::string s = t.settled(true);
    // Every SGR parameter tmux reports: 39 and 49 are its own "default".
    bool reverse = false;
    for (size_t at = s.find("\x1b["); at != std::string::npos; at = s.find("\x1b[", at + 1)) {
        size_t end = s.find_first_not_of("0123456789;", at + 2);
        if (end == std::string::npos || s[end] != 'm') continue;
        std::istringstream ps(s.substr(at + 2, end - at - 2));
        for (std::string p; std::getline(ps, p, ';');) {
            int v = p.empty() ? 0 : std::stoi(p);
            reverse = reverse || v == 7;
            bool colour = (v >= 30 && v <= 38) || (v >= 40 && v <= 48) || (v >= 90 && v <= 107);
            EXPECT_FALSE(colour) << "SGR " << v;
        }
    }
    EXPECT_TRUE(reverse) << s;
    t.keys("Escape");
    EXPECT_EQ(t.wait_exit(), 0);
    expect_restored(t);
}

// --- bursts of keys ------------------------------------------------------

// More keys in one read than the key buffer holds, as a paste gives: the
// rest is decoded as the buffer empties, and the key after still counts.
TEST(Burst, APasteAtTheChooserThenEscLeaves) {
    REQUIRE_TMUX();
    TempDir d;
    short_pack(d);
    Tmux t(d.p.string(), program());
    ASSERT_TRUE(t.to_chooser()) << t.screen();
    t.literal(std::string(300, 'x'));
    ASSERT_TRUE(t.idle()) << t.screen();
    t.keys("Escape");
    EXPECT_EQ(t.wait_exit(5000), 0) << t.screen();
    expect_restored(t);
}

TEST(Burst, APasteAtAPausePromptAnswersAPromptAKey) {
    REQUIRE_TMUX();
    TempDir d;
    d.file("PAUSES.KYX", "first\r\n" + std::string(300, '%') + "after the pauses\r\n");
    Tmux t(d.p.string(), program());
    ASSERT_TRUE(t.to_chooser()) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("first")) << t.screen();
    ASSERT_TRUE(t.wait_for(prompt)) << t.screen();
    t.literal(std::string(300, 'x'));
    ASSERT_TRUE(t.wait_for("after the pauses", 5000)) << t.screen();
    t.keys("Escape");  // the closing prompt
    ASSERT_TRUE(t.wait_for(chooser, 5000)) << t.screen();
    t.keys("Escape");
    EXPECT_EQ(t.wait_exit(5000), 0) << t.screen();
    expect_restored(t);
}

}  // namespace
