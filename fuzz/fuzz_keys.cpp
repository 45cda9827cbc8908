// Any bytes at any timing: each pending state asks for a wake-up no later
// than the longest wait, and idle time always brings the decoder back to
// ground, so a read loop built on it never blocks on a half sequence.
#include <cstdint>
#include <cstdlib>

#include "keys.h"

namespace {

// Gaps around the two deadlines matter most; the rest are arbitrary.
constexpr uint64_t gaps[] = {0, 0, 0, 1, keys::esc_wait_ms - 1, keys::esc_wait_ms,
                             keys::esc_wait_ms + 1, keys::seq_wait_ms - 1, keys::seq_wait_ms,
                             keys::seq_wait_ms + 1, 7, 100, 3000, 0};

void check(const keys::Decoder& d, const keys::Keys& o, uint64_t now) {
    if (o.n < 0 || o.n > int(o.k.size())) std::abort();
    int w = keys::wait_ms(d, now);
    if (d.st == keys::St::ground ? w != -1 : (w < 0 || w > int(keys::seq_wait_ms))) std::abort();
    if (d.nargs < 0 || d.nargs > int(d.arg.size())) std::abort();
    if (d.match < 0 || d.match > 6 || d.skip > 3) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first two bytes seed the gaps between the bytes that follow.
    uint32_t seed = data[0] | uint32_t(data[1]) << 8;
    keys::Decoder d;
    uint64_t now = 1000;
    for (size_t i = 2; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        now += gaps[(seed >> 16) % (sizeof gaps / sizeof gaps[0])];
        keys::Keys o = keys::feed(d, data[i], now);
        check(d, o, now);
        if (seed & 0x80000000u) {
            // Sometimes the read loop wakes when the decoder asked it to.
            int w = keys::wait_ms(d, now);
            if (w >= 0) {
                o = keys::idle(d, now + uint64_t(w));
                check(d, o, now + uint64_t(w));
                if (d.st != keys::St::ground) std::abort();
            }
        }
    }
    // Waking at the time asked for ends any state in one step.
    int w = keys::wait_ms(d, now);
    if (w >= 0) {
        keys::Keys o = keys::idle(d, now + uint64_t(w));
        check(d, o, now + uint64_t(w));
    }
    if (d.st != keys::St::ground || keys::wait_ms(d, now + 1'000'000) != -1) std::abort();
    return 0;
}
