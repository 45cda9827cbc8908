// The program on a terminal that stops reading, as a frozen ssh session
// is: its pty master is never read, so writes to the terminal block once
// the kernel's buffer is full. The signals that end the program must still
// end it, in a few seconds.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tempdir.h"

using namespace th;

namespace {

std::string program() { return std::string(KYX_BINARY_DIR) + "/kyx-pakv"; }

// The program on a new pty in dir; the master is returned in master.
pid_t spawn(const TempDir& dir, int& master) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
        if (chdir(dir.p.c_str()) != 0) _exit(126);
        setenv("TERM", "xterm-256color", 1);
        setenv("COLORTERM", "truecolor", 1);  // the longest frames
        std::string p = program();
        execl(p.c_str(), p.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

int unread(int master) {
    int n = 0;
    ioctl(master, FIONREAD, &n);
    return n;
}

// Resizes force full repaints until what waits in the pty stops growing:
// the program is then stuck behind a full buffer. False if it never is.
bool stall(int master) {
    int last = -1, still = 0;
    for (int i = 0; i < 400 && still < 10; ++i) {
        winsize ws{};
        ws.ws_row = uint16_t(i % 2 ? 30 : 25);
        ws.ws_col = uint16_t(i % 2 ? 100 : 80);
        ioctl(master, TIOCSWINSZ, &ws);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        int n = unread(master);
        still = n == last && n > 0 ? still + 1 : 0;
        last = n;
    }
    return still >= 10;
}

// The status once pid has ended, or -1 when it has not in timeout_ms.
int ended(pid_t pid, int timeout_ms) {
    for (int t = 0; t < timeout_ms; t += 20) {
        int st = 0;
        if (waitpid(pid, &st, WNOHANG) == pid) return st;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

TEST(Stall, TheEndingSignalsEndTheProgramBehindATerminalThatReadsNothing) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) {
        SCOPED_TRACE(strsignal(sig));
        TempDir d;
        d.file("A.KYX", "a file\r\n");
        int master = -1;
        pid_t pid = spawn(d, master);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(stall(master)) << "the terminal never filled up";
        ASSERT_EQ(ended(pid, 0), -1) << "ended before the signal";
        auto from = std::chrono::steady_clock::now();
        kill(pid, sig);
        int st = ended(pid, 8000);
        if (st == -1) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        ASSERT_NE(st, -1) << "still alive 8 s after the signal";
        EXPECT_LT(std::chrono::steady_clock::now() - from, std::chrono::seconds(5));
        if (sig == SIGUSR1) {
            EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == sig) << st;
        } else {
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 128 + sig) << st;
        }
        close(master);
    }
}

}  // namespace
