// The program on a terminal that stops reading, as a frozen ssh session
// is: its pty master is never read, so writes to the terminal block once
// the kernel's buffer is full. The signals that end the program must still
// end it, in a few seconds.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <string>

#include "proc.h"
#include "pty.h"
#include "tempdir.h"

using namespace th;

namespace {

// Resizes force full repaints until the program waits for the terminal to
// take output, polling the terminal alone: the pty is full. False if it
// never is.
bool stall(pid_t pid, int master) {
    for (int i = 0; i < 400; ++i) {
        set_size(master, i % 2 ? 100 : 80, i % 2 ? 30 : 25);
        for (int ms = 0; ms < 50; ms += 5) {
            const Poll p = polling(pid);
            if (p.in_poll && p.fds == 1) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return false;
}

TEST(Stall, TheEndingSignalsEndTheProgramBehindATerminalThatReadsNothing) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) {
        SCOPED_TRACE(strsignal(sig));
        TempDir d;
        d.file("A.KYX", "a file\r\n");
        int master = -1;
        pid_t pid = spawn_on_pty(d.p.string(), master, 80, 25);  // 24-bit colour: the longest frames
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(stall(pid, master)) << "the terminal never filled up";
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
