// What the kernel tells of a running program through /proc: where it is,
// what it is blocked in, whether its terminal holds input it has not read.
// Together they say when the program waits for a key with nothing left to
// do, which no pause can say.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace th {

// pid's command name, empty when there is no such process.
inline std::string comm(int pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(f, name);
    return name;
}

// The first process called name below root (root itself included), or -1.
inline int find_descendant(int root, const std::string& name) {
    std::map<int, std::vector<int>> children;
    std::map<int, std::string> names;
    if (DIR* d = opendir("/proc")) {
        while (dirent* e = readdir(d)) {
            int pid = std::atoi(e->d_name);
            if (pid <= 0) continue;
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            std::getline(stat, line);
            size_t open = line.find('('), close = line.rfind(')');
            if (open == std::string::npos || close == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 2));
            char state;
            int ppid;
            if (!(rest >> state >> ppid)) continue;
            names[pid] = line.substr(open + 1, close - open - 1);
            children[ppid].push_back(pid);
        }
        closedir(d);
    }
    std::vector<int> todo{root};
    while (!todo.empty()) {
        int pid = todo.back();
        todo.pop_back();
        if (names[pid] == name) return pid;
        for (int c : children[pid]) todo.push_back(c);
    }
    return -1;
}

// Voluntary context switches of every thread of pid: each is a sleep the
// program went into, so each but the current one ended in a wake-up.
inline long sleeps(int pid) {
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

// What pid is asleep in when it is asleep in poll or ppoll: how many
// descriptors, and whether without a timeout.
struct Poll {
    bool in_poll = false;
    uint64_t fds = 0;
    bool forever = false;
};
inline Poll polling(int pid) {
    Poll p;
    const std::string base = "/proc/" + std::to_string(pid);
    std::ifstream f(base + "/syscall");
    std::string nr_text, a1, a2, a3;
    if (f >> nr_text) {
        if (nr_text == "running" || nr_text[0] == '-' || !(f >> a1 >> a2 >> a3)) return p;
        const long nr = std::stol(nr_text);
        const uint64_t timeout = std::stoull(a3, nullptr, 16);
        p.fds = std::stoull(a2, nullptr, 16);
#ifdef SYS_poll
        if (nr == SYS_poll) p.in_poll = true, p.forever = (timeout & 0xFFFFFFFF) == 0xFFFFFFFF;  // an int of -1
#endif
        if (nr == SYS_ppoll) p.in_poll = true, p.forever = timeout == 0;  // no timespec
        return p;
    }
    // Where the kernel will not show the system call: asleep in poll at all.
    std::ifstream w(base + "/wchan");
    std::string wchan;
    p.in_poll = p.forever = w >> wchan && wchan.find("poll") != std::string::npos;
    return p;
}

// Bytes typed at pid's controlling terminal that it has not read yet; -1
// when it has none that the test can find.
inline int unread_input(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(line.substr(close + 2));
    char state;
    long ppid, pgrp, session, tty_nr;
    if (!(rest >> state >> ppid >> pgrp >> session >> tty_nr) || tty_nr == 0) return -1;
    const unsigned major = unsigned(tty_nr >> 8) & 0xFFF, minor = unsigned(tty_nr & 0xFF) | unsigned(tty_nr >> 12 & 0xFFF00);
    int n = -1;
    if (DIR* d = opendir("/dev/pts")) {
        while (dirent* e = readdir(d)) {
            const std::string path = std::string("/dev/pts/") + e->d_name;
            struct stat st {};
            if (e->d_name[0] == '.' || ::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode) ||
                gnu_dev_major(st.st_rdev) != major || gnu_dev_minor(st.st_rdev) != minor)
                continue;
            int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) break;
            int queued = 0;
            if (ioctl(fd, FIONREAD, &queued) == 0) n = queued;
            ::close(fd);
            break;
        }
        closedir(d);
    }
    return n;
}

}  // namespace th
