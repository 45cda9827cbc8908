// A zip's central directory read by hand, and one member made readable
// through libarchive without its neighbours.
#include "zipdir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "names.h"

namespace pack::zip {

namespace {

constexpr uint32_t end_len = 22, rec_fixed = 46;
constexpr int64_t tail_len = 16384;  // where libarchive looks for the end record

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

// All of n bytes at off, or false.
bool pread_all(int fd, uint8_t* buf, size_t n, uint64_t off) {
    size_t got = 0;
    while (got < n) {
        ssize_t k = ::pread(fd, buf + got, n - got, off_t(off + got));
        if (k < 0 && errno == EINTR) continue;
        // A read of 0 means the file ends before n bytes are there, which fails just as an error
        // does.
        if (k <= 0) return false;
        got += size_t(k);
    }
    return true;
}

// The CRC-32 that zip uses, worked out bit by bit without a table; it is run only over names,
// which are short.
uint32_t crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFF;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = c & 1 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return ~c;
}

// The record in b (its fixed part and name and extra field all there) as r.
void parse(const uint8_t* b, uint32_t extra_have, Record& r) {
    // The high byte of "version made by" is the system the zip was made on; 3 is Unix, and decides
    // below how the external attributes are read.
    const uint16_t made_by = b[5], flags = u16(b + 8), method = u16(b + 10);
    const uint32_t n = u16(b + 28), m = u16(b + 30), ext = u32(b + 38);
    const uint8_t* name = b + rec_fixed;
    const uint8_t* extra = name + n;
    uint64_t size = u32(b + 24);

    // The name as libarchive gives it: UTF-8 when flagged so or when an
    // Info-ZIP Unicode path for these very bytes comes with it; else the
    // bytes, read as UTF-8 where they are that.
    char raw[path_max + 1];
    const uint8_t* text = name;
    uint32_t text_len = n;
    bool utf8 = flags & 0x800;
    // Each extra field is a 2-byte id, a 2-byte length and its data. A length that runs past the
    // field or past the bytes at hand ends the walk: with m = 9 at i = 0, a length of 5 fits and 6
    // does not.
    for (uint32_t i = 0; i + 4 <= extra_have && i + 4 <= m;) {
        const uint16_t id = u16(extra + i), len = u16(extra + i + 2);
        const uint8_t* d = extra + i + 4;
        if (i + 4 + len > m || i + 4 + len > extra_have) break;
        // The 64-bit size counts only when the 32-bit one is all ones, the mark that the real
        // value is kept here.
        if (id == 0x0001 && u32(b + 24) == 0xFFFFFFFF && len >= 8) {
            size = uint64_t(u32(d)) | uint64_t(u32(d + 4)) << 32;
        } else if (id == 0x7075 && len >= 5 && d[0] == 1 && u32(d + 1) == crc32(name, n)) {
            // The checksum ties this path to the stored name; if the name was changed without it,
            // the two differ and the stored name is used.
            text = d + 5;
            text_len = len - 5u;
            utf8 = true;
        }
        i += 4 + len;
    }
    r.path[0] = 0;
    // Checked before the copy, as raw holds path_max bytes and a NUL.
    r.too_long = text_len > uint32_t(path_max);
    if (!r.too_long) {
        std::memcpy(raw, text, text_len);
        raw[text_len] = 0;
        size_t len = std::strlen(raw);  // a NUL ends the name, as libarchive reads it
        if (utf8 || is_utf8(raw, int(len))) {
            char conv[path_max + 1];
            from_utf8(raw, conv, path_max);
            std::strcpy(raw, conv);
            len = std::strlen(raw);
        }
        // Noted before the path is rewritten, and with either slash, since a trailing slash is one
        // of the signs of a folder.
        const bool dir_name = len > 0 && (raw[len - 1] == '/' || raw[len - 1] == '\\');
        for (size_t i = 0; i < len; ++i)
            if (raw[i] == '\\') raw[i] = '/';
        r.too_long = normal_path(raw, int(len), r.path) < 0;
        if (r.too_long) r.path[0] = 0;

        // Unix makers keep the file mode in the upper 16 bits: ext 0x41ED0010 gives mode 040755,
        // type 040000, a folder.
        const uint32_t mode = ext >> 16, type = mode & 0170000;
        r.folder = r.link = r.other = false;
        if (made_by == 3 && type != 0) {
            r.folder = type == 0040000 || (dir_name && type == 0100000);
            r.link = type == 0120000;
            r.other = !r.folder && !r.link && type != 0100000;
        } else {
            // With no Unix type to go by, the DOS directory attribute or the trailing slash
            // decides.
            r.folder = dir_name || (ext & 0x10);
        }
    }
    // Bit 0 marks an encrypted member and bit 6 strong encryption.
    r.encrypted = flags & 0x41;
    r.old_method = (method >= 1 && method <= 6) || method == 9;
    r.size = size;
}

}  // namespace

