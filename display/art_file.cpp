/*
 * Loads a picture from a pack in two passes over the same ArtFile. kind_of reads the first bytes
 * and detects the format; read_picture then starts again from the beginning, finds where the art
 * ends and decodes it. Both go through read_bytes, which overwrites what f held before.
 */
#include "art_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace display {

formats::Hints hints(const sauce::Record& r) {
    formats::Hints h;
    h.sauce = r.present;
    h.data_type = r.data_type;
    h.file_type = r.file_type;
    h.tinfo1 = r.tinfo[0];
    h.tinfo2 = r.tinfo[1];
    h.flags = r.flags;
    return h;
}

bool read_bytes(const pack::Place& p, const char* name, uint64_t limit, size_t cap, ArtFile& f, char* why, uint64_t key) {
    static pack::Reader r;
    pack::fresh(r);
    f.n = 0;
    f.capped = false;
    if (cap > art_bytes_max) cap = art_bytes_max;
    // Compared as 64 bits before narrowing, so a huge limit can't wrap to a small size_t.
    const size_t want = limit < cap ? size_t(limit) : cap;
    if (!pack::open(r, p, name, key)) {
        std::snprintf(why, pack::why_max + 1, "%s", r.why);
        return false;
    }
    bool ok = true;
    // A read may give fewer bytes than asked for, so it repeats until want is reached or the data
    // ends.
    while (f.n < want) {
        const long got = pack::read(r, f.bytes + f.n, want - f.n);
        if (got < 0) {
            std::snprintf(why, pack::why_max + 1, "%s", r.why);
            ok = false;
            break;
        }
        if (got == 0) break;
        f.n += size_t(got);
    }
    // One byte more tells a cut file from one that ends just there: with a limit of 5000 and a cap
    // of 4096, capped is set only if byte 4097 can be read.
    if (ok && f.n == want && limit > want) {
        uint8_t one;
        f.capped = pack::read(r, &one, 1) > 0;
    }
    pack::close(r);
    return ok;
}

bool picture_inside(const pack::Place& p, const char* name) {
    if (p.in_archive) return false;
    static pack::Reader r;
    pack::fresh(r);
    if (!pack::open(r, p, name)) return false;
    uint8_t head[16] = {};
    uint8_t rec[sauce::record_len] = {};
    struct stat st;
    const ssize_t n = ::pread(r.fd, head, sizeof head, 0);
    // The size check comes before the pread below, whose offset would be negative for a file
    // shorter than a record.
    const bool big = ::fstat(r.fd, &st) == 0 && st.st_size >= sauce::record_len;
    const bool has_rec = big && ::pread(r.fd, rec, sizeof rec, st.st_size - sauce::record_len) == sauce::record_len &&
                         std::memcmp(rec, "SAUCE00", 7) == 0;
    pack::close(r);
    // A failed read counts as no bytes, so the signature test never gets a negative length.
    const size_t got = n > 0 ? size_t(n) : 0;
    if (formats::is_signed(head, got)) return true;
    if (!has_rec) return false;
    const uint8_t type = rec[94], file_type = rec[95];
    // BinaryText, XBin, and the character formats drawn here or by the driver.
    return type == 5 || type == 6 || (type == 1 && (file_type <= 2 || file_type == 4 || file_type == 5 || file_type == 8));
}

formats::Kind kind_of(const pack::Place& p, const char* name, uint64_t limit, const formats::Hints& h, ArtFile& f,
                      char* why, uint64_t key) {
    why[0] = 0;
    if (!read_bytes(p, name, limit, head_bytes, f, why, key)) return formats::Kind::none;
    return formats::detect(f.bytes, f.n, h, name);
}

bool read_picture(const pack::Place& p, const char* name, uint64_t limit, formats::Kind kind, const formats::Hints& h,
                  ArtFile& f, formats::Picture& art, char* why, uint64_t key) {
    why[0] = 0;
    if (!read_bytes(p, name, limit, art_bytes_max, f, why, key)) return false;
    const size_t n = formats::art_end(kind, f.bytes, f.n, h);
    if (!formats::read(kind, f.bytes, n, h, art)) {
        std::snprintf(why, pack::why_max + 1, "%s: %s", formats::name_of(kind), art.why);
        return false;
    }
    // Damage already noted in art.why is kept; the cut is told only when there is nothing else to
    // say.
    if (f.capped && !art.why[0]) formats::fail(art, "read up to its first 16 MiB");
    return true;
}

}  // namespace display
