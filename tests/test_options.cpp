// The command line: options parsed into one struct, and what the program
// says and returns before it touches the terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"
#include "tempdir.h"
#include "tmux.h"

using namespace th;

namespace {

// What one call of kyx::parse gave back. The message is copied out of parse's local buffer; the
// table test reads only the number of paths from a stored result, not the paths themselves.
struct Parse {
    kyx::Parsed result;
    kyx::Options o;
    std::string why;
};

// Builds the argument vector as main would receive it: program name first, writable strings, and a
// null pointer at the end that the count leaves out.
Parse parse(std::vector<std::string> args) {
    args.insert(args.begin(), "kyx-pakv");
    std::vector<char*> argv;
    // The pointers are taken only after the program name has been inserted, because the insertion
    // may move the strings.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Parse p;
    char why[512];
    p.result = kyx::parse(int(args.size()), argv.data(), p.o, why, int(sizeof why));
    // The buffer is copied whatever the result, so kyx::parse has to leave a terminated string
    // there on success too.
    p.why = why;
    return p;
}

}  // namespace

TEST(Options, Parse) {
    using P = kyx::Parsed;
    // For rows that expect P::bad only args and result count; the remaining columns are fillers.
    struct Case {
        std::vector<std::string> args;
        P result;
        bool modern, all, no_intro;
        unsigned byte_cost_us;
        int npaths;
    };
    // modern is true in just those rows that have a path. The byte cost fits 10,000,000 / baud
    // rounded down: 2400 gives 4166, 9600 gives 1041 and 115200 gives 86. --instant sets it to 0
    // even when --baud comes after it. The rows with 2399 and 115201 lie just outside the accepted
    // range.
    const std::vector<Case> cases = {
        {{}, P::run, false, false, false, 0, 0},
        {{"pack.zip"}, P::run, true, false, false, 0, 1},
        {{"-a", "-n", "a", "b"}, P::run, true, true, true, 0, 2},
        {{"-an", "a"}, P::run, true, true, true, 0, 1},
        {{"--all", "--no-intro"}, P::run, false, true, true, 0, 0},
        {{"--baud", "2400"}, P::run, false, false, false, 4166, 0},
        {{"--baud=115200", "x"}, P::run, true, false, false, 86, 1},
        {{"--instant", "--baud", "9600"}, P::run, false, false, false, 0, 0},
        {{"--", "-n", "--all"}, P::run, true, false, false, 0, 2},
        {{"-"}, P::run, true, false, false, 0, 1},
        {{"-h"}, P::help, false, false, false, 0, 0},
        {{"x", "--help"}, P::help, true, false, false, 0, 1},
        {{"-V"}, P::version, false, false, false, 0, 0},
        {{"--version"}, P::version, false, false, false, 0, 0},
        {{"--baud", "2399"}, P::bad, false, false, false, 0, 0},
        {{"--baud", "115201"}, P::bad, false, false, false, 0, 0},
        {{"--baud", "96OO"}, P::bad, false, false, false, 0, 0},
        {{"--baud="}, P::bad, false, false, false, 0, 0},
        {{"--baud"}, P::bad, false, false, false, 0, 0},
        {{"--all=1"}, P::bad, false, false, false, 0, 0},
        {{"--colour"}, P::bad, false, false, false, 0, 0},
        {{"--al", "--no", "--in"}, P::run, false, true, true, 0, 0},  // unique abbreviations
        {{"x", "-n", "--baud=9600", "y"}, P::run, true, false, true, 1041, 2},
        {{"-x"}, P::bad, false, false, false, 0, 0},
        {{"-ax"}, P::bad, false, false, false, 0, 0},
    };
    for (const auto& t : cases) {
        std::string line;
        for (auto& a : t.args) line += a + " ";
        SCOPED_TRACE(line);
        Parse p = parse(t.args);
        ASSERT_EQ(p.result, t.result) << p.why;
        // A refused command line must give a reason without a line break. The options are not
        // compared, since the table promises nothing about them.
        if (t.result == P::bad) {
            EXPECT_FALSE(p.why.empty());
            EXPECT_EQ(p.why.find('\n'), std::string::npos);
            continue;
        }
        EXPECT_EQ(p.o.modern, t.modern);
        EXPECT_EQ(p.o.all, t.all);
        EXPECT_EQ(p.o.no_intro, t.no_intro);
        EXPECT_EQ(p.o.byte_cost_us, t.byte_cost_us);
        EXPECT_EQ(p.o.npaths, t.npaths);
    }
    // After "--" even a word with a dash in front is a path.
    EXPECT_EQ(parse({"a", "--", "-b"}).o.paths[1], std::string("-b"));
    // Paths keep the order they were given in, the options among them taken
    // out (read within the full expression, while parse's strings live).
    auto joined = [](const Parse& p) {
        std::string s;
        for (int i = 0; i < p.o.npaths; ++i) s += std::string(p.o.paths[size_t(i)]) + " ";
        return s;
    };
    EXPECT_EQ(joined(parse({"b", "-n", "a", "--all", "c"})), "b a c ");
    // One path more than fits must be refused, not dropped silently.
    std::vector<std::string> many(kyx::max_paths + 1, "p");
    EXPECT_EQ(parse(many).result, P::bad);
}

