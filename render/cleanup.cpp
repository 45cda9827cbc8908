#include "cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace render::cleanup {

namespace {

// Every signal whose default is to end the process and that a user or the
// system sends to ask it to stop (not a crash: that leaves no clean way out).
constexpr int ending[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXFSZ, SIGXCPU};

struct Pending {
    char tmp[4096];
    volatile sig_atomic_t have_tmp;
    pid_t kids[max_children];
    volatile sig_atomic_t nkids;
};
Pending pending;

sigset_t ending_set() {
    sigset_t s;
    sigemptyset(&s);
    for (int sig : ending) sigaddset(&s, sig);
    return s;
}

// Only async-signal-safe calls from here on.
void on_signal(int sig) {
    if (pending.have_tmp) ::unlink(pending.tmp);
    for (int i = 0; i < pending.nkids; ++i) ::kill(pending.kids[i], sig);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, sig);
    ::sigprocmask(SIG_UNBLOCK, &s, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);  // only if the signal did not end it
}

}  // namespace

void install() {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sa.sa_mask = ending_set();  // one handler at a time
    for (int sig : ending) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &sa, nullptr);
    }
}

void block() {
    const sigset_t s = ending_set();
    ::sigprocmask(SIG_BLOCK, &s, nullptr);
}

void unblock() {
    const sigset_t s = ending_set();
    ::sigprocmask(SIG_UNBLOCK, &s, nullptr);
}

// Both keep the signals that were blocked before blocked after.
void hold(const char* tmp_path) {
    const sigset_t s = ending_set();
    sigset_t old;
    ::sigprocmask(SIG_BLOCK, &s, &old);
    pending.have_tmp = 0;
    if (tmp_path && std::strlen(tmp_path) < sizeof pending.tmp) {
        std::strcpy(pending.tmp, tmp_path);
        pending.have_tmp = 1;
    }
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

void children(const pid_t* pids, int n) {
    const sigset_t s = ending_set();
    sigset_t old;
    ::sigprocmask(SIG_BLOCK, &s, &old);
    if (n > max_children) n = max_children;
    for (int i = 0; i < n; ++i) pending.kids[i] = pids[i];
    pending.nkids = n;
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace render::cleanup
