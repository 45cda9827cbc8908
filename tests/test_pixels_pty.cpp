// The start-up question on a pty of the test's own, the test answering as
// a terminal would: a terminal that says no (or nothing) gets the text
// screen byte for byte as with --pixels off, only the question in front;
// tmux and screen are not asked at all; one that says yes gets pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "pty.h"
#include "tempdir.h"

namespace {

namespace fs = std::filesystem;

constexpr char question[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[16t\x1b[c";

struct Session {
    std::string out;    // until Esc
    std::string leave;  // after it
    int status = -1;
};

// kyx-pakv -n --instant ARGS in dir on a 100 x 30 pty; answer goes back
// when the question has come; the output until the list has been quiet
// for a while, then Esc.
Session run(const std::string& dir, const std::vector<std::string>& args, const std::string& answer,
            const char* tmux = nullptr, int signal = 0) {
    int master = -1;
    winsize ws{};
    ws.ws_row = 30;
    ws.ws_col = 100;
    ws.ws_xpixel = 1000;
    ws.ws_ypixel = 600;
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("TERM", "xterm-256color", 1);
        setenv("COLORTERM", "truecolor", 1);
        unsetenv("STY");
        if (tmux) setenv("TMUX", tmux, 1);
        else unsetenv("TMUX");
        std::string p = std::string(KYX_BINARY_DIR) + "/kyx-pakv";
        std::vector<char*> argv{p.data(), const_cast<char*>("-n"), const_cast<char*>("--instant")};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(p.c_str(), argv.data());
        _exit(127);
    }
    Session s;
    bool answered = answer.empty();
    auto quiet_since = std::chrono::steady_clock::now();
    auto end = quiet_since + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            char buf[4096];
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            s.out.append(buf, size_t(n));
            quiet_since = std::chrono::steady_clock::now();
            if (!answered && s.out.find("\x1b[c") != std::string::npos) {
                answered = true;
                if (write(master, answer.data(), answer.size()) < 0) break;
            }
        } else if (std::chrono::steady_clock::now() - quiet_since > std::chrono::milliseconds(800) &&
                   s.out.size() > 1000) {
            break;
        }
    }
    if (signal) kill(pid, signal);
    else if (write(master, "\x1b", 1) < 0) {
    }
    // The way out, read so that it is not held up.
    for (int t = 0; t < 100 && (s.status = th::ended(pid, 0)) == -1; ++t) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            char buf[4096];
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            s.leave.append(buf, size_t(n));
        }
    }
    if (s.status == -1) {
        kill(pid, SIGKILL);
        s.status = th::ended(pid, 5000);
    }
    close(master);
    return s;
}

std::string without_question(const std::string& s) {
    std::string r = s;
    size_t at = r.find(question);
    if (at != std::string::npos) r.erase(at, sizeof question - 1);
    return r;
}

struct PixelsPty : ::testing::Test {
    th::TempDir d;
    void SetUp() override {
        for (const char* f : {"BYE.KYX", "CHARSET.KYX", "SUNSET.KYX"})
            fs::copy_file(fs::path(KYX_SOURCE_DIR) / "demo" / f, d.p / f);
    }
};

