// The terminal host: the console on /dev/tty. Raw mode after kilo, frames
// from paint.cpp sent with one write() each, keys through keys.cpp. Real
// time is paced against the console's modelled clock so that the build-up
// of a picture is seen at the speed it had on the PC. What the terminal can
// do comes from terminfo: one that cannot address its cursor is refused
// before anything is drawn.
//
// Signals: SIGINT, SIGTERM, SIGHUP and SIGQUIT restore the terminal and end
// with 128 + the signal's number; every other signal whose default ends the
// process (a crash, SIGPIPE, SIGUSR1, the timers, the real-time ones...)
// restores it and dies of the signal as it would have. Crashes run on a
// stack of their own, so that running out of stack still restores. SIGTSTP
// hands the terminal back before stopping, SIGCONT takes it again and the
// next frame repaints everything; SIGWINCH repaints at the new size. These
// handlers only write and set flags; a frame is written with them blocked
// so that the restore never lands inside an escape sequence, unless the
// terminal stops reading: then a pending signal that ends the program cuts
// the frame short, and the restore itself gives up after a few seconds of
// a terminal that takes nothing.
//
// Pixels: at start the terminal is asked (probe.h) whether it draws kitty
// graphics or sixel; if so, and the picture fits its window, frames come
// from the pixel encoder (pixels.h) instead of the text painter, and the
// way out takes every image away before the screen is given back.
#include "term.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host.h"
#include "image_out.h"
#include "keys.h"
#include "paint.h"
#include "pixels.h"
#include "probe.h"
#include "terminfo.h"

namespace term {

namespace {

constexpr uint64_t frame_us = 1'000'000 / 60;
constexpr uint64_t slice_us = 4'000;     // do not sleep for less
constexpr uint64_t max_lag_us = 50'000;  // behind by more: stop trying to catch up

constexpr int stall_ms = 2000;           // a terminal silent this long on the way out is left

// Taking the terminal and handing it back: terminfo's alternate screen
// around these, filled in at start.
constexpr char enter_tail[] = "\x1b[0m\x1b[H\x1b[2J";
constexpr char leave_head[] = "\x1b[0m\x1b[r\x1b[?25h";
constexpr char leave_clear[] = "\x1b[H\x1b[2J";  // without an alternate screen, leave no picture behind
constexpr char mouse_on[] = "\x1b[?1000h\x1b[?1006h", mouse_off[] = "\x1b[?1006l\x1b[?1000l";

constexpr unsigned hint_ms = 5000;     // how long the 24-row view explains itself
enum class Hint : uint8_t { due, showing, done };

// Flags the signal handlers set and read.
volatile sig_atomic_t owned = 0;    // raw mode and the alternate screen are ours
volatile sig_atomic_t redraw = 0;   // size or contents of the terminal may have changed
volatile sig_atomic_t hung = 0;     // the terminal is gone
volatile sig_atomic_t grown = 0;    // we changed the terminal's size
volatile sig_atomic_t shrunk = 0;   // and gave it back for a stop

// The terminal as this host holds it, from start to the way out; the
// signal handlers read it too.
struct Terminal {
    Texts texts;
    int tty = -1;
    termios saved{};
    int wake[2] = {-1, -1};  // self-pipe: signal handlers wake a sleeping poll

    paint::Term shown;
    pixels::State px;          // px.mode off: text only
    probe::Choice choice;
    bool px_fits = false;      // pixels for the window's present size
    bool px_showing = false;   // the last frame was pixels
    uint32_t graphics_shown = 0;  // the serial of the console's picture on the screen, 0 none
    keys::Decoder decoder;
    char frame[paint::frame_max + 16]{};  // room for the bell behind the largest frame
    uint8_t inbuf[256]{};
    int in_head = 0, in_len = 0;

    uint64_t last_frame_us = 0;
    uint64_t base_real_us = 0, base_model_us = 0;  // real and modelled time at the last sync

    char enter_seq[128]{}, leave_seq[128]{};
    bool mouse = false;  // the mouse reported (SGR form) while the program holds the terminal
    size_t enter_len = 0, leave_len = 0;
    // A terminal one row short is asked for 25 (xterm's window operation);
    // when it grew, it is given its old size back on the way out.
    char grow_seq[24]{}, shrink_seq[24]{};
    size_t grow_len = 0, shrink_len = 0;

