// A pack's readers lent to the DOS layer as sources, one for each handle
// it has.
#include "dos_pack.h"

#include <array>
#include <cstring>

namespace dos {

namespace {

struct Readers {
    std::array<pack::Reader, 8> r;
    std::array<bool, 8> busy{};
};
Readers& readers() {
    static constinit Readers r;
    return r;
}

long read_source(void* self, uint8_t* buf, size_t n) { return pack::read(*static_cast<pack::Reader*>(self), buf, n); }

void close_source(void* self) {
    auto* r = static_cast<pack::Reader*>(self);
    pack::close(*r);
    // The slot number is the reader's distance from the array's start, so self must point into
    // that array.
    readers().busy[size_t(r - readers().r.data())] = false;
}

}  // namespace

FILE* fopen(const pack::Place& p, const char* name, uint64_t limit, char* why) {
    Readers& rs = readers();
    size_t i = 0;
    while (i < rs.r.size() && rs.busy[i]) ++i;
    // Both limits are checked before the pack is opened, so the fopen below has a handle waiting.
    if (i == rs.r.size() || !dos::handle_free()) {
        if (why) std::strcpy(why, "too many files open");
        return nullptr;
    }
    pack::Reader& r = rs.r[i];
    if (!pack::open(r, p, name)) {
        if (why) std::strcpy(why, r.why);
        return nullptr;
    }
    // Set only after a successful open: a failed one leaves the slot free for the next call.
    rs.busy[i] = true;
    FILE* fp = fopen(Source{&r, read_source, close_source}, limit);
    if (!fp) close_source(&r);  // a handle is free: not reached
    return fp;
}

const pack::Reader* reader(const FILE* fp) {
    // The address of read_source serves as the type tag: a source with another read function has a
    // self that is no pack::Reader.
    if (!fp || fp->src.read != read_source) return nullptr;
    return static_cast<const pack::Reader*>(fp->src.self);
}

}  // namespace dos