bool find_end(int fd, End& e) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size < int64_t(end_len)) return false;
    const int64_t tail = std::min<int64_t>(tail_len, st.st_size);
    // Kept per thread and reused, so the 16 kB are not on the stack.
    static thread_local uint8_t buf[tail_len];
    if (!pread_all(fd, buf, size_t(tail), uint64_t(st.st_size - tail))) return false;
    // The last end record, as libarchive finds it; after it, libarchive's
    // own checks, and none for what is read here otherwise.
    for (int64_t i = tail - end_len; i > 0; --i) {
        if (std::memcmp(buf + i, "PK\5\6", 4) != 0) continue;
        const uint8_t* p = buf + i;
        const uint64_t at = uint64_t(st.st_size - tail + i);
        // The zip64 locator is 20 bytes long and stands right before the end record; i >= 20 keeps
        // the comparison inside buf.
        if (i >= 20 && std::memcmp(p - 20, "PK\6\7", 4) == 0) return false;  // zip64
        // Disk numbers other than 0, or differing counts, mean a zip split over several disks.
        if (u16(p + 4) != 0 || u16(p + 6) != 0 || u16(p + 8) != u16(p + 10)) return false;
        e.count = u16(p + 10);
        e.cd_len = u32(p + 12);
        e.stated = u32(p + 16);
        if (e.count == 0xFFFF || e.cd_len == 0xFFFFFFFF || e.stated == 0xFFFFFFFF) return false;
        if (e.stated + e.cd_len > at) return false;
        // Counted back from the end record instead of taken from the stated offset, so bytes put
        // in front of the zip do no harm: with the end record at 5000, cd_len 300 and stated 4200,
        // the directory is at 4700, 500 further on. The check above keeps this from going below 0.
        e.cd_pos = at - e.cd_len;
        uint8_t sig[4];
        if (e.count > 0 && (!pread_all(fd, sig, 4, e.cd_pos) || std::memcmp(sig, "PK\1\2", 4) != 0)) return false;
        return true;
    }
    return false;
}

void start(Cursor& c, int fd, const End& e) {
    c.fd = fd;
    c.end = e;
    c.pos = 0;
    c.seen = 0;
    c.win_at = 0;
    // An empty window makes the first call of window() read from the file.
    c.win_len = 0;
}

// The bytes [at, at + n) of the directory in the window; nullptr past its end.
// Read ahead to fill the window when the records are taken in order.
static const uint8_t* window(Cursor& c, uint64_t at, uint32_t n, bool ahead) {
    if (at + n > c.end.cd_len || n > c.win.size()) return nullptr;
    const uint64_t file = c.end.cd_pos + at;
    // The window is kept in file offsets. The pointer returned is good only until a later call
    // refills it.
    if (file < c.win_at || file + n > c.win_at + c.win_len) {
        const uint64_t left = c.end.cd_len - at;
        // A lookup of one record reads just its n bytes, since the records after it are not likely
        // to be wanted.
        const uint32_t want = ahead ? uint32_t(std::min<uint64_t>(c.win.size(), left)) : n;
        if (!pread_all(c.fd, c.win.data(), want, file)) return nullptr;
        c.win_at = file;
        c.win_len = want;
    }
    return c.win.data() + (file - c.win_at);
}