    Hint hint = Hint::due;
    uint64_t hint_until_ms = 0;

    alignas(16) char alt_stack[64 * 1024]{};  // the crash handlers' own; the main one may be what ran out
};
// Constant-initialized: no guard runs, whichever reaches it first, a
// signal handler included.
Terminal& terminal() {
    static constinit Terminal t;
    return t;
}

uint64_t now_us() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1'000'000 + uint64_t(ts.tv_nsec) / 1000;
}
uint64_t now_ms() { return now_us() / 1000; }

// Signals whose default action ends the process, apart from the four that
// end it with an exit code. The real-time ones are added where used.
constexpr int deadly[] = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT, SIGTRAP,   SIGSYS,
                          SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                          SIGXFSZ, SIGPOLL, SIGPWR,  SIGSTKFLT};
constexpr int ending[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Synchronous faults: blocking them would turn a crash into a silent death.
bool synchronous(int sig) {
    return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL || sig == SIGTRAP || sig == SIGSYS;
}

// Async-signal-safe.
bool ending_pending() {
    sigset_t p;
    if (::sigpending(&p) != 0) return false;
    for (int sig : ending)
        if (sigismember(&p, sig)) return true;
    for (int sig : deadly)
        if (sigismember(&p, sig)) return true;
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        if (sigismember(&p, sig)) return true;
    return false;
}

enum class Stall { give_up, give_up_if_ending };

// Writes all of p to the non-blocking terminal, waiting while it takes
// nothing. give_up: stop after stall_ms without progress (the way out must
// not hang on a terminal nobody reads); give_up_if_ending: stop as soon as
// a signal that ends the program is waiting behind the write. Returns
// false when cut short. Async-signal-safe.
bool write_all(const char* p, size_t n, Stall stall = Stall::give_up) {
    uint64_t since = 0;
    while (n > 0) {
        ssize_t w = ::write(terminal().tty, p, n);
        if (w > 0) {
            p += w;
            n -= size_t(w);
            since = 0;
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else if (w < 0 && errno == EAGAIN) {
            if (stall == Stall::give_up_if_ending && ending_pending()) return false;
            if (stall == Stall::give_up) {
                uint64_t t = now_us();
                if (since == 0) since = t;
                else if (t - since >= uint64_t(stall_ms) * 1000) return false;
            }
            pollfd pf{terminal().tty, POLLOUT, 0};
            ::poll(&pf, 1, 100);
        } else {
            hung = 1;
            return false;
        }
    }
    return true;
}

bool raw_mode() {
    termios raw = terminal().saved;
    raw.c_iflag &= ~tcflag_t(BRKINT);  // a break is not an interrupt
    raw.c_iflag &= ~tcflag_t(ICRNL);   // Enter arrives as CR, Ctrl-J as LF
    raw.c_iflag &= ~tcflag_t(INPCK);   // no parity checking
    raw.c_iflag &= ~tcflag_t(ISTRIP);  // all 8 bits of every byte
    raw.c_iflag &= ~tcflag_t(IXON);    // Ctrl-S and Ctrl-Q are keys, not flow control
    raw.c_oflag &= ~tcflag_t(OPOST);   // bytes go out as sent: LF stays a bare line feed
    raw.c_cflag |= CS8;                // 8-bit characters
    raw.c_lflag &= ~tcflag_t(ECHO);    // keys are not echoed
    raw.c_lflag &= ~tcflag_t(ICANON);  // bytes as they come, not lines
    raw.c_lflag &= ~tcflag_t(IEXTEN);  // Ctrl-V and Ctrl-O are keys
    // ISIG stays: Ctrl-C, Ctrl-Z and Ctrl-\ raise their signals, handled below
    raw.c_cc[VMIN] = 1;   // read only after poll said there is input
    raw.c_cc[VTIME] = 0;
    // TCSADRAIN, not TCSAFLUSH: keys typed as we start or resume are kept
    return ::tcsetattr(terminal().tty, TCSADRAIN, &raw) == 0;
}

// Async-signal-safe.
void take_tty() {
    Terminal& self = terminal();
    raw_mode();
    if (shrunk) write_all(self.grow_seq, self.grow_len);
    shrunk = 0;
    write_all(self.enter_seq, self.enter_len);
    owned = 1;
    redraw = 1;
    if (self.wake[1] >= 0) {
        ssize_t r = ::write(self.wake[1], "r", 1);
        (void)r;
    }
}

// Async-signal-safe.
void give_tty() {
    Terminal& self = terminal();
    if (!owned) return;
    owned = 0;
    write_all(self.leave_seq, self.leave_len);
    if (grown) {
        write_all(self.shrink_seq, self.shrink_len);
        shrunk = 1;
    }
    // TCSANOW: what was written is already processed, and a drain could
    // wait for good on a terminal that stopped reading.
    ::tcsetattr(self.tty, TCSANOW, &self.saved);
}

void install(int sig, void (*fn)(int), int flags = 0);

void on_exit_signal(int sig) {
    give_tty();
    _exit(128 + sig);
}

void on_deadly(int sig) {
    give_tty();
    raise(sig);  // SA_RESETHAND: delivered with the default action on return
}

void on_tstp(int) {
    int e = errno;
    give_tty();
    struct sigaction sa{};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTSTP, &sa, nullptr);
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &s, nullptr);
    raise(SIGTSTP);  // stops here; SIGCONT's handler takes the terminal back
    install(SIGTSTP, on_tstp);
    // Without job control (the program run straight in a terminal window) the
    // kernel drops the stop, and no SIGCONT will ever hand the terminal back.
    sigset_t p;
    sigpending(&p);
    if (!sigismember(&p, SIGCONT)) take_tty();
    errno = e;
}

