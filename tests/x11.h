// The real program in real X terminals (kitty, xterm) on a private Xvfb:
// keys in with xdotool, the screen out with ImageMagick's import, read
// back with libpng. A test skips with one line where any of them is
// missing or no X server starts.
#pragma once
#include <gtest/gtest.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tmux.h"

namespace th {

inline bool have_program(const char* name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

struct Shot {
    int w = 0, h = 0;
    std::vector<uint32_t> px;  // 0xRRGGBB
    uint32_t at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

inline bool read_png(const std::string& path, Shot& s) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) return false;
    s.w = int(img.width);
    s.h = int(img.height);
    s.px.resize(size_t(s.w) * size_t(s.h));
    for (size_t i = 0; i < s.px.size(); ++i)
        s.px[i] = uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    return true;
}

// An X server of its own, on whatever display number is free.
struct Xvfb {
    pid_t pid = -1;
    std::string display;  // ":N"
    std::string why;      // why it did not start

    Xvfb(int w, int h) {
        if (!have_program("Xvfb")) {
            why = "Xvfb is not installed";
            return;
        }
        int fd[2];
        if (pipe(fd) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(fd[0]);
            std::string screen = std::to_string(w) + "x" + std::to_string(h) + "x24";
            std::string dfd = std::to_string(fd[1]);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", dfd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fd[1]);
        std::string n;
        char c;
        while (read(fd[0], &c, 1) == 1 && c != '\n') n += c;
        close(fd[0]);
        if (n.empty()) {
            why = "Xvfb did not start";
            stop();
            return;
        }
        display = ":" + n;
    }
    ~Xvfb() { stop(); }
    Xvfb(const Xvfb&) = delete;
    void stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
    bool up() const { return !display.empty(); }

    // A shell command with DISPLAY set.
    std::string cmd(const std::string& c) const { return "DISPLAY=" + display + " " + c; }

    bool shot(Shot& s, const std::string& path) const {
        if (std::system(cmd("import -window root " + quote(path) + " 2>/dev/null").c_str()) != 0) return false;
        return read_png(path, s);
    }
    void keys(const std::string& window, const std::string& ks) const {
        std::system(cmd("xdotool key --window " + window + " --delay 80 " + ks + " 2>/dev/null").c_str());
    }
    void type(const std::string& window, const std::string& text) const {
        std::system(cmd("xdotool type --window " + window + " --delay 20 " + quote(text) + " 2>/dev/null").c_str());
    }
    // The first window of a class, waiting up to ms for it.
    std::string window(const std::string& cls, int ms = 20000) const {
        for (int t = 0; t < ms; t += 200) {
            std::string w = run(cmd("xdotool search --class " + quote(cls) + " 2>/dev/null | head -1"));
            while (!w.empty() && (w.back() == '\n' || w.back() == ' ')) w.pop_back();
            if (!w.empty()) return w;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return "";
    }
};

#define REQUIRE_X(xvfb, ...)                                                                           \
    do {                                                                                                \
        for (const char* p : {"xdotool", "import", __VA_ARGS__})                                      \
            if (!th::have_program(p)) GTEST_SKIP() << p << " is not installed: skipped";               \
        if (!(xvfb).up()) GTEST_SKIP() << "no X server (" << (xvfb).why << "): skipped";              \
    } while (0)

// A program started in the background, ended with its process group.
struct Child {
    pid_t pid = -1;
    explicit Child(const std::string& shell_cmd) {
        pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl("/bin/sh", "sh", "-c", shell_cmd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Child() {
        if (pid > 0) {
            kill(-pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
};

// Where want (w x h, 0xRRGGBB) lies in the shot, matched with match(want
// pixel, shot pixel); {-1, -1} if nowhere.
template <class Match>
std::pair<int, int> find(const Shot& s, const Shot& want, Match match) {
    // A few pixels unlike the first, spread over the picture, turn most
    // places away before the whole is compared.
    std::vector<std::pair<int, int>> anchors;
    for (int y = 0; y < want.h; y += 7)
        for (int x = 0; x < want.w; x += 13)
            if (want.at(x, y) != want.px[0] && anchors.size() < 64) anchors.push_back({x, y});
    for (int y = 0; y + want.h <= s.h; ++y)
        for (int x = 0; x + want.w <= s.w; ++x) {
            bool all = match(want.px[0], s.at(x, y));
            for (size_t i = 0; i < anchors.size() && all; ++i)
                all = match(want.at(anchors[i].first, anchors[i].second), s.at(x + anchors[i].first, y + anchors[i].second));
            for (int yy = 0; yy < want.h && all; ++yy)
                for (int xx = 0; xx < want.w; ++xx)
                    if (!match(want.at(xx, yy), s.at(x + xx, y + yy))) {
                        all = false;
                        break;
                    }
            if (all) return {x, y};
        }
    return {-1, -1};
}

}  // namespace th
