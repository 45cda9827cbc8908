// Standard input, output and error redirected or closed, and no controlling
// terminal. The viewer draws on /dev/tty, so it runs whatever its standard
// streams are; without a terminal it says so once and fails, at once,
// having touched nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tempdir.h"
#include "tmux.h"

using namespace th;

namespace {

void pack(const TempDir& d) { d.file("ART.KYX", "\x1b[1;33mPicture\x1b[0m\r\n"); }

struct Streams {
    const char* name;
    std::string before, after;  // around the program on the command line; OUT is a scratch file
};

const std::vector<Streams> runnable = {
    {"StdinFromDevNull", "", "</dev/null"},
    {"StdinFromAnEndlessPipe", "yes |", ""},
    {"StdinClosed", "", "<&-"},
    {"StdoutToAFile", "", ">OUT"},
    {"StdoutToAPipe", "", "| cat >OUT"},
    {"StdoutClosed", "", ">&-"},
    {"StderrToAFile", "", "2>OUT"},
    {"StderrClosed", "", "2>&-"},
    {"AllThreeClosed", "", "<&- >&- 2>&-"},
    {"AllThreeOnDevNull", "", "</dev/null >/dev/null 2>/dev/null"},
};

std::string replace(std::string s, const std::string& from, const std::string& to) {
    for (size_t i; (i = s.find(from)) != std::string::npos;) s.replace(i, from.size(), to);
    return s;
}

void PrintTo(const Streams& s, std::ostream* os) { *os << s.name; }

class Runs : public testing::TestWithParam<Streams> {};

// The terminal is there: the viewer works as usual and hands it back.
TEST_P(Runs, OnTheTerminalWhateverTheStreams) {
    REQUIRE_TMUX();
    TempDir d, scratch;
    pack(d);
    const std::string out = scratch.path("out");
    std::string cmd = GetParam().before + " " + program() + " " + replace(GetParam().after, "OUT", quote(out));
    Tmux t(d.p.string(), cmd, 80, 25);
    ASSERT_TRUE(t.wait_for("[PAUSE]")) << t.screen();
    t.keys("Space");
    ASSERT_TRUE(t.wait_for("ART.KYX")) << t.screen();
    const std::string list = t.settled(true);
    t.keys("Enter");
    ASSERT_TRUE(press_until(t, list)) << t.screen();
    t.keys("Escape");
    ASSERT_EQ(t.wait_exit(), 0) << t.screen();
    std::string s = t.screen();
    EXPECT_EQ(s.substr(0, s.find('\n')), "Coded By Moonreef  KyX '93");
    EXPECT_TRUE(t.modes_restored());
    EXPECT_EQ(t.format("#{alternate_on}"), "0\n");
    EXPECT_EQ(t.format("#{cursor_flag}"), "1\n");
    // Nothing of the screen goes to the streams: it is all on the terminal.
    std::error_code ec;
    if (std::filesystem::exists(out)) {
        EXPECT_EQ(std::filesystem::file_size(out, ec), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, Runs, testing::ValuesIn(runnable),
                         [](const testing::TestParamInfo<Streams>& i) { return std::string(i.param.name); });

const std::string message = "kyx-pakv: needs a terminal to draw on";

// In a terminal, but not its controlling one: the message lands on the
// screen, and the terminal's modes are as they were.
TEST(NoTerminal, SaysSoOnTheScreenItCannotUse) {
    REQUIRE_TMUX();
    TempDir d;
    pack(d);
    Tmux t(d.p.string(), "setsid -w " + program(), 80, 25);
    int code = t.wait_exit();
    EXPECT_EQ(code, 1) << t.screen();
    EXPECT_NE(t.screen().find(message), std::string::npos) << t.screen();
    EXPECT_TRUE(t.modes_restored());
    EXPECT_EQ(t.format("#{alternate_on}"), "0\n");
}

// No terminal at all, with every mix of streams: one line on standard error
// when there is one, exit 1, and never a wait.
TEST(NoTerminal, FailsAtOnceWhateverTheStreams) {
    TempDir d;
    pack(d);
    struct Case {
        std::string before, after;
        bool message;
    };
    const std::vector<Case> cases = {
        {"", "</dev/null 2>&1 >/dev/null", true},
        {"", "<&- 2>&1 >&-", true},
        {"yes |", "2>&1 >/dev/null", true},
        {"", "</dev/null >/dev/null 2>&-", false},
        {"", "<&- >&- 2>&-", false},
    };
    for (const Case& k : cases) {
        std::string cmd = k.before + " timeout 20 setsid -w " + program() + " " + k.after;
        SCOPED_TRACE(cmd);
        std::string got = run("cd " + quote(d.p.string()) + " && { " + cmd + "; echo \"exit $?\"; } 2>&1");
        std::string last = got.substr(got.rfind("exit "));
        EXPECT_EQ(last, "exit 1\n") << got;  // 124 would be the timeout
        std::string said = got.substr(0, got.rfind("exit "));
        if (k.message) {
            EXPECT_EQ(said.rfind(message, 0), 0u) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        } else {
            EXPECT_EQ(said, "");
        }
    }
}

}  // namespace