// Run without a terminal: anything that reached the terminal set-up would
// say it needs one and end with 1.
TEST(Options, AnswersBeforeTheTerminal) {
    // out_has may stand anywhere in the output, while err_has must be at the very start of
    // standard error.
    struct Case {
        std::string args;
        int code;
        std::string out_has, err_has;
    };
    // In the last row the shell's printf puts a real ESC into the option's name. The message must
    // show it as "?", so an argument can't send a control sequence through the error text.
    const std::vector<Case> cases = {
        {"--help", 0, "usage: kyx-pakv [OPTIONS] [PATH...]", ""},
        {"-h", 0, "16384 entries", ""},
        {"--version", 0, std::string("kyx-pakv ") + KYX_VERSION + "\n", ""},
        {"-V", 0, "kyx-pakv ", ""},
        {"--bogus", 2, "", "kyx-pakv: unknown option '--bogus' (see --help)\n"},
        {"--baud 300", 2, "", "kyx-pakv: option '--baud' needs a number from 2400 to 115200 (see --help)\n"},
        {"--baud", 2, "", "kyx-pakv: option '--baud' needs a number from 2400 to 115200 (see --help)\n"},
        {"--all=1", 2, "", "kyx-pakv: option '--all' takes no value (see --help)\n"},
        {"-ax", 2, "", "kyx-pakv: unknown option '-x' (see --help)\n"},
        {"$(printf -- '--\\033[2J')", 2, "", "kyx-pakv: unknown option '--?[2J' (see --help)\n"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.args);
        TempDir d;
        // setsid starts the program in a new session, which has no controlling terminal, and
        // standard input is /dev/null. Both outputs go to files in the temporary folder, so the
        // only text run returns is the exit status from echo.
        std::string cmd = "cd " + quote(d.p.string()) + " && setsid " + program() + " " + t.args +
                          " </dev/null >out 2>err; echo $?";
        EXPECT_EQ(run(cmd), std::to_string(t.code) + "\n");
        std::string out = run("cat " + quote(d.path("out"))), err = run("cat " + quote(d.path("err")));
        if (t.code == 0) {
            EXPECT_NE(out.find(t.out_has), std::string::npos) << out;
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(out, "");
            EXPECT_EQ(err.find(t.err_has), 0u) << err;
            // Exactly one newline: a mistake on the command line gets one line of explanation,
            // without the whole help text after it.
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        }
    }
    // Every write to /dev/full fails as if the disk were full. Help that could not be written must
    // end with 1, not claim success.
    EXPECT_EQ(run("setsid " + program() + " --help </dev/null >/dev/full 2>/dev/null; echo $?"), "1\n");
}

TEST(Options, HelpNamesEveryOptionAndExitCode) {
    std::string help = run("setsid " + program() + " --help </dev/null");
    for (const char* s : {"-a, --all", "-n, --no-intro", "--baud N", "--instant", "-h, --help", "-V, --version",
                          "Backspace", "Home End", "exit status", "128+n"})
        EXPECT_NE(help.find(s), std::string::npos) << s;
    std::istringstream in(help);
    // getline removes the newline, so a line may fill all 80 columns of a standard terminal but
    // not wrap.
    for (std::string line; std::getline(in, line);) EXPECT_LE(line.size(), 80u) << line;
}