TEST_F(PixelsPty, ATerminalThatSaysNoGetsTheTextScreenByteForByte) {
    Session off = run(d.p.string(), {"--pixels", "off"}, "");
    ASSERT_GT(off.out.size(), 1000u);
    EXPECT_EQ(off.out.find("\x1b_G"), std::string::npos) << "--pixels off asks nothing";
    EXPECT_EQ(off.out.find("\x1b[c"), std::string::npos);
    struct Case {
        const char* name;
        std::string answer;
    } cases[] = {
        {"device attributes without sixel", "\x1b[?62;1;6c"},
        {"a refusal of the graphics query", "\x1b_Gi=31;ENOTSUPPORTED\x1b\\\x1b[?1;2c"},
        {"no answer at all", ""},
        {"a cell size and attributes without sixel", "\x1b[6;16;9t\x1b[?1;2c"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Session on = run(d.p.string(), {}, k.answer);
        ASSERT_NE(on.out.find(question), std::string::npos) << "auto asks the terminal";
        EXPECT_LT(on.out.find(question), 64u) << "asked as the screen is taken, before anything is drawn";
        EXPECT_EQ(without_question(on.out), off.out);
        EXPECT_TRUE(WIFEXITED(on.status) && WEXITSTATUS(on.status) == 0);
    }
}

TEST_F(PixelsPty, InsideTmuxNothingIsAsked) {
    Session off = run(d.p.string(), {"--pixels", "off"}, "");
    Session in = run(d.p.string(), {}, "", "/tmp/tmux-0/default,1,0");
    EXPECT_EQ(in.out.find("\x1b_G"), std::string::npos);
    EXPECT_EQ(in.out, off.out);
}

TEST_F(PixelsPty, ATerminalThatSaysYesGetsPixels) {
    Session k = run(d.p.string(), {}, "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62;c");
    EXPECT_NE(k.out.find("a=T,f=100"), std::string::npos) << "no kitty image sent";
    EXPECT_NE(k.out.find("\x1b_Ga=d,d=A,q=2\x1b\\"), std::string::npos) << "images never taken away";
    EXPECT_EQ(k.out.find("BYE.KYX"), std::string::npos) << "the list went out as text";
    Session s = run(d.p.string(), {}, "\x1b[6;20;10t\x1b[?63;4c");
    EXPECT_NE(s.out.find("\x1bP0;1;0q"), std::string::npos) << "no sixel image sent";
    EXPECT_NE(s.out.find("\x1b[?8452h"), std::string::npos);
    // The cell size from the window's pixels, when the terminal does not say.
    Session w = run(d.p.string(), {}, "\x1b[?63;4c");
    EXPECT_NE(w.out.find("\x1bP0;1;0q"), std::string::npos) << "1000 x 600 pixels hold the picture";
    // Forced, without asking: the window's pixels give the cell size.
    Session f = run(d.p.string(), {"--pixels", "kitty"}, "\x1b[?62c");
    EXPECT_NE(f.out.find("a=T,f=100"), std::string::npos);
}

TEST_F(PixelsPty, APixelSessionLeavesNoImageOnTheWayOut) {
    // Esc at the list: the images go before the alternate screen is left.
    Session k = run(d.p.string(), {}, "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62;c");
    EXPECT_TRUE(WIFEXITED(k.status) && WEXITSTATUS(k.status) == 0);
    size_t gone = k.leave.rfind("\x1b_Ga=d,d=A,q=2\x1b\\"), back = k.leave.rfind("\x1b[?1049l");
    ASSERT_NE(back, std::string::npos);
    ASSERT_NE(gone, std::string::npos);
    EXPECT_LT(gone, back);
    EXPECT_EQ(k.leave.find("a=T", gone), std::string::npos) << "an image sent after they were taken away";
    // Ended by signals: the same, kitty and sixel alike.
    for (int sig : {SIGTERM, SIGHUP, SIGSEGV}) {
        for (const char* answer : {"\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62;c", "\x1b[6;20;10t\x1b[?62;4c"}) {
            SCOPED_TRACE("signal " + std::to_string(sig) + (answer[1] == '_' ? ", kitty" : ", sixel"));
            Session g = run(d.p.string(), {}, answer, nullptr, sig);
            const char* take = answer[1] == '_' ? "\x1b_Ga=d,d=A,q=2\x1b\\" : "\x1b[?8452l\x1b[H\x1b[2J";
            size_t at = g.leave.find(take), end = g.leave.find("\x1b[?1049l");
            EXPECT_NE(at, std::string::npos);
            EXPECT_NE(end, std::string::npos);
            EXPECT_LT(at, end);
            if (sig == SIGSEGV) EXPECT_TRUE(WIFSIGNALED(g.status) && WTERMSIG(g.status) == SIGSEGV);
            else EXPECT_TRUE(WIFEXITED(g.status) && WEXITSTATUS(g.status) == 128 + sig);
        }
    }
}

}  // namespace
