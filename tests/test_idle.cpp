// An idle viewer costs nothing: waiting for a key, the real program in tmux
// sleeps until something happens, and wakes only for the blink when a
// blinking cell is on screen. Wake-ups are counted from the kernel's count
// of the times the program gave up the CPU of its own accord.
#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "paint.h"
#include "tempdir.h"
#include "tmux.h"

using namespace th;

namespace {

// The viewer's pid: the child of the pane's shell running kyx-pakv.
int viewer_pid(const Tmux& t) {
    int shell = std::stoi(t.format("#{pane_pid}"));
    DIR* d = opendir("/proc");
    if (!d) return -1;
    int found = -1;
    while (dirent* e = readdir(d)) {
        int pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::string comm = line.substr(line.find('(') + 1, close - line.find('(') - 1);
        std::istringstream rest(line.substr(close + 2));
        char state;
        int ppid;
        if (rest >> state >> ppid && ppid == shell && comm == "kyx-pakv") found = pid;
    }
    closedir(d);
    return found;
}

// Voluntary context switches of every thread of pid: each is a sleep the
// program went into, so each but the current one ended in a wake-up.
long sleeps(int pid) {
    long sum = 0;
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(tasks.c_str());
    if (!d) return -1;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream st(tasks + "/" + e->d_name + "/status");
        for (std::string line; std::getline(st, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) sum += std::stol(line.substr(24));
    }
    closedir(d);
    return sum;
}

// Wake-ups of the viewer over ms milliseconds, once what it was drawing is done.
long wakeups(const Tmux& t, int ms) {
    int pid = viewer_pid(t);
    if (pid < 0) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    long before = sleeps(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return sleeps(pid) - before;
}

constexpr int window_ms = 2000;

TEST(Idle, AtAKeyWaitWithNothingBlinkingTheProgramNeverWakes) {
    REQUIRE_TMUX();
    TempDir d;
    d.file("STILL.KYX", "\x1b[1;33;44mNothing here moves\x1b[0m\r\n");
    Tmux t(d.p.string(), program(), 80, 25);
    ASSERT_TRUE(t.wait_for("[PAUSE]")) << t.screen();
    EXPECT_EQ(wakeups(t, window_ms), 0) << "at the intro's prompt";
    t.keys("Space");
    ASSERT_TRUE(t.wait_for("ESC=QUIT")) << t.screen();
    EXPECT_EQ(wakeups(t, window_ms), 0) << "in the chooser";
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("[PAUSE]")) << t.screen();
    EXPECT_EQ(wakeups(t, window_ms), 0) << "at a picture's prompt";
    t.keys("Escape");  // past the prompt, back to the list, and out
    ASSERT_TRUE(t.wait_for("ESC=QUIT")) << t.screen();
    t.keys("Escape");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(Idle, ABlinkingCellWakesTheProgramOnlyForTheBlink) {
    REQUIRE_TMUX();
    TempDir d;
    d.file("BLINK.KYX", "\x1b[5;1;33;44mThis blinks\x1b[0m\r\n");
    Tmux t(d.p.string(), program(), 80, 25);
    ASSERT_TRUE(t.wait_for("[PAUSE]")) << t.screen();
    t.keys("Space");
    ASSERT_TRUE(t.wait_for("ESC=QUIT")) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("This blinks")) << t.screen();
    ASSERT_TRUE(t.wait_for("[PAUSE]")) << t.screen();
    long n = wakeups(t, window_ms);
    long halves = window_ms / long(paint::blink_half_ms);  // one wake-up a change of phase
    EXPECT_GE(n, halves - 2);
    EXPECT_LE(n, halves + 2);
    t.keys("Escape");  // past the prompt, back to the list, and out
    ASSERT_TRUE(t.wait_for("ESC=QUIT")) << t.screen();
    t.keys("Escape");
    EXPECT_EQ(t.wait_exit(), 0);
}

}  // namespace
