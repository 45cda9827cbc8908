// The program on a pty of the test's own: the test is the terminal, reads
// (or does not read) what the program writes, and sets the window size.
#pragma once
#include <pty.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace th {

// kyx-pakv in dir on a new pty of cols x rows with TERM and COLORTERM as
// given; the master lands in master.
inline pid_t spawn_on_pty(const std::string& dir, int& master, int cols, int rows,
                          const char* term = "xterm-256color", const char* colorterm = "truecolor") {
    winsize ws{};
    ws.ws_row = uint16_t(rows);
    ws.ws_col = uint16_t(cols);
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("TERM", term, 1);
        if (colorterm) setenv("COLORTERM", colorterm, 1);
        else unsetenv("COLORTERM");
        std::string p = std::string(KYX_BINARY_DIR) + "/kyx-pakv";
        execl(p.c_str(), p.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

inline void set_size(int master, int cols, int rows) {
    winsize ws{};
    ws.ws_row = uint16_t(rows);
    ws.ws_col = uint16_t(cols);
    ioctl(master, TIOCSWINSZ, &ws);
}

// Reads from master into out until it holds text or timeout_ms has passed.
inline bool read_until(int master, std::string& out, const std::string& text, int timeout_ms = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (out.find(text) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0) continue;
        char buf[4096];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) return out.find(text) != std::string::npos;
        out.append(buf, size_t(n));
    }
    return true;
}

// The status once pid has ended, or -1 when it has not in timeout_ms.
inline int ended(pid_t pid, int timeout_ms) {
    for (int t = 0; t < timeout_ms; t += 20) {
        int st = 0;
        if (waitpid(pid, &st, WNOHANG) == pid) return st;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

}  // namespace th
