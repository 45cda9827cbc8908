/*
 * Gathers small pieces in the sink's buffer and writes them when the next would not fit, or at
 * flush, which must come last. After a failed write further output is dropped.
 */
#include "sink.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace render {

namespace {
void drain(Sink& s, const char* p, size_t len) {
    while (len > 0 && s.err == 0) {
        ssize_t w = ::write(s.fd, p, len);
        if (w < 0 && errno == EINTR) continue;
        // Zero bytes written counts as an error, or the loop might never end.
        if (w <= 0) {
            s.err = w < 0 ? errno : EIO;
            return;
        }
        p += w;
        len -= size_t(w);
    }
}
}  // namespace

void put(Sink& s, const void* p, size_t len) {
    if (s.err) return;
    const char* c = static_cast<const char*>(p);
    if (s.n + len > sizeof s.buf) {
        drain(s, s.buf, s.n);
        s.n = 0;
        // Too large to buffer: written directly, after the older bytes, so order holds.
        if (len >= sizeof s.buf) {
            drain(s, c, len);
            return;
        }
    }
    std::memcpy(s.buf + s.n, c, len);
    s.n += len;
}

bool flush(Sink& s) {
    drain(s, s.buf, s.n);
    s.n = 0;
    return s.err == 0;
}

}  // namespace render
