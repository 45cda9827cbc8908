// Drives the real program in a detached tmux, as a person at a terminal
// would: keys in with send-keys, the screen out with capture-pane.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "proc.h"
#include "shell.h"

namespace th {

inline bool have_tmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// Skips where tmux is missing on a developer's machine; CI always has it.
#define REQUIRE_TMUX()                                                       \
    do {                                                                     \
        if (!th::have_tmux()) {                                              \
            if (std::getenv("CI")) FAIL() << "tmux is not installed";        \
            GTEST_SKIP() << "tmux is not installed (apt-get install tmux)";  \
        }                                                                    \
    } while (0)

struct Tmux {
    std::string sock;
    std::filesystem::path dir;  // scratch: exit code and tty modes land here
    int w, h;
    mutable int shell = -1, pid = -1;  // the pane's shell and the program, once found

    // Starts cmd in dir cwd inside a w x h pane. The shell records the tty
    // modes before and after, and the exit code, then waits to be looked at.
    Tmux(const std::string& cwd, const std::string& cmd, int w_ = 80, int h_ = 25, const std::string& env = "")
        : w(w_), h(h_) {
        static int n = 0;
        sock = "kyx-test-" + std::to_string(getpid()) + "-" + std::to_string(n++);
        char tmpl[] = "/tmp/kyx-tmux-XXXXXX";
        dir = mkdtemp(tmpl);
        std::string d = dir.string();
        std::string script = "cd " + quote(cwd) + " && stty -g > " + d + "/before; " + env + " " + cmd +
                             "; echo $? > " + d + "/code.tmp; mv " + d + "/code.tmp " + d + "/code; stty -g > " +
                             d + "/after; sleep 600";
        tmux("-f /dev/null new-session -d -x " + std::to_string(w) + " -y " + std::to_string(h) + " " +
             quote("sh -c " + quote(script)));
        tmux("set-option -g escape-time 0");
        tmux("set-option -g status off");
    }
    ~Tmux() {
        tmux("kill-server");
        std::filesystem::remove_all(dir);
    }
    Tmux(const Tmux&) = delete;

    std::string tmux(const std::string& args) const { return run("tmux -L " + sock + " " + args + " 2>&1"); }

    void keys(const std::string& k) const { tmux("send-keys -t 0 " + k); }
    void literal(const std::string& text) const { tmux("send-keys -t 0 -l " + quote(text)); }
    std::string screen(bool colours = false) const {
        return tmux(std::string("capture-pane -p -N ") + (colours ? "-e " : "") + "-t 0");
    }
    std::string format(const std::string& f) const { return tmux("display-message -p -t 0 " + quote(f)); }
    void resize(int w_, int h_) {
        w = w_;
        h = h_;
        tmux("resize-window -t 0 -x " + std::to_string(w) + " -y " + std::to_string(h));
    }

    // Waits until the screen contains text; false after timeout_ms.
    bool wait_for(const std::string& text, int timeout_ms = 20000) const {
        for (int t = 0; t < timeout_ms; t += 50) {
            if (screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // The program's pid, -1 when it is not running.
    int program_pid() const {
        if (shell < 0) shell = std::atoi(format("#{pane_pid}").c_str());
        if (pid < 0 || comm(pid) != "kyx-pakv") pid = find_descendant(shell, "kyx-pakv");
        return pid;
    }
    // The program waits for a key with nothing else to do: asleep in poll
    // with no timeout and every byte typed read, and still so, without
    // having woken, after tmux has answered once more (send-keys writes to
    // the pane after its reply). It says what a pause only makes likely.
    // False after timeout_ms, or when the program is not running.
    bool idle(int timeout_ms = 20000) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        do {
            const int p = program_pid();
            if (p > 0 && waiting(p)) {
                const long n = sleeps(p);
                format("");
                if (waiting(p) && sleeps(p) == n) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
    static bool waiting(int p) { return polling(p).forever && unread_input(p) == 0; }
    // The screen once the program is idle; a failure where it never is.
    std::string settled(bool colours) const {
        if (!idle()) ADD_FAILURE() << "the program never came to wait for a key with nothing else to do";
        return screen(colours);
    }
    // Past the intro's prompt to the chooser.
    bool to_chooser() const {
        if (!wait_for("[PAUSE]", 30000)) return false;
        keys("Space");
        return wait_for("ESC=QUIT");
    }
    // The program's exit code once it has ended, -1 if it has not in time.
    int wait_exit(int timeout_ms = 20000) const {
        for (int t = 0; t < timeout_ms; t += 50) {
            std::ifstream f(dir / "code");
            int code;
            if (f >> code) return code;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }
    std::string slurp(const std::string& name) const {
        std::ifstream f(dir / name);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // The shell has written the modes after the program; wait for that file.
    bool modes_restored() const {
        for (int t = 0; t < 5000 && slurp("after").empty(); t += 50)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return !slurp("before").empty() && slurp("before") == slurp("after");
    }
};

// After a key that leaves the screen want (Enter on the list), sends keys
// every interval until the screen (with colours) is want again: a whole view
// with any number of pause prompts. False after timeout_ms.
inline bool press_until(const Tmux& t, const std::string& want, const std::string& keys = "Space",
                        int timeout_ms = 60000, int interval_ms = 150) {
    for (int ms = 0; ms < 5000 && t.screen(true) == want; ms += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int ms = 0; ms < timeout_ms; ms += interval_ms) {
        if (t.screen(true) == want) return true;
        t.keys(keys);
        std::this_thread::sleep_for(std::chrono::milliseconds(interval_ms));
    }
    return t.screen(true) == want;
}

}  // namespace th
