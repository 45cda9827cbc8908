// An idle viewer costs nothing: waiting for a key, the real program in tmux
// sleeps until something happens, and wakes only for the blink when a
// blinking cell is on screen. Wake-ups are counted from the kernel's count
// of the times the program gave up the CPU of its own accord.
#include <gtest/gtest.h>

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

// Wake-ups of the viewer over ms milliseconds, from when it is done with
// what it was drawing: idle, or, with a blinking cell, which keeps it from
// ever being idle, at the prompt the caller has seen.
long wakeups(const Tmux& t, int ms, bool blinking = false) {
    int pid = t.program_pid();
    if (pid < 0 || (!blinking && !t.idle())) return -1;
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
    long n = wakeups(t, window_ms, true);
    long halves = window_ms / long(paint::blink_half_ms);  // one wake-up a change of phase
    EXPECT_GE(n, halves - 2);
    EXPECT_LE(n, halves + 2);
    t.keys("Escape");  // past the prompt, back to the list, and out
    ASSERT_TRUE(t.wait_for("ESC=QUIT")) << t.screen();
    t.keys("Escape");
    EXPECT_EQ(t.wait_exit(), 0);
}

}  // namespace
