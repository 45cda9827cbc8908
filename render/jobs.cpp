#include "jobs.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "cleanup.h"

namespace render::jobs {

namespace {

// What the workers share: the next item to take, and who took each
// (worker number + 1), so the items can be read back in order.
struct Board {
    int next;
    int stop;
};
int* owners(Board* b) { return reinterpret_cast<int*>(b + 1); }  // n of them, after it

struct Header {
    int32_t item;
    uint32_t outcome;
    uint32_t err_len, out_len;
};

bool write_all(int fd, const void* p, size_t n) {
    const char* c = static_cast<const char*>(p);
    while (n) {
        const ssize_t w = ::write(fd, c, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        c += w;
        n -= size_t(w);
    }
    return true;
}

// False at the end of the pipe or on an error.
bool read_all(int fd, void* p, size_t n) {
    char* c = static_cast<char*>(p);
    while (n) {
        const ssize_t r = ::read(fd, c, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        c += r;
        n -= size_t(r);
    }
    return true;
}

char copy_buf[1 << 16];

// len bytes of a memory file from its start down the pipe.
bool send(int pipe, int mem, size_t len) {
    for (off_t at = 0; size_t(at) < len;) {
        const size_t want = len - size_t(at) < sizeof copy_buf ? len - size_t(at) : sizeof copy_buf;
        const ssize_t r = ::pread(mem, copy_buf, want, at);
        if (r <= 0) return false;
        if (!write_all(pipe, copy_buf, size_t(r))) return false;
        at += r;
    }
    return ::ftruncate(mem, 0) == 0 && ::lseek(mem, 0, SEEK_SET) == 0;
}

[[noreturn]] void worker(int k, int n, Board* board, int pipe, const Work& w) {
    cleanup::children(nullptr, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Output is held in memory files until the item is done, then sent whole.
    const int out_mem = ::memfd_create("kyx-render-out", MFD_CLOEXEC);
    const int err_mem = ::memfd_create("kyx-render-err", MFD_CLOEXEC);
    if (out_mem < 0 || err_mem < 0 || ::dup2(err_mem, 2) < 0) ::_exit(3);
    static Sink out;
    out.fd = out_mem;
    while (!__atomic_load_n(&board->stop, __ATOMIC_ACQUIRE)) {
        const int i = __atomic_fetch_add(&board->next, 1, __ATOMIC_ACQ_REL);
        if (i >= n) break;
        __atomic_store_n(&owners(board)[i], k + 1, __ATOMIC_RELEASE);
        Outcome o = w.make(i, out, w.ctx);
        if (!flush(out)) {
            // Only memory could run out here; the item is then not made.
            std::fprintf(stderr, "kyx-render: %s\n", std::strerror(out.err));
            out.err = 0;
            o = Outcome::stop;
        }
        std::fflush(stderr);
        Header h{i, uint32_t(o), uint32_t(::lseek(err_mem, 0, SEEK_CUR)), uint32_t(::lseek(out_mem, 0, SEEK_CUR))};
        if (!write_all(pipe, &h, sizeof h) || !send(pipe, err_mem, h.err_len) || !send(pipe, out_mem, h.out_len))
            ::_exit(3);
        if (o == Outcome::stop) {
            __atomic_store_n(&board->stop, 1, __ATOMIC_RELEASE);
            break;
        }
    }
    ::_exit(0);
}

// Passes len bytes of the pipe on to fd (2) or to out.
bool pass(int pipe, size_t len, int fd, Sink* out) {
    while (len) {
        const size_t k = len < sizeof copy_buf ? len : sizeof copy_buf;
        if (!read_all(pipe, copy_buf, k)) return false;
        if (out) put(*out, copy_buf, k);
        else write_all(fd, copy_buf, k);
        len -= k;
    }
    return true;
}

}  // namespace

int cores() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? int(n) : 1;
}

Tally run(int n, int jobs, const Work& w, Sink& out) {
    Tally t;
    if (jobs > n) jobs = n;
    if (jobs > max_jobs) jobs = max_jobs;
    if (jobs <= 1) {
        for (int i = 0; i < n; ++i) {
            w.before(i, w.ctx);
            const Outcome o = w.make(i, out, w.ctx);
            t.failed += o != Outcome::done;
            if (o == Outcome::stop || out.err) {
                t.stopped = true;
                break;
            }
        }
        return t;
    }
    const size_t board_size = sizeof(Board) + sizeof(int) * size_t(n);
    void* mem = ::mmap(nullptr, board_size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) return run(n, 1, w, out);
    auto* board = static_cast<Board*>(mem);
    // What this process has buffered would be written twice, once by each worker.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pids[max_jobs];
    int pipes[max_jobs];
    int started = 0;
    for (; started < jobs; ++started) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) break;
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (int j = 0; j < started; ++j) ::close(pipes[j]);
            ::close(fds[0]);
            worker(started, n, board, fds[1], w);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            break;
        }
        pids[started] = pid;
        pipes[started] = fds[0];
        cleanup::children(pids, started + 1);
    }
    if (started == 0) {
        ::munmap(mem, board_size);
        return run(n, 1, w, out);
    }
    bool open[max_jobs];
    for (int j = 0; j < started; ++j) open[j] = true;
    int alive = started;
    for (int i = 0; i < n && !t.stopped; ++i) {
        int k;
        // The item is not taken yet only while every worker is busy.
        while ((k = __atomic_load_n(&owners(board)[i], __ATOMIC_ACQUIRE)) == 0 && alive > 0) {
            const timespec pause{0, 200'000};
            ::nanosleep(&pause, nullptr);
            if (::waitpid(-1, nullptr, WNOHANG) > 0) --alive;
        }
        if (k == 0) {
            ++t.failed;
            t.stopped = true;
            break;
        }
        --k;
        Header h{};
        if (!open[k] || !read_all(pipes[k], &h, sizeof h) || h.item != i) {
            // The worker died on this item (a crash): the others go on.
            open[k] = false;
            w.before(i, w.ctx);
            std::fprintf(stderr, "kyx-render: item %d of %d: the worker process making it ended\n", i + 1, n);
            ++t.failed;
            continue;
        }
        w.before(i, w.ctx);
        if (!pass(pipes[k], h.err_len, 2, nullptr) || !pass(pipes[k], h.out_len, 1, &out)) {
            open[k] = false;
            ++t.failed;
            continue;
        }
        const Outcome o = Outcome(h.outcome);
        t.failed += o != Outcome::done;
        if (o == Outcome::stop || out.err) t.stopped = true;
    }
    __atomic_store_n(&board->stop, 1, __ATOMIC_RELEASE);
    // Workers still busy after a stop are ended; their temporary files go with them.
    for (int j = 0; j < started; ++j) {
        if (t.stopped) ::kill(pids[j], SIGTERM);
        ::close(pipes[j]);
    }
    for (int j = 0; j < started; ++j)
        while (::waitpid(pids[j], nullptr, 0) < 0 && errno == EINTR) {
        }
    cleanup::children(nullptr, 0);
    ::munmap(mem, board_size);
    return t;
}

}  // namespace render::jobs
