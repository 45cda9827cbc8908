#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "headless.h"
#include "host.h"

namespace con::headless {
namespace {
// The host's whole state: what it saw, and the recording it makes. What
// starts other than zero is kept apart, so that the rest takes no room in
// the program's file.
struct Headless {
    Record rec;
    char frame[paint::frame_max]{};
};
Headless& self() {
    static constinit Headless h;
    return h;
}
struct Output {
    Cast recording;
    int columns = max_cols;
};
Output& output() {
    static constinit Output o;
    return o;
}

void out(const char* p, size_t n) {
    Cast& k = output().recording;
    while (n > 0 && k.err == 0) {
        ssize_t w = ::write(k.fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            k.err = w < 0 ? errno : EIO;
            return;
        }
        p += w;
        n -= size_t(w);
    }
}

// A JSON string's body. paint's bytes are UTF-8 throughout; only the
// controls (ESC above all), the quote and the backslash need escapes.
void json_text(const char* s, int n) {
    char buf[4096];
    int len = 0;
    for (int i = 0; i < n; ++i) {
        if (len > int(sizeof buf) - 8) {
            out(buf, size_t(len));
            len = 0;
        }
        const uint8_t b = uint8_t(s[i]);
        if (b == '"' || b == '\\') {
            buf[len++] = '\\';
            buf[len++] = char(b);
        } else if (b < 0x20 || b == 0x7F) {
            static constexpr char hex[] = "0123456789abcdef";
            std::memcpy(buf + len, "\\u00", 4);
            buf[len + 4] = hex[b >> 4];
            buf[len + 5] = hex[b & 15];
            len += 6;
        } else {
            buf[len++] = char(b);
        }
    }
    out(buf, size_t(len));
}
}  // namespace

Record& record() { return self().rec; }
void reset() {
    Record& r = self().rec;
    r.waits = 0;
    r.sleeps = 0;
    r.slept_ms = 0;
}

void set_columns(int n) { output().columns = n < 1 ? 1 : n; }

Cast& cast() { return output().recording; }

bool cast_start(int fd) {
    Cast& recording = output().recording;
    recording.fd = fd;
    recording.err = 0;
    recording.started = false;
    return true;
}

void cast_frame(const Console& c, uint64_t at_us) {
    Cast& recording = output().recording;
    if (recording.fd < 0 || recording.err) return;
    if (!recording.started) {
        recording.started = true;
        paint::init(recording.term, paint::Colors::rgb, c.width, rows);
        char header[128];
        const int n = std::snprintf(header, sizeof header,
                                    "{\"version\": 2, \"width\": %d, \"height\": %d, "
                                    "\"env\": {\"TERM\": \"xterm-256color\"}}\n",
                                    c.width, rows);
        out(header, size_t(n));
    }
    char* frame = self().frame;
    recording.term.blink_off = paint::blink_phase_off(at_us / 1000);
    const int n = paint::paint(recording.term, c, frame, paint::frame_max);
    if (n <= 0) return;
    char t[48];
    const int tn = std::snprintf(t, sizeof t, "[%llu.%06llu, \"o\", \"", (unsigned long long)(at_us / 1000000),
                                 (unsigned long long)(at_us % 1000000));
    out(t, size_t(tn));
    json_text(frame, n);
    out("\"]\n", 3);
}

}  // namespace con::headless

namespace con::host {

bool wait_key(Console& c) {
    auto& r = headless::record();
    headless::cast_frame(c, c.clock_us);
    if (r.waits < headless::max_snaps) {
        r.snaps[r.waits] = screen(c);
        r.cursor_x[r.waits] = c.x;
        r.cursor_y[r.waits] = c.y;
        const int y = c.y < 1 ? 1 : c.y > rows ? rows : c.y;
        std::memcpy(r.cursor_row[r.waits].data(), row(c, y), size_t(c.width) * sizeof(Cell));
        r.pan[r.waits] = c.pan;
        r.width[r.waits] = c.width;
        r.graphics[r.waits] = c.graphics.rgba ? c.graphics : Graphics{};
        Above& a = r.above[size_t(r.waits)];
        a.n = 0;
        if (c.above) {  // the rows in use, not the whole store
            a.width = c.above->width;
            a.n = c.above->n;
            std::memcpy(a.cells.data(), c.above->cells.data(), size_t(a.n) * size_t(a.width) * sizeof(Cell));
        }
    }
    r.last = screen(c);
    r.last_graphics = c.graphics.rgba ? c.graphics : Graphics{};
    rgb_screen(c, r.last_rgb);
    ++r.waits;
    if (c.keys.count == 0) push_key(c.keys, 27);
    return true;
}

void sleep_ms(Console& c, unsigned ms) {
    // shown when the wait began
    headless::cast_frame(c, c.clock_us - uint64_t(ms) * 1000);
    ++headless::record().sleeps;
    headless::record().slept_ms += ms;
}

void spend(Console& c, unsigned) { headless::cast_frame(c, c.clock_us); }

// Nothing to hand back. Tests run the frame to its return (kyx::main), so
// this ends only a program that asked to end.
void quit(Console&, int code) { std::exit(code); }

int columns(const Console& c) { return c.width < headless::output().columns ? c.width : headless::output().columns; }

const Host implementation{wait_key, sleep_ms, spend, quit, columns};

}  // namespace con::host