// 1 with the record in r, 0 at the directory's end, -1 when it is broken. The fixed part is
// fetched first because it holds the lengths of the rest.
static int record_at(Cursor& c, uint64_t at, Record& r, uint64_t& next_at, bool ahead) {
    if (at >= c.end.cd_len) return 0;
    const uint8_t* b = window(c, at, rec_fixed, ahead);
    if (!b || std::memcmp(b, "PK\1\2", 4) != 0) return -1;
    const uint32_t n = u16(b + 28), m = u16(b + 30), k = u16(b + 32);
    next_at = at + rec_fixed + n + m + k;
    if (next_at > c.end.cd_len) return -1;
    // The whole record in the window where it fits; else the name alone.
    const uint32_t want = rec_fixed + n + m <= c.win.size() ? rec_fixed + n + m : rec_fixed + n;
    if (!(b = window(c, at, want, ahead))) {
        // Still returned as 1, with an empty path, so that a listing can go on to the record after
        // it.
        r.too_long = true;
        r.path[0] = 0;
    } else {
        parse(b, want - rec_fixed - n, r);
    }
    r.at = c.end.cd_pos + at;
    // The comment is left out here but counted in next_at: name 12, extra 9 and comment 5 give a
    // len of 67 and a step of 72.
    r.len = rec_fixed + n + m;
    return 1;
}

int next(Cursor& c, Record& r) {
    if (c.seen >= c.end.count) return 0;  // as many as the end record says, as libarchive reads
    ++c.seen;
    uint64_t next_at = 0;
    int got = record_at(c, c.pos, r, next_at, true);
    if (got == 1) c.pos = next_at;
    return got;
}

bool read_at(Cursor& c, uint64_t at, Record& r) {
    // at is an offset in the file, like Record::at; one below the directory would wrap round in
    // the subtraction. The cursor's place in the listing is not moved, only its window.
    if (at < c.end.cd_pos) return false;
    uint64_t next_at;
    return record_at(c, at - c.end.cd_pos, r, next_at, false) == 1;
}

// Makes what reads as a zip with a single member: the file's own bytes up to its directory, then a
// directory of this one record and a new end record. Nothing is copied but the record.
bool make_one(Cursor& c, const Record& r, OneMember& m) {
    if (r.len + end_len > uint32_t(one_max)) return false;
    const uint8_t* b = window(c, r.at - c.end.cd_pos, r.len, false);
    if (!b) return false;
    std::memcpy(m.dir.data(), b, r.len);
    // r.len stops before the comment, so a length left here would make the reader take the end
    // record for comment text.
    put16(m.dir.data() + 32, 0);  // no comment
    uint8_t* e = m.dir.data() + r.len;
    std::memcpy(e, "PK\5\6", 4);
    put16(e + 4, 0);
    put16(e + 6, 0);
    put16(e + 8, 1);
    put16(e + 10, 1);
    put32(e + 12, r.len);
    // The stated offset is kept as it was. The new directory starts at the same cd_pos, so any
    // shift between the two, and with it the member's own offset, still works out the same.
    put32(e + 16, uint32_t(c.end.stated));
    put16(e + 20, 0);
    // The descriptor is shared, not duplicated: it has to stay open as long as m is read.
    m.fd = c.fd;
    m.split = c.end.cd_pos;
    m.dir_len = r.len + end_len;
    m.size = m.split + m.dir_len;
    m.pos = 0;
    return true;
}