void on_cont(int) {
    int e = errno;
    take_tty();  // also after a plain SIGSTOP: the shell may have reset the modes
    errno = e;
}

void on_winch(int) {
    int e = errno;
    redraw = 1;
    ssize_t r = ::write(terminal().wake[1], "w", 1);
    (void)r;
    errno = e;
}

sigset_t handled() {
    sigset_t s;
    sigemptyset(&s);
    for (int sig : ending) sigaddset(&s, sig);
    for (int sig : {SIGTSTP, SIGCONT, SIGWINCH}) sigaddset(&s, sig);
    for (int sig : deadly)
        if (!synchronous(sig)) sigaddset(&s, sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&s, sig);
    return s;
}

void install(int sig, void (*fn)(int), int flags) {
    struct sigaction sa{};
    sa.sa_handler = fn;
    sa.sa_mask = handled();
    // Only a fault may have run out of stack; the others stay on the main
    // one, where the sanitizers' exit path expects them.
    sa.sa_flags = flags | (synchronous(sig) ? SA_ONSTACK : 0);
    sigaction(sig, &sa, nullptr);
}

void at_exit() { give_tty(); }

void size(int& cols, int& rows) {
    winsize ws{};
    if (::ioctl(terminal().tty, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        cols = ws.ws_col;
        rows = ws.ws_row;
    } else {
        cols = con::cols;
        rows = con::rows;
    }
}

size_t append(char* to, size_t at, size_t cap, const char* s) {
    size_t n = std::strlen(s);
    if (at + n >= cap) return at;
    std::memcpy(to + at, s, n);
    to[at + n] = 0;
    return at + n;
}

void frame_sequences(const terminfo::Caps& caps) {
    Terminal& self = terminal();
    self.enter_len = append(self.enter_seq, 0, sizeof self.enter_seq, caps.smcup.data());
    self.enter_len = append(self.enter_seq, self.enter_len, sizeof self.enter_seq, enter_tail);
    // Sixel leaves the cursor beside the image, so that one on the last row never scrolls.
    if (self.px.mode == pixels::Mode::sixel)
        self.enter_len = append(self.enter_seq, self.enter_len, sizeof self.enter_seq, "\x1b[?8452h");
    if (self.mouse) self.enter_len = append(self.enter_seq, self.enter_len, sizeof self.enter_seq, mouse_on);
    self.leave_len = append(self.leave_seq, 0, sizeof self.leave_seq, self.mouse ? mouse_off : "");
    self.leave_len = append(self.leave_seq, self.leave_len, sizeof self.leave_seq, pixels::leave_text(self.px.mode));
    self.leave_len = append(self.leave_seq, self.leave_len, sizeof self.leave_seq, leave_head);
    if (caps.rmcup[0]) self.leave_len = append(self.leave_seq, self.leave_len, sizeof self.leave_seq, caps.rmcup.data());
    else self.leave_len = append(self.leave_seq, self.leave_len, sizeof self.leave_seq, leave_clear);
}

// One line on standard error; TERM is shown with its unprintable bytes as '?'.
void refuse(const char* term, bool foreign_moves) {
    char name[40];
    int n = 0;
    for (; term && term[n] && n < int(sizeof name) - 1; ++n)
        name[n] = term[n] > ' ' && term[n] < 0x7F ? term[n] : '?';
    name[n] = 0;
    if (!term || !*term)
        std::fprintf(stderr, "%s: TERM is not set; it needs a terminal that can move its cursor\n",
                     terminal().texts.program);
    else
        std::fprintf(stderr,
                     "%s: TERM=%s%s: %s; run it in a full-screen terminal\n",
                     terminal().texts.program, name, term[n] ? "..." : "",
                     foreign_moves ? "its terminfo entry moves the cursor with other than ANSI sequences"
                                   : "no terminfo entry that can move the cursor");
}

// What the terminal shows after a frame cut short is unknown.
void invalidate_after_cut() { paint::invalidate(terminal().shown); }

// CSI 8 ; rows ; cols t
size_t size_seq(char* s, int rows, int cols) {
    int n = std::snprintf(s, 24, "\x1b[8;%d;%dt", rows, cols);
    return n > 0 && n < 24 ? size_t(n) : 0;
}

// Asks a 24-row terminal for 25 and waits briefly for it to grow.
void ask_for_rows(int& cols, int& rows) {
    Terminal& self = terminal();
    if (rows != con::rows - 1 || self.wake[0] < 0) return;
    self.grow_len = size_seq(self.grow_seq, con::rows, cols < con::cols ? con::cols : cols);
    write_all(self.grow_seq, self.grow_len);
    uint64_t until = now_ms() + 300;
    for (uint64_t t = now_ms(); t < until; t = now_ms()) {
        pollfd p{self.wake[0], POLLIN, 0};
        ::poll(&p, 1, int(until - t));
        char drain[64];
        while (::read(self.wake[0], drain, sizeof drain) > 0) {
        }
        int c2, r2;
        size(c2, r2);
        if (c2 == cols && r2 == rows) continue;
        self.shrink_len = size_seq(self.shrink_seq, rows, cols);
        grown = 1;
        cols = c2;
        rows = r2;
        return;
    }
}

int hint_wait_ms() {
    Terminal& self = terminal();
    if (self.hint != Hint::showing) return -1;
    uint64_t t = now_ms();
    return t >= self.hint_until_ms ? 0 : int(self.hint_until_ms - t);
}

void send(const char* p, int n) {
    sigset_t block = handled(), old;
    sigprocmask(SIG_BLOCK, &block, &old);
    if (!write_all(p, size_t(n), Stall::give_up_if_ending)) invalidate_after_cut();
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Pixel frames leave through the frame buffer a piece at a time, all of
// them with the signals blocked (present's caller, send_pixels).
bool flush_pixels(void*, const char* p, int n) { return write_all(p, size_t(n), Stall::give_up_if_ending); }

// The picture for the window as it is now; false: text mode for this size.
bool refit_pixels(int cols, int rows, int width) {
    pixels::State& px = terminal().px;
    if (px.mode == pixels::Mode::off) return false;
    pixels::Geometry g;
    if (!pixels::fit(g, cols, rows, px.g.cell_w, px.g.cell_h, px.font.height, width)) return false;
    pixels::init(px, px.mode, px.font, g);
    return true;
}

constexpr char kitty_clear[] = "\x1b_Ga=d,d=A,q=2\x1b\\";

void send_pixels(con::Console& c, bool blink_off) {
    Terminal& self = terminal();
    sigset_t block = handled(), old;
    sigprocmask(SIG_BLOCK, &block, &old);
    pixels::Sink sink{self.frame, int(sizeof self.frame) - 1, 0, false, flush_pixels, nullptr};
    if (!self.px_showing) pixels::put(sink, "\x1b[0m\x1b[?25l\x1b[H\x1b[2J");  // nothing of the text screen stays
    self.px_showing = true;
    bool ok = pixels::encode(self.px, c, blink_off, sink);
    if (c.bell) {
        pixels::put(sink, "\a");
        c.bell = false;
    }
    if (!pixels::drain(sink) || !ok) pixels::invalidate(self.px);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

// The console's picture in place of its cells: whatever showed before is
// cleared, kitty's images and all, and is sent afresh once it is taken away.
void send_graphics(const con::Console& c) {
    Terminal& self = terminal();
    int cols, rows;
    size(cols, rows);
    image_out::Target t;
    t.cols = cols;
    t.rows = rows;
    t.mode = self.px.mode;
    t.cell_w = self.px.g.cell_w;
    t.cell_h = self.px.g.cell_h;
    if (t.cell_w <= 0 || t.cell_h <= 0) {
        // Text mode: the cell's shape, where the window's pixels tell it, keeps the aspect.
        winsize ws{};
        if (::ioctl(self.tty, TIOCGWINSZ, &ws) == 0 && ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
            t.cell_w = ws.ws_xpixel / cols;
            t.cell_h = ws.ws_ypixel / rows;
        }
        t.mode = pixels::Mode::off;
    }
    t.colors = self.shown.colors;
    sigset_t block = handled(), old;
    sigprocmask(SIG_BLOCK, &block, &old);
    pixels::Sink sink{self.frame, int(sizeof self.frame) - 1, 0, false, flush_pixels, nullptr};
    image_out::show(c.graphics, t, sink);
    pixels::drain(sink);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    self.graphics_shown = c.graphics.serial;
    paint::invalidate(self.shown);
    if (self.px.mode != pixels::Mode::off) pixels::invalidate(self.px);
    self.px_showing = false;
}

void hide_graphics() {
    Terminal& self = terminal();
    const char* h = image_out::hide_text(self.px.mode);
    send(h, int(std::strlen(h)));
    self.graphics_shown = 0;
    paint::invalidate(self.shown);
    if (self.px.mode != pixels::Mode::off) pixels::invalidate(self.px);
    self.px_showing = false;
}

// Rows of a picture the terminal can show: its height, 24 on a short
// one; pixels and a terminal too narrow keep to the screen.
int view_rows(const Terminal& self) {
    const paint::Term& t = self.shown;
    if (self.px_fits || !paint::fits(t)) return con::rows;
    if (t.rows < con::rows) return t.rows;
    // No more than the painter's frame holds at the terminal's width.
    const int most = paint::shown_max / (t.cols < con::max_cols ? t.cols : con::max_cols);
    const int v = t.rows < con::view_rows_max ? t.rows : con::view_rows_max;
    return v < most ? v : most < con::rows ? con::rows : most;
}

int view_cols(const Terminal& self) {
    const paint::Term& t = self.shown;
    if (self.px_fits || !paint::fits(t) || t.cols < con::cols) return con::cols;
    return t.cols < con::max_cols ? t.cols : con::max_cols;
}

void present(con::Console& c) {
    Terminal& self = terminal();
    if (hung || !owned) return;
    if (redraw) {
        redraw = 0;
        int cols, rows;
        size(cols, rows);
        paint::resize(self.shown, cols, rows);
        self.px_fits = refit_pixels(cols, rows, c.width);
        if (c.width > con::cols || c.lays_out) con::push_key(c.keys, keys::resized);
        if (self.px_showing) {
            // Images from before the change go; text or pixels start afresh.
            if (self.px.mode == pixels::Mode::kitty) write_all(kitty_clear, sizeof kitty_clear - 1);
            self.px_showing = false;
        }
        self.graphics_shown = 0;  // a picture is fitted again to the new size
    }
    c.view_rows = view_rows(self);
    c.view_cols = view_cols(self);
    if (c.graphics.rgba) {
        if (self.graphics_shown != c.graphics.serial) send_graphics(c);
        return;
    }
    if (self.graphics_shown) hide_graphics();
    const bool blink_off = paint::has_blink(c) && paint::blink_phase_off(now_ms());
    if (self.px_fits) {
        send_pixels(c, blink_off);
        self.last_frame_us = now_us();
        return;
    }
    self.shown.blink_off = blink_off;
    // Said once, the first time the 24-row view is in use.
    if (self.hint == Hint::due && self.shown.view < con::rows && paint::fits(self.shown)) {
        self.hint = Hint::showing;
        self.hint_until_ms = now_ms() + hint_ms;
    }
    if (self.hint == Hint::showing && now_ms() >= self.hint_until_ms) self.hint = Hint::done;
    self.shown.hint = self.hint == Hint::showing;
    int n = paint::paint(self.shown, c, self.frame, paint::frame_max);
    if (c.bell) {
        self.frame[n++] = '\a';
        c.bell = false;
    }
    if (n > 0) send(self.frame, n);
    self.last_frame_us = now_us();
}

// A mouse report as the key word for the screen row it landed on; 0 when
// it fell outside the frame. One on the rows above is row 0's, with how
// far above in the console.
uint16_t mouse_key(con::Console& c, const keys::Pointer& m) {
    using keys::Mouse;
    if (m.what == Mouse::wheel_up) return keys::wheel_up;
    if (m.what == Mouse::wheel_down) return keys::wheel_down;
    const paint::Term& shown = terminal().shown;
    const int x = m.x - 1 - shown.ox, y = m.y - 1 - shown.oy;
    if (x < 0 || x >= shown.w || y < 0 || y >= shown.view) return 0;
    const int row = y + shown.top - shown.lift + 1;
    if (row < 1) c.click_above = 1 - row;
    const int at = row < 1 ? 0 : row;
    return m.what == Mouse::double_press ? keys::double_click(at) : keys::click(at);
}

void push(con::Console& c, const keys::Keys& k) {
    for (int i = 0; i < k.n; ++i) con::push_key(c.keys, k.k[i]);
    if (k.mouse.what != keys::Mouse::none)
        if (uint16_t w = mouse_key(c, k.mouse)) con::push_key(c.keys, w);
}

// Decodes read bytes while the key buffer has room for what one byte can give.
void feed_input(con::Console& c) {
    Terminal& self = terminal();
    uint64_t t = now_ms();
    while (self.in_len > 0 && c.keys.count + 3 <= int(c.keys.k.size())) {
        push(c, keys::feed(self.decoder, self.inbuf[self.in_head++], t));
        --self.in_len;
    }
}

// Reads what has been typed into c.keys, waiting up to timeout_ms (-1: until
// something happens) for input, a signal or the timeout. A key wait returns
// at once when keys are buffered, decoded from bytes an earlier read left.
void pump(con::Console& c, int timeout_ms, bool key_wait = false) {
    Terminal& self = terminal();
    feed_input(c);
    if (key_wait && c.keys.count > 0) timeout_ms = 0;
    // With the key buffer full the rest stays in the terminal, but the wait
    // still happens.
    bool take = !hung && self.in_len == 0;
    pollfd p[2] = {{take ? self.tty : -1, POLLIN, 0}, {self.wake[0], POLLIN, 0}};
    int r = ::poll(p, 2, timeout_ms);
    if (r > 0 && (p[1].revents & POLLIN)) {
        char drain[64];
        while (::read(self.wake[0], drain, sizeof drain) > 0) {
        }
    }
    if (r > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
        ssize_t n = ::read(self.tty, self.inbuf, sizeof self.inbuf);
        if (n > 0) {
            self.in_head = 0;
            self.in_len = int(n);
            feed_input(c);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            hung = 1;  // end of input: the terminal hung up
        }
    }
    push(c, keys::idle(self.decoder, now_ms()));
}

int blink_wait_ms(const con::Console& c) {
    const Terminal& self = terminal();
    if (!(self.px_fits || paint::fits(self.shown)) || !paint::has_blink(c)) return -1;
    return int(paint::blink_half_ms - now_ms() % paint::blink_half_ms);
}

int sooner(int a, int b) { return a < 0 ? b : b < 0 ? a : a < b ? a : b; }

void sync_clock(const con::Console& c) {
    terminal().base_real_us = now_us();
    terminal().base_model_us = c.clock_us;
}

// Sleeps until real time has caught up with modelled time, reading keys and
// showing blink changes meanwhile. Nothing else changes the cells while we
// sleep here, so one frame before the sleep is enough.
void pace(con::Console& c) {
    Terminal& self = terminal();
    for (;;) {
        if (hung) con::host::quit(c, 0);
        uint64_t now = now_us();
        uint64_t target = self.base_real_us + (c.clock_us - self.base_model_us);
        if (target + max_lag_us < now) {
            sync_clock(c);
            return;
        }
        if (target <= now) return;
        if (now - self.last_frame_us >= frame_us) present(c);
        int wait = int((target - now + 999) / 1000);
        wait = sooner(wait, keys::wait_ms(self.decoder, now / 1000));
        wait = sooner(wait, blink_wait_ms(c));
        wait = sooner(wait, hint_wait_ms());
        pump(c, wait);
        if (redraw || paint::has_blink(c)) present(c);
    }
}

void write_farewell(const con::Console& c) {
    Terminal& self = terminal();
    if (!self.texts.farewell) return;
    char buf[farewell_max];
    const int n = self.texts.farewell(c, self.shown.colors, buf, int(sizeof buf));
    if (n > 0) write_all(buf, size_t(n < int(sizeof buf) ? n : int(sizeof buf)));
}

// Asks the terminal what it draws and waits up to probe::wait_ms for the
// device attributes, which end its answers; keys typed meanwhile are kept.
void detect(const Pixels& want, const terminfo::Caps& caps) {
    Terminal& self = terminal();
    const bool text = probe::text_only(std::getenv("TMUX"), std::getenv("STY"), std::getenv("TERM"));
    probe::Parser ps;
    bool asked = false;
    if (want.font.rows && want.want != probe::Want::off && !(want.want == probe::Want::automatic && text)) {
        asked = write_all(probe::query, sizeof probe::query - 1);
        const uint64_t until = now_ms() + probe::wait_ms;
        for (uint64_t t = now_ms(); asked && !ps.a.da1 && t < until; t = now_ms()) {
            pollfd p{self.tty, POLLIN, 0};
            if (::poll(&p, 1, int(until - t)) <= 0) continue;
            uint8_t buf[256];
            ssize_t n = ::read(self.tty, buf, sizeof buf);
            if (n > 0) probe::feed(ps, buf, int(n));
            else if (n == 0 || (errno != EINTR && errno != EAGAIN)) break;
        }
        std::memcpy(self.inbuf, ps.rest.data(), size_t(ps.rest_n));
        self.in_head = 0;
        self.in_len = ps.rest_n;
    }
    winsize ws{};
    ::ioctl(self.tty, TIOCGWINSZ, &ws);
    int cols, rows;
    size(cols, rows);
    self.choice = probe::choose(want.want, text, asked, ps.a, cols, rows, ws.ws_xpixel, ws.ws_ypixel, want.font.height);
    if (!want.font.rows && want.want != probe::Want::off)
        std::snprintf(self.choice.why, sizeof self.choice.why, "text mode: no VGA font built in");
    if (self.choice.mode == pixels::Mode::off) return;
    pixels::init(self.px, self.choice.mode, want.font, self.choice.g);
    self.px_fits = true;
    frame_sequences(caps);
    if (self.choice.mode == pixels::Mode::sixel) write_all("\x1b[?8452h", 8);
}

}  // namespace

const char* pixels_note() { return terminal().choice.why; }

bool start(con::Console& c, const Texts& texts, const Pixels& want, bool mouse) {
    Terminal& self = terminal();
    self.texts = texts;
    self.mouse = mouse;
    self.tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (self.tty < 0 || !::isatty(self.tty) || ::tcgetattr(self.tty, &self.saved) < 0) {
        std::fprintf(stderr, "%s: needs a terminal to draw on: /dev/tty: %s\n", self.texts.program,
                     std::strerror(errno));
        return false;
    }
    const char* term_name = std::getenv("TERM");
    terminfo::Caps caps = terminfo::probe(nullptr, self.tty);
    if (!caps.found || !caps.ansi) {
        refuse(term_name, caps.found);
        ::close(self.tty);
        self.tty = -1;
        return false;
    }
    frame_sequences(caps);
    if (::pipe(self.wake) == 0) {
        for (int fd : self.wake) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    // Writes never block: a terminal that stops reading must not hold the
    // way out (this open file description is ours alone).
    ::fcntl(self.tty, F_SETFL, ::fcntl(self.tty, F_GETFL) | O_NONBLOCK);

    stack_t ss{};
    ss.ss_sp = self.alt_stack;
    ss.ss_size = sizeof self.alt_stack;
    ::sigaltstack(&ss, nullptr);
    for (int sig : ending) install(sig, on_exit_signal);
    for (int sig : deadly) install(sig, on_deadly, SA_RESETHAND);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install(sig, on_deadly, SA_RESETHAND);
    install(SIGTSTP, on_tstp);
    install(SIGCONT, on_cont);
    install(SIGWINCH, on_winch);
    std::atexit(at_exit);

    int cols, rows;
    size(cols, rows);
    ask_for_rows(cols, rows);
    paint::init(self.shown, terminfo::colours(caps, std::getenv("COLORTERM")), cols, rows);
    self.shown.notice_keys = self.texts.notice_keys;
    take_tty();
    detect(want, caps);
    c.view_rows = view_rows(self);
    c.view_cols = view_cols(self);
    sync_clock(c);
    self.last_frame_us = now_us();
    return true;
}

}  // namespace term

namespace con::host {

bool wait_key(Console& c) {
    using namespace term;
    present(c);
    while (c.keys.count == 0) {
        if (hung) return false;
        uint64_t t = now_ms();
        int wait = sooner(sooner(keys::wait_ms(terminal().decoder, t), blink_wait_ms(c)), hint_wait_ms());
        pump(c, wait, true);
        present(c);
    }
    sync_clock(c);  // waiting for a key costs no modelled time
    return true;
}

void sleep_ms(Console& c, unsigned) {
    term::present(c);
    term::pace(c);
}

void spend(Console& c, unsigned) {
    using namespace term;
    Terminal& self = terminal();
    uint64_t now = now_us();
    if (now - self.last_frame_us >= frame_us) {
        pump(c, 0);
        present(c);
    }
    uint64_t target = self.base_real_us + (c.clock_us - self.base_model_us);
    if (target > now + slice_us) pace(c);
    else if (target + max_lag_us < now) sync_clock(c);
    if (hung) quit(c, 0);
}

void quit(Console& c, int code) {
    // No signal may cut the hand-back or the farewell short; after them one
    // may end the exit itself, which under LeakSanitizer can otherwise hang
    // for good when the hangup's SIGCONT cancels its stop-the-world.
    sigset_t block = term::handled(), old;
    sigprocmask(SIG_BLOCK, &block, &old);
    term::give_tty();
    if (code == 0 && !term::hung) term::write_farewell(c);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    std::exit(code);
}

// The terminal's columns, or in pixels the columns of the picture drawn at
// this width. One narrower than 80 shows the notice of the size needed
// instead: it counts as 80.
int columns(const Console& c) {
    int cols, rows;
    term::size(cols, rows);
    const term::Terminal& self = term::terminal();
    if (self.px_fits) {
        pixels::Geometry g;
        const pixels::Geometry& at = self.px.g;
        if (!pixels::fit(g, at.term_cols, at.term_rows, at.cell_w, at.cell_h, self.px.font.height, c.width))
            return con::cols;
        return g.cols < c.width ? g.cols : c.width;
    }
    return paint::columns_shown(c.width, cols < con::cols ? con::cols : cols);
}

const Host implementation{wait_key, sleep_ms, spend, quit, columns};

}  // namespace con::host
