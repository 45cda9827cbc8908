/*
 * Walks an archive once and gathers, for each readable plain file, its first bytes, a ring of its
 * last bytes and a byte count. After start succeeds, step is called again and again until it gives
 * -1; all progress lives in the Sweep, so a file left half read when the budget runs out is taken
 * up by the next call. What was gathered, tail_of included, holds only until the step after the
 * one that returned 1.
 */
#include "sweep.h"

#include <archive.h>

#include <cstring>

namespace pack {

bool start(Sweep& s, const Place& p) {
    stop(s);
    char why[why_max + 1];
    s.l.read_through = true;  // the data of what it lists is read, after members it passes over
    if (!p.in_archive || !open(s.l, p, why)) return false;
    // Without a libarchive handle step would have nothing to read data from, so a place listed any
    // other way is closed again and refused.
    if (!s.l.ar) {
        close(s.l);
        return false;
    }
    s.on = true;
    return true;
}

namespace {

void keep(Sweep& s, const uint8_t* p, size_t n) {
    if (s.head_n < sweep_head) {
        const size_t k = n < sweep_head - s.head_n ? n : sweep_head - s.head_n;
        std::memcpy(s.head + s.head_n, p, k);
        s.head_n += k;
    }
    // Only the last tail_max bytes matter: a longer piece keeps its end.
    if (n >= sizeof s.tail) {
        std::memcpy(s.tail, p + n - sizeof s.tail, sizeof s.tail);
        s.tail_pos = 0;
    } else {
        // The piece may wrap round the ring: with 16453 bytes of tail, tail_pos 16000 and n 1000,
        // 453 bytes go to the end, 547 to the start, and tail_pos becomes 547.
        const size_t first = n < sizeof s.tail - s.tail_pos ? n : sizeof s.tail - s.tail_pos;
        std::memcpy(s.tail + s.tail_pos, p, first);
        std::memcpy(s.tail, p + first, n - first);
        s.tail_pos = (s.tail_pos + n) % sizeof s.tail;
    }
    s.size += n;
}

}  // namespace

int step(Sweep& s, size_t budget) {
    if (!s.on) return -1;
    char why[why_max + 1];
    size_t spent = 0;
    for (;;) {
        if (!s.in_member) {
            const int r = next(s.l, s.e, why);
            if (r <= 0) {
                stop(s);
                return -1;
            }
            if (s.e.kind != Kind::file || s.e.encrypted || s.e.old_zip) continue;
            s.in_member = true;
            s.head_n = s.tail_pos = 0;
            s.size = 0;
            s.failed = false;
        }
        while (spent < budget) {
            size_t want = sizeof s.buf;
            // At read_cap want becomes 0, which ends the member below as if its data had ended
            // there.
            if (s.size + want > read_cap) want = size_t(read_cap - s.size);
            const la_ssize_t k = want ? archive_read_data(s.l.ar, s.buf, want) : 0;
            if (k < 0) s.failed = true;
            if (k <= 0) {
                s.in_member = false;
                return 1;
            }
            keep(s, s.buf, size_t(k));
            spent += size_t(k);
        }
        // in_member stays true here, so the next step reads on in the same file instead of asking
        // for another header.
        return 0;
    }
}

void tail_of(const Sweep& s, uint8_t* out, size_t& n) {
    const size_t cap = sizeof s.tail;
    if (s.size < cap) {
        n = size_t(s.size);
        std::memcpy(out, s.tail, n);
        return;
    }
    n = cap;
    // Once the ring is full, tail_pos is where the next byte would go, and so where the oldest one
    // stands.
    std::memcpy(out, s.tail + s.tail_pos, cap - s.tail_pos);
    std::memcpy(out + cap - s.tail_pos, s.tail, s.tail_pos);
}

void stop(Sweep& s) {
    // start calls this on a Sweep that may never have been opened, hence the test before closing.
    if (s.on || s.l.fd >= 0 || s.l.ar) close(s.l);
    s.on = false;
    s.in_member = false;
}

}  // namespace pack