// A read callback in libarchive's style: out is pointed at m's own memory, which the next call may
// overwrite. One call gives bytes of the file or of the made directory, not both, as want stops at
// split.
long one_read(void* p, const void** out) {
    OneMember& m = *static_cast<OneMember*>(p);
    if (m.pos >= m.size) return 0;
    if (m.pos >= m.split) {
        *out = m.dir.data() + (m.pos - m.split);
        const long n = long(m.size - m.pos);
        m.pos = m.size;
        return n;
    }
    const size_t want = size_t(std::min<uint64_t>(m.buf.size(), m.split - m.pos));
    ssize_t k;
    do {
        k = ::pread(m.fd, m.buf.data(), want, off_t(m.pos));
    } while (k < 0 && errno == EINTR);
    if (k < 0) return -1;
    *out = m.buf.data();
    m.pos += uint64_t(k);
    return long(k);
}

int64_t one_seek(void* p, int64_t off, int whence) {
    OneMember& m = *static_cast<OneMember*>(p);
    const int64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(m.pos) : int64_t(m.size);
    // Any place from 0 to size is allowed; others are refused and pos stays. With size 4789,
    // SEEK_END and -22 lead to 4767, where the made end record starts.
    if (off < -from || off > int64_t(m.size) - from) return -1;
    m.pos = uint64_t(from + off);
    return int64_t(m.pos);
}

int64_t one_skip(void* p, int64_t n) {
    OneMember& m = *static_cast<OneMember*>(p);
    // Cut to what is left, and the caller is told how far it really went: 1000 asked at 4000 of
    // 4789 gives 789.
    const int64_t k = std::min<int64_t>(n, int64_t(m.size - m.pos));
    if (k <= 0) return 0;
    m.pos += uint64_t(k);
    return k;
}

// Device and inode say it is the same file, size and modification time that it has not visibly
// changed since; an Index that was never reset matches nothing.
bool same_file(const Index& ix, const struct stat& st) {
    return ix.of_file && ix.size == st.st_size && ix.dev == st.st_dev && ix.ino == st.st_ino && ix.mtime_s == st.st_mtim.tv_sec &&
           ix.mtime_ns == st.st_mtim.tv_nsec;
}

void reset(Index& ix, const struct stat& st, const End& e) {
    ix.of_file = true;
    ix.dev = st.st_dev;
    ix.ino = st.st_ino;
    ix.size = st.st_size;
    ix.mtime_s = st.st_mtim.tv_sec;
    ix.mtime_ns = st.st_mtim.tv_nsec;
    ix.end = e;
    // The slots are filled only when find first needs them.
    ix.hashed = false;
    ix.n = 0;
}

// Gives the file offset of the path's directory record, for read_at, or 0 when there is none. c
// must already be on this file: the first call restarts it, losing its place in any listing, and
// later ones use its end as it stands.
uint64_t find(Cursor& c, Index& ix, const char* path) {
    static thread_local Record r;
    if (!ix.hashed) {
        start(c, c.fd, ix.end);
        while (ix.n < max_members && next(c, r) == 1)
            if (!r.folder && r.path[0]) ix.slots[size_t(ix.n++)] = {hash(r.path), r.at};
        // Sorted by hash for the binary search, then by offset, so that of several members with
        // one path the earliest in the directory is found.
        std::sort(ix.slots.begin(), ix.slots.begin() + ix.n,
                  [](const Index::Slot& a, const Index::Slot& b) { return a.hash != b.hash ? a.hash < b.hash : a.at < b.at; });
        ix.hashed = true;
    }
    const uint64_t h = hash(path);
    auto it = std::lower_bound(ix.slots.begin(), ix.slots.begin() + ix.n, h,
                               [](const Index::Slot& s, uint64_t v) { return s.hash < v; });
    // Equal hashes do not prove equal paths, so each candidate's record is read again and its path
    // compared.
    for (; it != ix.slots.begin() + ix.n && it->hash == h; ++it)
        if (read_at(c, it->at, r) && std::strcmp(r.path, path) == 0) return it->at;
    return 0;
}

}  // namespace pack::zip
