// Any bytes as an archive file: listing every folder in it, listing it
// deep, and reading every file (by its key and by its name) ends, never
// reads or writes out of bounds, and a failure comes with a one-line
// reason. A zip is read both from its central directory and by
// libarchive's walk.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pack.h"

namespace {

int fd = -1;
pack::Lister lister[3];
pack::Reader reader;
uint8_t buf[65536];

void check_why(const char* why) {
    size_t n = strnlen(why, pack::why_max + 1);
    if (n > size_t(pack::why_max)) std::abort();
    for (size_t i = 0; i < n; ++i)
        if (uint8_t(why[i]) < 0x20 || uint8_t(why[i]) >= 0x7F) std::abort();
}

void read_file(const pack::Place& p, const char* name, bool whole, uint64_t key = 0) {
    if (!pack::open(reader, p, name, key)) {
        check_why(reader.why);
        return;
    }
    long n;
    uint64_t got = 0;
    while ((n = pack::read(reader, buf, sizeof buf)) > 0) {
        got += uint64_t(n);
        if (!whole && got >= (1 << 20)) break;  // and closed early
    }
    if (n < 0) check_why(reader.why);
    if (reader.got > pack::read_cap) std::abort();
    pack::close(reader);
}

void walk(const pack::Place& p, int depth) {
    char why[pack::why_max + 1];
    pack::Lister& l = lister[depth];
    if (!pack::open(l, p, why)) {
        check_why(why);
        return;
    }
    pack::Entry e;
    int r, seen = 0;
    // Nested listings reopen the archive, so the entries are taken one level at a time.
    static pack::Entry found[3][16];
    int nfound = 0;
    while ((r = pack::next(l, e, why)) == 1 && ++seen < 4096) {
        if (std::strlen(e.name) > size_t(pack::name_max) || e.name[0] == 0) std::abort();
        if (nfound < 16) found[depth][nfound++] = e;
    }
    if (r < 0) check_why(why);
    pack::close(l);
    for (int i = 0; i < nfound; ++i) {
        const pack::Entry& f = found[depth][i];
        // Into folders, and archives inside archives (read into memory).
        if ((f.kind == pack::Kind::folder || f.kind == pack::Kind::archive) && depth < 2) {
            static pack::Place in[2];  // large: not on the stack
            in[depth] = p;
            if (pack::enter(in[depth], f, why)) walk(in[depth], depth + 1);
        }
        if (f.kind != pack::Kind::folder) {
            read_file(p, f.name, i == 0, f.key);
            if (f.key) read_file(p, f.name, false);
            size_t n;
            uint64_t size;
            if (i == 0 && pack::tail(p, f.name, buf, 16384, n, size, why) && (n > 16384 || n > size))
                std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("PATH", "/nonexistent", 1);  // old zip methods: the reason, not a process per input
    fd = memfd_create("pack", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) return 0;
    pack::Place p;
    std::snprintf(p.disk, sizeof p.disk, "/proc/self/fd/%d", fd);
    p.in_archive = true;
    walk(p, 0);
    // Deep, both ways: every path below the top, each part a name.
    static pack::Lister deep;
    for (bool walked : {false, true}) {
        deep.deep = true;
        deep.libarchive_only = walked;
        char why[pack::why_max + 1];
        if (!pack::open(deep, p, why)) {
            check_why(why);
            continue;
        }
        pack::Entry e;
        int r, seen = 0;
        while ((r = pack::next(deep, e, why)) == 1 && ++seen < 4096) {
            const size_t n = std::strlen(deep.path), m = std::strlen(e.name);
            if (n > size_t(pack::path_max) || m == 0 || m > n || std::strcmp(deep.path + n - m, e.name) != 0) std::abort();
        }
        if (r < 0) check_why(why);
        pack::close(deep);
    }
    return 0;
}
