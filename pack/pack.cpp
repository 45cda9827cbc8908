// Packs read in place. A folder is read with getdents64 into the lister's
// own buffer, trusting d_type and asking fstatat (on the folder's fd) only
// for links and file systems that do not say. An archive is read through
// libarchive from a file descriptor opened here, so a FIFO or a device in
// its place cannot hang the open. Member paths are names, never disk paths:
// "/" alone separates folders (libarchive reads a zip's "\\" as one too),
// empty and "." parts are dropped, and ".." or control bytes stay in the
// name as they are. A name stored in Unicode (7z, RAR 5, a flagged zip) is
// given in code page 437, '?' where it has no glyph; any other keeps its
// bytes, which in an old DOS zip are code page 437 already.
//
// Old zip methods (PKZIP 1.x shrink, reduce, implode, and Deflate64) are
// named by libarchive in the entry's format name and refused when read:
// those members come from `unzip -p` instead, started with an argv in a
// session of its own (no terminal to ask a password on), in the C locale
// (so it turns a name's high bytes into single bytes), and with the member
// name as a pattern whose wildcards are escaped and whose high bytes and
// slashes are '?': a pattern that could pick out more than one member is
// refused. The archive reaches unzip as /proc/self/fd/3, a name it takes
// for no pattern, and its options from the environment are left behind.
//
// A plain zip (one disk, no zip64 end records) is listed from its central
// directory read by hand, and each member opened from its record alone
// (zipdir.h), so neither a listing nor a member costs a walk through the
// whole archive. Any other archive is walked by libarchive; an entry's key
// then counts the headers before it, so two members of one name each open
// their own.
//
// An archive inside an archive (a Place's chain) is read once, through the
// reader of the one around it, into an anonymous memory file of at most
// read_cap bytes, and then opened by its /proc/self/fd name in every way an
// archive on disk is; the last few stay open (Nested, below).
#include "pack.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ascii.h"
#include "dirent64.h"
#include "names.h"
#include "regular_file.h"


extern char** environ;

namespace pack {

namespace {

constexpr size_t block = 16384;  // libarchive's reads of the archive file
constexpr int max_failures = 16;  // unreadable headers in a row before giving up
constexpr char no_unzip[] = "needs unzip for this old zip method: apt-get install unzip";

// libarchive turns names into the locale's code: a UTF-8 one for this
// thread while it works, so Unicode names (7z, rar, flagged zips) arrive
// whole, and an old zip's bytes, which are not UTF-8, stay as stored.
// Loading it costs a dozen system calls, so files on disk go without.
struct Utf8Names {
    locale_t old = nullptr;
    explicit Utf8Names(bool archive) {
        if (!archive) return;
        static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        if (utf8) old = uselocale(utf8);
    }
    ~Utf8Names() {
        if (old) uselocale(old);
    }
    Utf8Names(const Utf8Names&) = delete;
};

// The end of a long path, so the reason after it still fits.
const char* path_end(const char* s) {
    size_t n = std::strlen(s);
    return n > 60 ? s + n - 60 : s;
}

bool same_ci(const char* a, const char* b) { return ascii::compare_nocase(a, b) == 0; }

// The name the innermost archive of p goes by: the archive on disk, or
// its path in the archive it is inside of.
const char* archive_name(const Place& p) { return p.depth > 0 ? nested(p, p.depth - 1) : p.disk; }

// Bytes of p's chain up to archive k's path's NUL (k from 1).
size_t chain_len(const Place& p, int k) { return p.at[k - 1] + std::strlen(nested(p, k - 1)) + 1; }

// The file the innermost archive of p is read from, in file: the archive
// on disk, or an archive inside it held in memory (defined below).
bool resolve(const Place& p, char* file, char* why);

constexpr const char* archive_exts[] = {"zip", "rar", "7z",  "lha", "lzh",  "arj", "tar", "tgz",
                                        "gz",  "bz2", "tbz", "tbz2", "xz", "txz", "cab"};

Kind by_name(const char* name) {
    const char* dot = std::strrchr(name, '.');
    if (!dot || dot == name) return Kind::file;
    for (const char* e : archive_exts)
        if (same_ci(dot + 1, e)) return Kind::archive;
    return Kind::file;
}

// Opened for reading only if it is an ordinary file, else why says why not.
int open_regular(int dirfd, const char* path, char* why) {
    files::Refused r;
    const int fd = files::open_regular(dirfd, path, &r);
    if (r == files::Refused::error) say(why, std::strerror(errno));
    else if (r == files::Refused::folder) say(why, "a folder, not a file");
    else if (r == files::Refused::other) say(why, "not an ordinary file");
    return fd;
}

// libarchive turns each zip entry's DOS time into a time_t through
// mktime, and glibc looks at /etc/localtime again on every call while TZ
// is unset: naming the same zone file once leaves only the first look.
const bool tz_pinned = [] {
    if (!std::getenv("TZ")) ::setenv("TZ", ":/etc/localtime", 0);
    return true;
}();

// The formats art came packed in, by name: never libarchive's whole list,
// whose XML-based xar would bring in libxml2 (and mtree takes any text
// beginning "#mtree" for an archive).
void enable_formats(::archive* a) {
    for (auto f : {archive_read_support_format_zip, archive_read_support_format_7zip, archive_read_support_format_rar,
                   archive_read_support_format_rar5, archive_read_support_format_lha, archive_read_support_format_cab,
                   archive_read_support_format_tar, archive_read_support_format_cpio, archive_read_support_format_ar,
                   archive_read_support_format_iso9660, archive_read_support_format_empty})
        f(a);
}

void enable_filters(::archive* a) {
    for (auto f : {archive_read_support_filter_gzip, archive_read_support_filter_bzip2, archive_read_support_filter_xz,
                   archive_read_support_filter_lzma, archive_read_support_filter_compress, archive_read_support_filter_zstd,
                   archive_read_support_filter_lz4})
        f(a);
}

// An archive's file as libarchive reads it, through a block of our own, so
// that the caller's watch is told of each block read. A fixed pool: past
// it, libarchive reads the file its own way, unwatched.
struct Feed {
    int fd = -1;
    bool used = false;
    uint8_t buf[block];
};
constexpr int feeds_max = 8;
Feed* feeds() {
    static Feed f[feeds_max];
    return f;
}

la_ssize_t feed_read(::archive*, void* d, const void** out) {
    Feed& f = *static_cast<Feed*>(d);
    if (watch().tick) watch().tick(watch().ctx);
    ssize_t k;
    do {
        k = ::read(f.fd, f.buf, sizeof f.buf);
    } while (k < 0 && errno == EINTR);
    *out = f.buf;
    return k;
}
la_int64_t feed_seek(::archive*, void* d, la_int64_t at, int whence) {
    return ::lseek(static_cast<Feed*>(d)->fd, off_t(at), whence);
}
int feed_close(::archive*, void* d) {
    static_cast<Feed*>(d)->used = false;
    return ARCHIVE_OK;
}

int open_fed(::archive* a, int fd) {
    for (int i = 0; i < feeds_max; ++i) {
        Feed& f = feeds()[i];
        if (f.used) continue;
        f.used = true;
        f.fd = fd;
        archive_read_set_read_callback(a, feed_read);
        archive_read_set_seek_callback(a, feed_seek);
        archive_read_set_close_callback(a, feed_close);
        archive_read_set_callback_data(a, &f);
        const int r = archive_read_open1(a);
        if (r != ARCHIVE_OK) f.used = false;  // libarchive calls close only for an opened one
        return r;
    }
    return archive_read_open_fd(a, fd, block);
}

// A reader of the formats and filters over fd, at its start; nullptr (why) when it is none.
::archive* reader_on(int fd, bool raw, char* why) {
    ::archive* a = archive_read_new();
    if (!a) {
        say(why, "out of memory");
        return nullptr;
    }
    if (raw) archive_read_support_format_raw(a);
    else enable_formats(a);
    enable_filters(a);
    if (::lseek(fd, 0, SEEK_SET) == 0 && open_fed(a, fd) == ARCHIVE_OK) {
        // Raw reads anything: only a file that was decompressed counts.
        if (!raw || archive_filter_count(a) > 1) return a;
        say(why, "cannot read the archive: Unrecognized archive format");
    } else {
        const char* e = archive_error_string(a);
        say(why, "cannot read the archive: ", e ? e : "unreadable");
    }
    archive_read_free(a);
    return nullptr;
}

::archive* open_archive(const char* path, int& fd, char* why) {
    fd = open_regular(AT_FDCWD, path, why);
    if (fd < 0) return nullptr;
    ::archive* a = reader_on(fd, false, why);
    if (!a) {
        // A single compressed file (ART.ANS.gz) is no archive, but one file
        // in it. why says nothing when the first reader took it.
        char first[why_max + 1] = "";
        if (why) std::snprintf(first, sizeof first, "%s", why);
        a = reader_on(fd, true, nullptr);
        if (!a) say(why, first);
    }
    if (!a) {
        ::close(fd);
        fd = -1;
    }
    return a;
}

void close_archive(::archive*& a, int& fd) {
    if (a) archive_read_free(a);
    a = nullptr;
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Where libarchive's RAR 5 reader meets a damaged header it ends the
// archive without a word: an end well before the file's is that damage.
bool ends_early(::archive* a, int fd) {
    if ((archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_RAR_V5) return false;
    struct stat st;
    constexpr int64_t slack = 32;  // the end of archive header, and a little
    return ::fstat(fd, &st) == 0 && archive_filter_bytes(a, -1) + slack < st.st_size;
}

// The next header of the archive read from fd; 1, 0 at the end, -1 with
// why when the archive is broken.
int next_header(::archive* a, int fd, archive_entry*& ae, int& failures, char* why) {
    for (;;) {
        int r = archive_read_next_header(a, &ae);
        if (r == ARCHIVE_EOF && ends_early(a, fd)) {
            char at[24];
            std::snprintf(at, sizeof at, "%lld", static_cast<long long>(archive_filter_bytes(a, -1)));
            say(why, "damaged archive: RAR5 headers end at byte ", at);
            return -1;
        }
        if (r == ARCHIVE_EOF) return 0;
        if (r == ARCHIVE_OK || r == ARCHIVE_WARN) {
            failures = 0;
            return 1;
        }
        // FAILED spoils one entry only; FATAL (or RETRY, which may not move on) the rest.
        if (r != ARCHIVE_FAILED || ++failures > max_failures) {
            const char* e = archive_error_string(a);
            say(why, "damaged archive: ", e ? e : "unreadable header");
            return -1;
        }
    }
}

// The one file of a compressed file: its name without the last extension.
void raw_name(const char* disk, char* out) {
    const char* slash = std::strrchr(disk, '/');
    const char* base = slash ? slash + 1 : disk;
    const char* dot = std::strrchr(base, '.');
    size_t n = dot && dot != base ? size_t(dot - base) : std::strlen(base);
    if (n > size_t(name_max)) n = size_t(name_max);
    std::memcpy(out, base, n);
    out[n] = 0;
}

// A member's path: its Unicode name as code page 437 where it has one,
// else its bytes as stored (an old zip's, in code page 437 already); see
// normal_path; named is the archive's own name, for a single compressed
// file's one member. 1 done, 0 no name, -1 too long.
int member_path(::archive* a, archive_entry* ae, const char* named, char* out) {
    if (archive_format(a) == ARCHIVE_FORMAT_RAW) {
        raw_name(named, out);
        return out[0] ? 1 : 0;
    }
    char raw[path_max + 1];
    if (const char* u = archive_entry_pathname_utf8(ae)) {
        from_utf8(u, raw, path_max);
        if (std::strlen(u) > size_t(path_max)) return -1;
    } else if (const char* p = archive_entry_pathname(ae)) {
        size_t len = std::strlen(p);
        if (len > size_t(path_max)) return -1;
        std::memcpy(raw, p, len + 1);
    } else {
        return 0;
    }
    return normal_path(raw, int(std::strlen(raw)), out);
}

bool old_method(::archive* a) {
    if ((archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_ZIP) return false;
    const char* f = archive_format_name(a);
    if (!f) return false;
    for (const char* m : {"(shrinking)", "(reduced-", "(imploded)", "(deflation-64-bit)"})
        if (std::strstr(f, m)) return true;
    return false;
}

// What macOS adds to the zips it makes: resource forks, not art.
bool mac_extra(const char* name) {
    return std::strncmp(name, "._", 2) == 0 || std::strcmp(name, "__MACOSX") == 0;
}

// What the member at path (of kind own: folder, file, or none for links
// and devices) is in the archive's folder inner: its name there (a folder
// it is inside of, or itself) and kind; deep, every file below inner, with
// its path below inner in rel. Kind::none when it is not there or not listed.
Kind in_place(const char* path, Kind own, const char* inner, bool deep, char* name, char* rel) {
    size_t ilen = std::strlen(inner);
    if (std::strncmp(path, inner, ilen) != 0 || path[ilen] == 0) return Kind::none;
    const char* rest = path + ilen;
    if (deep) {
        if (own != Kind::file) return Kind::none;
        const char* last = rest;
        for (const char* s = rest;; ++s) {
            if (*s && *s != '/') continue;
            char part[name_max + 1];
            std::memcpy(part, last, size_t(s - last));  // normal_path: no part longer than name_max
            part[s - last] = 0;
            if (mac_extra(part)) return Kind::none;
            if (!*s) break;
            last = s + 1;
        }
        std::strcpy(name, last);
        std::strcpy(rel, rest);
        return by_name(name);
    }
    if (const char* slash = std::strchr(rest, '/')) {
        std::memcpy(name, rest, size_t(slash - rest));
        name[slash - rest] = 0;
        return mac_extra(name) ? Kind::none : Kind::folder;
    }
    std::strcpy(name, rest);
    if (mac_extra(name)) return Kind::none;
    return own == Kind::file ? by_name(name) : own;
}

Kind own_kind(archive_entry* ae) {
    switch (archive_entry_filetype(ae)) {
    case AE_IFDIR: return Kind::folder;
    case AE_IFREG:
    case 0: return Kind::file;
    default: return Kind::none;  // links, devices: nothing to show
    }
}

Kind own_kind(const zip::Record& r) {
    return r.folder ? Kind::folder : r.link || r.other ? Kind::none : Kind::file;
}

// True when this folder was given already (or there is no room left to
// tell, counted in left_out); remembers it otherwise.
bool seen_before(Lister& l, const char* name) {
    uint64_t h = hash(name);
    size_t mask = l.seen.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        if (l.seen[i] == h) return true;
        if (l.seen[i] == 0) {
            if (l.nseen >= Lister::max_seen) {
                ++l.left_out;
                return true;
            }
            l.seen[i] = h;
            ++l.nseen;
            return false;
        }
    }
}

int next_on_disk(Lister& l, Entry& e, char* why) {
    for (;;) {
        if (l.ents_pos >= l.ents_len) {
            long n = ::syscall(SYS_getdents64, l.fd, l.ents.data(), l.ents.size());
            if (n == 0) return 0;
            if (n < 0) {
                say(why, "cannot read the folder: ", std::strerror(errno));
                return -1;
            }
            l.ents_len = int(n);
            l.ents_pos = 0;
        }
        auto* d = reinterpret_cast<linux_dirent64*>(l.ents.data() + l.ents_pos);
        l.ents_pos += d->d_reclen;
        const char* name = d->d_name;
        if (name[0] == '.') continue;  // hidden, and the folder and its parent
        Kind k = Kind::none;
        bool link = d->d_type == DT_LNK;
        if (d->d_type == DT_DIR) {
            k = Kind::folder;
        } else if (d->d_type == DT_REG) {
            k = by_name(name);
        } else if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) {
            struct stat st;
            if (d->d_type == DT_UNKNOWN && ::fstatat(l.fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                link = S_ISLNK(st.st_mode);
            // Followed once by the kernel: a loop or a dangling link fails here.
            if (::fstatat(l.fd, name, &st, 0) != 0) continue;
            if (S_ISDIR(st.st_mode)) k = Kind::folder;
            if (S_ISREG(st.st_mode)) k = by_name(name);
        }
        if (k == Kind::none) continue;  // FIFOs, devices, sockets
        std::strcpy(e.name, name);      // the kernel's names are at most 255 bytes
        e.kind = k;
        e.size = 0;  // not looked up: a stat per file would cost the listing its speed
        e.old_zip = e.encrypted = false;
        e.link = link;
        e.key = 0;
        return 1;
    }
}

// An entry of an archive from its path and own kind; 1 given, 0 skipped.
int give(Lister& l, const char* path, Kind own, Entry& e) {
    char name[name_max + 1];
    Kind k = in_place(path, own, l.place.inner, l.deep, name, l.path);
    if (k == Kind::none) return 0;
    if (k == Kind::folder && seen_before(l, name)) return 0;
    std::strcpy(e.name, name);
    e.kind = k;
    e.size = 0;
    e.old_zip = e.encrypted = e.link = false;
    e.key = 0;
    return 1;
}

// libarchive's 7z reader, skipping a member, can leave the next one
// unreadable ("Truncated 7-Zip file body"; fixed in 3.7.5 for sizes a whole
// number of 64 KiB, seen here after large members of other sizes too);
// read through, it cannot. In a solid archive the skip decompresses all
// the same.
void pass_member(::archive* a) {
    if ((archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_7ZIP) return;
    static uint8_t scratch[65536];
    while (archive_read_data(a, scratch, sizeof scratch) > 0) {
    }
}

int next_in_archive(Lister& l, Entry& e, char* why) {
    for (;;) {
        if (l.read_through && l.headers > 0) pass_member(l.ar);
        archive_entry* ae;
        int r = next_header(l.ar, l.fd, ae, l.failures, why);
        if (r <= 0) return r;
        ++l.headers;
        char path[path_max + 1];
        int got = member_path(l.ar, ae, archive_name(l.place), path);
        if (got < 0) ++l.left_out;
        if (got <= 0 || !give(l, path, own_kind(ae), e)) continue;
        if (e.kind == Kind::folder) return 1;
        e.size = archive_entry_size_is_set(ae) ? uint64_t(archive_entry_size(ae)) : 0;
        e.old_zip = old_method(l.ar);
        e.encrypted = archive_entry_is_encrypted(ae);
        e.key = l.headers;
        return 1;
    }
}

int next_by_hand(Lister& l, Entry& e, char* why) {
    for (;;) {
        int r = zip::next(l.zip, l.rec);
        if (r < 0) say(why, "damaged archive: a broken record in the zip's central directory");
        if (r <= 0) return r;
        if (l.rec.too_long) ++l.left_out;
        if (!l.rec.path[0] || !give(l, l.rec.path, own_kind(l.rec), e)) continue;
        if (e.kind == Kind::folder) return 1;
        e.size = l.rec.size;
        e.old_zip = l.rec.old_method;
        e.encrypted = l.rec.encrypted;
        e.key = l.rec.at + 1;
        return 1;
    }
}

// Positions a (the archive named) at the file name in its folder inner:
// the member key counts to when it is still that file, else the first of
// that name.
bool find_member(::archive* a, int fd, const char* named, const char* inner, const char* name, uint64_t key,
                 archive_entry*& ae, char* why) {
    int failures = 0;
    uint64_t headers = 0;
    char path[path_max + 1], here[name_max + 1], rel[path_max + 1];
    for (bool first = true;; first = false) {
        if (!first) pass_member(a);
        int r = next_header(a, fd, ae, failures, why);
        if (r < 0) return false;
        if (r == 0) {
            say(why, "not in the archive");
            return false;
        }
        ++headers;
        if (key && headers < key) continue;
        if (member_path(a, ae, named, path) <= 0) continue;
        Kind k = in_place(path, own_kind(ae), inner, false, here, rel);
        if ((k == Kind::file || k == Kind::archive) && std::strcmp(here, name) == 0) return true;
        if (key && headers == key) return false;  // changed since it was listed
    }
}

// The path of the member a tar hard link names, as member_path gives it.
bool link_target(archive_entry* ae, char* out) {
    char raw[path_max + 1];
    if (const char* u = archive_entry_hardlink_utf8(ae)) {
        if (std::strlen(u) > size_t(path_max)) return false;
        from_utf8(u, raw, path_max);
    } else if (const char* h = archive_entry_hardlink(ae)) {
        if (std::strlen(h) > size_t(path_max)) return false;
        std::strcpy(raw, h);
    } else {
        return false;
    }
    return normal_path(raw, int(std::strlen(raw)), out) > 0;
}

// Positions a at the first file whose whole path is path and holds its own data.
bool find_path(::archive* a, int fd, const char* named, const char* path, archive_entry*& ae, char* why) {
    int failures = 0;
    char here[path_max + 1];
    for (bool first = true;; first = false) {
        if (!first) pass_member(a);
        int r = next_header(a, fd, ae, failures, why);
        if (r <= 0) {
            if (r == 0) say(why, "a hard link to nothing in the archive");
            return false;
        }
        if (own_kind(ae) == Kind::file && !archive_entry_hardlink(ae) && member_path(a, ae, named, here) > 0 &&
            std::strcmp(here, path) == 0)
            return true;
    }
}

// Bytes of a name that unzip may hold otherwise than libarchive gives
// them: high bytes (unzip converts them) and '/' (stored as '\\' by some
// DOS and Windows zippers, which libarchive turns into '/').
bool unsure(uint8_t c) { return c >= 0x80 || c == '/'; }

// unzip's pattern for exactly this name: its wildcards and a leading '-'
// escaped, the unsure bytes as '?'.
void unzip_pattern(const char* member, char* out) {
    int n = 0;
    for (const char* s = member; *s; ++s) {
        uint8_t c = uint8_t(*s);
        if (std::strchr("\\*?[]", c) || (s == member && c == '-')) out[n++] = '\\';
        out[n++] = unsure(c) ? '?' : char(c);
    }
    out[n] = 0;
}

// Whether the pattern made for member would also pick out name.
bool loose_match(const char* member, const char* name) {
    for (; *member && *name; ++member, ++name)
        if (!unsure(uint8_t(*member)) && *member != *name) return false;
    return *member == *name;
}

// The number of members of the archive that unzip's pattern for member picks out.
int picked(const char* disk, const char* member, char* why) {
    int fd;
    ::archive* a = open_archive(disk, fd, why);
    if (!a) return -1;
    int n = 0, failures = 0;
    archive_entry* ae;
    int r;
    while ((r = next_header(a, fd, ae, failures, why)) > 0) {
        const char* p = archive_entry_pathname(ae);
        if (p && loose_match(member, p)) ++n;
    }
    close_archive(a, fd);
    return r < 0 ? -1 : n;
}

bool spawn_unzip(Reader& r, const char* disk, const char* member) {
    char pat[2 * path_max + 2];
    unzip_pattern(member, pat);
    // The archive as a descriptor: unzip takes the name of its archive for
    // a pattern too, and /proc/self/fd/3 matches nothing but itself.
    char why[why_max + 1];
    int arc = open_regular(AT_FDCWD, disk, why);
    if (arc < 0) {
        say(r.why, "cannot read the archive: ", why);
        return false;
    }

    // The environment as it is, but the C locale and none of unzip's options.
    static char* env[257];
    int ne = 0;
    for (char** e = environ; e && *e && ne < 255; ++e) {
        bool drop = false;
        for (const char* v : {"LC_ALL=", "UNZIP=", "UNZIPOPT=", "ZIPINFO=", "ZIPINFOOPT="})
            drop = drop || std::strncmp(*e, v, std::strlen(v)) == 0;
        if (!drop) env[ne++] = *e;
    }
    env[ne++] = const_cast<char*>("LC_ALL=C");
    env[ne] = nullptr;

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        say(r.why, "cannot start unzip: ", std::strerror(errno));
        ::close(arc);
        return false;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_adddup2(&fa, arc, 3);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t at;
    posix_spawnattr_init(&at);
    posix_spawnattr_setflags(&at, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&at, &none);
    posix_spawnattr_setsigdefault(&at, &all);
    char arc_name[] = "/proc/self/fd/3";
    char* argv[] = {const_cast<char*>("unzip"), const_cast<char*>("-p"), arc_name, pat, nullptr};
    pid_t pid;
    int rc = posix_spawnp(&pid, "unzip", &fa, &at, argv, env);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&at);
    ::close(fds[1]);
    ::close(arc);
    if (rc != 0) {
        ::close(fds[0]);
        if (rc == ENOENT) say(r.why, no_unzip);
        else say(r.why, "cannot start unzip: ", std::strerror(rc));
        return false;
    }
    r.fd = fds[0];
    r.child = pid;
    return true;
}

// The child's end: its exit status, or -1 when it was not a normal exit.
int reap(pid_t pid) {
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

long raw_read(Reader& r, uint8_t* buf, size_t n) {
    if (r.ar) {
        la_ssize_t k = archive_read_data(r.ar, buf, n);
        if (k < 0) {
            const char* e = archive_error_string(r.ar);
            say(r.why, "cannot read it: ", e ? e : "damaged data");
            return -1;  // not libarchive's own codes
        }
        return long(k);
    }
    if (r.fd < 0) return -1;
    ssize_t k;
    do {
        k = ::read(r.fd, buf, n);
    } while (k < 0 && errno == EINTR);
    if (k < 0) say(r.why, "cannot read it: ", std::strerror(errno));
    if (k == 0 && r.child >= 0) {
        int status = reap(r.child);
        r.child = -1;
        if (status == 81) {  // unzip's "unsupported compression": reduce, in most builds
            say(r.why, "unzip here cannot read this old method either");
            return -1;
        }
        if (status != 0) {
            char num[4] = "?";
            if (status > 0) {  // 1 to 255
                int m = 0;
                if (status >= 100) num[m++] = char('0' + status / 100);
                if (status >= 10) num[m++] = char('0' + status / 10 % 10);
                num[m++] = char('0' + status % 10);
                num[m] = 0;
            }
            say(r.why, "unzip could not read it (exit ", num, ")");
            return -1;
        }
    }
    return long(k);
}

}  // namespace

Kind kind_by_name(const char* name) { return by_name(name); }

Kind kind_of(const char* path, char* why) {
    struct stat st;
    if (::stat(path, &st) != 0) {
        say(why, "cannot read ", path_end(path), ": ", std::strerror(errno));
        return Kind::none;
    }
    char reason[why_max + 1];
    if (S_ISDIR(st.st_mode)) {
        int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            say(why, "cannot read ", path_end(path), ": ", std::strerror(errno));
            return Kind::none;
        }
        ::close(fd);
        return Kind::folder;
    }
    if (!S_ISREG(st.st_mode)) {
        say(why, "cannot read ", path_end(path), ": not a file or a folder");
        return Kind::none;
    }
    const char* slash = std::strrchr(path, '/');
    if (by_name(slash ? slash + 1 : path) == Kind::file) {
        int fd = open_regular(AT_FDCWD, path, reason);
        if (fd < 0) {
            say(why, "cannot read ", path_end(path), ": ", reason);
            return Kind::none;
        }
        ::close(fd);
        return Kind::file;
    }
    Utf8Names names(true);
    int fd;
    ::archive* a = open_archive(path, fd, reason);
    if (a) {
        archive_entry* ae;
        int failures = 0;
        if (next_header(a, fd, ae, failures, reason) < 0) close_archive(a, fd);
    }
    if (!a) {
        say(why, path_end(path), ": ", reason);
        return Kind::none;
    }
    close_archive(a, fd);
    return Kind::archive;
}

bool enter(Place& p, const Entry& e, char* why) {
    size_t len = std::strlen(e.name);
    if (e.kind != Kind::folder && e.kind != Kind::archive) {
        say(why, "not a folder");
        return false;
    }
    if (p.in_archive) {
        if (e.kind == Kind::archive) {
            if (p.depth == nest_max) {
                say(why, "archives inside archives more than 4 deep: unpack it to open it");
                return false;
            }
            const size_t il = std::strlen(p.inner);
            const size_t from = p.depth > 0 ? chain_len(p, p.depth) : 0;
            if (len == 0 || from + il + len + 1 > sizeof p.chain) {
                say(why, "the path is too long");
                return false;
            }
            std::memcpy(p.chain + from, p.inner, il);
            std::memcpy(p.chain + from + il, e.name, len + 1);
            p.at[p.depth] = uint16_t(from);
            p.keys[p.depth] = e.key;
            ++p.depth;
            p.inner[0] = 0;
            return true;
        }
        size_t n = std::strlen(p.inner);
        if (n + len + 1 > size_t(path_max)) {
            say(why, "the path is too long");
            return false;
        }
        std::memcpy(p.inner + n, e.name, len);
        std::strcpy(p.inner + n + len, "/");
        return true;
    }
    if (len == 0 || std::strchr(e.name, '/') || std::strcmp(e.name, ".") == 0 || std::strcmp(e.name, "..") == 0) {
        say(why, "not a name in this folder");
        return false;
    }
    size_t n = std::strlen(p.disk);
    bool sep = n > 0 && p.disk[n - 1] != '/';
    if (n + sep + len > size_t(path_max)) {
        say(why, "the path is too long");
        return false;
    }
    if (sep) p.disk[n++] = '/';
    std::strcpy(p.disk + n, e.name);
    if (e.kind == Kind::archive) {
        p.in_archive = true;
        p.inner[0] = 0;
    }
    return true;
}

bool up(Place& p) {
    if (p.in_archive && p.inner[0]) {
        size_t n = std::strlen(p.inner) - 1;  // its last '/'
        while (n > 0 && p.inner[n - 1] != '/') --n;
        p.inner[n] = 0;
        return true;
    }
    if (p.in_archive && p.depth > 0) {  // to the folder the archive is listed in
        const char* path = nested(p, --p.depth);
        const char* slash = std::strrchr(path, '/');
        const size_t n = slash ? size_t(slash + 1 - path) : 0;
        std::memcpy(p.inner, path, n);
        p.inner[n] = 0;
        p.keys[p.depth] = 0;
        return true;
    }
    p.in_archive = false;
    size_t n = std::strlen(p.disk);
    while (n > 1 && p.disk[n - 1] == '/') --n;
    p.disk[n] = 0;
    if (std::strcmp(p.disk, "/") == 0) return false;
    if (n == 0 || std::strcmp(p.disk, ".") == 0) {
        std::strcpy(p.disk, "..");
        return true;
    }
    const char* slash = std::strrchr(p.disk, '/');
    const char* last = slash ? slash + 1 : p.disk;
    if (std::strcmp(last, ".") == 0 || std::strcmp(last, "..") == 0) {
        if (n + 3 > size_t(path_max)) return false;
        std::strcpy(p.disk + n, "/..");
        return true;
    }
    if (!slash) std::strcpy(p.disk, ".");
    else if (slash == p.disk) p.disk[1] = 0;
    else p.disk[slash - p.disk] = 0;
    return true;
}

bool open(Lister& l, const Place& p, char* why) {
    Utf8Names names(p.in_archive || l.ar);
    close(l);
    l.place = p;
    l.ents_len = l.ents_pos = 0;
    l.seen.fill(0);
    l.nseen = l.failures = l.left_out = 0;
    l.headers = 0;
    l.path[0] = 0;
    if (p.in_archive) {
        char file[path_max + 1];
        if (!resolve(p, file, why)) return false;
        l.fd = open_regular(AT_FDCWD, file, why);
        if (l.fd < 0) return false;
        zip::End end;
        if (!l.libarchive_only && zip::find_end(l.fd, end)) {
            zip::start(l.zip, l.fd, end);
            l.by_hand = true;
            return true;
        }
        ::close(l.fd);
        l.ar = open_archive(file, l.fd, why);
        return l.ar != nullptr;
    }
    l.fd = ::open(p.disk, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (l.fd < 0) {
        say(why, "cannot read the folder: ", std::strerror(errno));
        return false;
    }
    return true;
}

int next(Lister& l, Entry& e, char* why) {
    Utf8Names names(l.ar);
    if (l.fd < 0) return 0;
    int r = l.by_hand ? next_by_hand(l, e, why) : l.ar ? next_in_archive(l, e, why) : next_on_disk(l, e, why);
    if (r == 0 && l.left_out > 0) {
        char n[16];
        std::snprintf(n, sizeof n, "%d", l.left_out);
        say(why, n, l.left_out == 1 ? " member" : " members", " left out: a path too long, or folders past 16,384");
    }
    return r;
}

void close(Lister& l) {
    Utf8Names names(l.ar);
    if (l.ar) close_archive(l.ar, l.fd);
    if (l.fd >= 0) ::close(l.fd);
    l.fd = -1;
    l.by_hand = false;
}

namespace {

la_ssize_t one_read_cb(::archive*, void* m, const void** out) { return zip::one_read(m, out); }
la_int64_t one_seek_cb(::archive*, void* m, la_int64_t off, int whence) {
    int64_t to = zip::one_seek(m, off, whence);
    return to < 0 ? ARCHIVE_FATAL : to;
}
la_int64_t one_skip_cb(::archive*, void* m, la_int64_t n) { return zip::one_skip(m, n); }

// The zip's directory while a member is looked up in it, and its index, kept
// for the next member of the same zip. Not thread_local: a static program
// copies a thread's initialised data at start, 1.1 MB here, used or not.
zip::Cursor looking;
zip::Index index;
zip::Record record;

// r.ar at the member path of the zip open in r.fd, read from its own
// record: 1 done, 0 when the archive is not read this way, -1 when it
// cannot be (r.why).
int open_by_hand(Reader& r, const char* path, uint64_t key, archive_entry*& ae) {
    struct stat st;
    if (::fstat(r.fd, &st) != 0) return 0;
    if (!zip::same_file(index, st)) {
        zip::End end;
        if (!zip::find_end(r.fd, end)) return 0;
        zip::reset(index, st, end);
    }
    zip::start(looking, r.fd, index.end);
    uint64_t at = 0;
    if (key && zip::read_at(looking, key - 1, record) && own_kind(record) == Kind::file &&
        std::strcmp(record.path, path) == 0)
        at = key - 1;
    if (!at) at = zip::find(looking, index, path);
    if (!at || !zip::read_at(looking, at, record) || own_kind(record) != Kind::file) {
        say(r.why, "not in the archive");
        return -1;
    }
    if (!zip::make_one(looking, record, r.one)) return 0;
    ::archive* a = archive_read_new();
    if (!a) {
        say(r.why, "out of memory");
        return -1;
    }
    archive_read_support_format_zip_seekable(a);
    archive_read_set_read_callback(a, one_read_cb);
    archive_read_set_seek_callback(a, one_seek_cb);
    archive_read_set_skip_callback(a, one_skip_cb);
    archive_read_set_callback_data(a, &r.one);
    if (archive_read_open1(a) != ARCHIVE_OK || archive_read_next_header(a, &ae) < ARCHIVE_WARN) {
        const char* e = archive_error_string(a);
        say(r.why, "damaged archive: ", e ? e : "unreadable header");
        archive_read_free(a);
        return -1;
    }
    r.ar = a;
    return 1;
}

}  // namespace

namespace {

// r at the file name in the folder inner of the archive in file (which
// goes by the name named); false with r.why when it cannot be opened.
bool open_member(Reader& r, const char* file, const char* named, const char* inner, const char* name, uint64_t key) {
    char path[path_max + 1];
    const size_t il = std::strlen(inner), nl = std::strlen(name);
    if (il + nl > size_t(path_max) || nl == 0) {
        say(r.why, "not in the archive");
        return false;
    }
    std::memcpy(path, inner, il);
    std::memcpy(path + il, name, nl + 1);

    r.fd = open_regular(AT_FDCWD, file, r.why);
    if (r.fd < 0) return false;
    archive_entry* ae = nullptr;
    int by_hand = open_by_hand(r, path, key, ae);
    if (by_hand < 0) {
        close(r);
        return false;
    }
    if (by_hand == 0) {
        ::close(r.fd);
        r.fd = -1;
        r.ar = open_archive(file, r.fd, r.why);
        if (!r.ar) return false;
        bool found = find_member(r.ar, r.fd, named, inner, name, key, ae, r.why);
        if (!found && key && !r.why[0]) {  // changed since it was listed: the first of that name
            close_archive(r.ar, r.fd);
            r.ar = open_archive(file, r.fd, r.why);
            found = r.ar && find_member(r.ar, r.fd, named, inner, name, 0, ae, r.why);
        }
        if (!found) {
            close(r);
            return false;
        }
        // A tar hard link holds no data: its target, earlier in the archive, does.
        if (archive_entry_hardlink(ae) && (!archive_entry_size_is_set(ae) || archive_entry_size(ae) == 0)) {
            char target[path_max + 1];
            if (!link_target(ae, target)) {
                close(r);
                say(r.why, "a hard link to nothing in the archive");
                return false;
            }
            close_archive(r.ar, r.fd);
            r.ar = open_archive(file, r.fd, r.why);
            if (!r.ar || !find_path(r.ar, r.fd, named, target, ae, r.why)) {
                close(r);
                return false;
            }
        }
    }
    if (archive_entry_is_encrypted(ae)) {
        close(r);
        say(r.why, "encrypted: needs a password");
        return false;
    }
    if (!old_method(r.ar)) return true;

    char member[path_max + 1];
    const char* raw = archive_entry_pathname(ae);
    if (!raw || std::strlen(raw) > size_t(path_max)) {
        close(r);
        say(r.why, "unzip cannot be given this name");
        return false;
    }
    std::strcpy(member, raw);
    close(r);
    int n = picked(file, member, r.why);
    if (n != 1) {
        if (n >= 0) say(r.why, n > 1 ? "unzip cannot tell this name from another" : "not in the archive");
        return false;
    }
    return spawn_unzip(r, file, member);
}

// Archives inside archives, each read once into an anonymous memory file
// (never the disk), up to read_cap, and opened from there by its
// /proc/self/fd name as an archive on disk is: by libarchive, by the zip
// directory read by hand, by unzip. A few are kept, so that moving the bar
// inside one does not decompress the archives around it again; each is
// known by the archive on disk as it is now and the chain of paths and
// keys that leads to it.
struct Nested {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    int64_t size = 0, mtime_s = 0, mtime_ns = 0;  // the archive on disk when it was read
    int depth = 0;
    size_t len = 0;  // bytes of chain, up to its own path's NUL
    char chain[path_max + 1] = "";
    uint64_t keys[nest_max] = {};
    uint64_t bytes = 0;
    uint64_t used = 0;  // when last asked for
};
constexpr int nested_kept = nest_max + 2;
constexpr uint64_t nested_bytes = nest_max * read_cap;  // at most this much kept, but one whole chain always
struct NestedCache {
    Nested slots[nested_kept];
    uint64_t clock = 0;
    Reader filler;  // the member being read into memory
    uint8_t buf[65536];
};
NestedCache& nested_cache() {
    static NestedCache c;
    return c;
}

void drop(Nested& n) {
    if (n.fd >= 0) ::close(n.fd);
    n.fd = -1;
    n.bytes = 0;
}

bool same_disk(const Nested& n, const struct stat& st) {
    return n.dev == st.st_dev && n.ino == st.st_ino && n.size == st.st_size && n.mtime_s == st.st_mtim.tv_sec &&
           n.mtime_ns == st.st_mtim.tv_nsec;
}

Nested* kept(const Place& p, int k, const struct stat& st) {
    const size_t len = chain_len(p, k);
    for (Nested& n : nested_cache().slots)
        if (n.fd >= 0 && n.depth == k && n.len == len && same_disk(n, st) && std::memcmp(n.chain, p.chain, len) == 0 &&
            std::equal(p.keys, p.keys + k, n.keys))
            return &n;
    return nullptr;
}

// Archive k of p's chain read into memory from the archive before it, in
// file (which goes by the name named); nullptr with why. Slots asked for
// since since are the chain's own and stay.
Nested* fill(const Place& p, int k, const struct stat& st, const char* file, const char* named, uint64_t since,
             char* why) {
    NestedCache& c = nested_cache();
    Nested* slot = nullptr;
    for (Nested& n : c.slots)
        if (n.used < since && (!slot || n.fd < 0 || (slot->fd >= 0 && n.used < slot->used))) slot = &n;
    drop(*slot);  // nested_kept > nest_max: there is always one
    const char* path = nested(p, k - 1);
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    char inner[path_max + 1];
    const size_t il = size_t(name - path);
    std::memcpy(inner, path, il);
    inner[il] = 0;
    Reader& r = c.filler;
    close(r);
    r.why[0] = 0;
    if (!open_member(r, file, named, inner, name, p.keys[k - 1])) {
        say(why, name, ": ", r.why);
        return nullptr;
    }
    const int fd = ::memfd_create("kyx-inner-archive", MFD_CLOEXEC);
    if (fd < 0) {
        say(why, name, ": cannot hold it in memory: ", std::strerror(errno));
        close(r);
        return nullptr;
    }
    uint64_t bytes = 0;
    long got;
    bool ok = true;
    while (ok && (got = read(r, c.buf, sizeof c.buf)) > 0) {
        for (long put = 0; put < got;) {
            ssize_t w = ::write(fd, c.buf + put, size_t(got - put));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                say(why, name, ": cannot hold it in memory: ", std::strerror(errno));
                ok = false;
                break;
            }
            put += w;
        }
        bytes += uint64_t(got);
    }
    if (ok && got < 0) {
        say(why, name, ": ", r.why);
        ok = false;
    }
    if (ok && r.capped) {
        say(why, name, ": an archive inside over 64 MiB: unpack it to open it");
        ok = false;
    }
    close(r);
    if (!ok) {
        ::close(fd);
        return nullptr;
    }
    slot->fd = fd;
    slot->dev = st.st_dev;
    slot->ino = st.st_ino;
    slot->size = st.st_size;
    slot->mtime_s = st.st_mtim.tv_sec;
    slot->mtime_ns = st.st_mtim.tv_nsec;
    slot->depth = k;
    slot->len = chain_len(p, k);
    std::memcpy(slot->chain, p.chain, slot->len);
    std::copy(p.keys, p.keys + k, slot->keys);
    slot->bytes = bytes;
    // Past the bound, the longest unused go first.
    for (;;) {
        uint64_t total = 0;
        Nested* oldest = nullptr;
        for (Nested& n : c.slots) {
            total += n.bytes;
            if (n.fd >= 0 && &n != slot && n.used < since && (!oldest || n.used < oldest->used)) oldest = &n;
        }
        if (total <= nested_bytes || !oldest) break;
        drop(*oldest);
    }
    return slot;
}

bool resolve(const Place& p, char* file, char* why) {
    std::snprintf(file, path_max + 1, "%s", p.disk);
    if (p.depth == 0) return true;
    struct stat st;
    if (::stat(p.disk, &st) != 0) {
        say(why, "cannot read the archive: ", std::strerror(errno));
        return false;
    }
    NestedCache& c = nested_cache();
    for (Nested& n : c.slots)  // changed on disk since
        if (n.fd >= 0 && n.dev == st.st_dev && n.ino == st.st_ino && !same_disk(n, st)) drop(n);
    const uint64_t since = ++c.clock;
    char named[path_max + 1];
    std::snprintf(named, sizeof named, "%s", p.disk);
    for (int k = 1; k <= p.depth; ++k) {
        Nested* n = kept(p, k, st);
        if (!n) n = fill(p, k, st, file, named, since, why);
        if (!n) return false;
        n->used = ++c.clock;
        std::snprintf(file, path_max + 1, "/proc/self/fd/%d", n->fd);
        std::snprintf(named, sizeof named, "%s", nested(p, k - 1));
    }
    return true;
}

}  // namespace

bool open(Reader& r, const Place& p, const char* name, uint64_t key) {
    Utf8Names names(p.in_archive || r.ar);
    close(r);
    r.why[0] = 0;
    if (!p.in_archive) {
        if (!name[0] || std::strchr(name, '/') || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
            say(r.why, "not a name in this folder");
            return false;
        }
        int dir = ::open(p.disk, O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) {
            say(r.why, "cannot read the folder: ", std::strerror(errno));
            return false;
        }
        r.fd = open_regular(dir, name, r.why);
        ::close(dir);
        return r.fd >= 0;
    }
    char file[path_max + 1];
    if (!resolve(p, file, r.why)) return false;
    return open_member(r, file, archive_name(p), p.inner, name, key);
}

long read(Reader& r, uint8_t* buf, size_t n) {
    Utf8Names names(r.ar);
    if (r.got >= read_cap) {
        // More after the cap is what makes it capped; a file of exactly
        // read_cap bytes is whole.
        uint8_t one;
        if (!r.capped && raw_read(r, &one, 1) > 0) r.capped = true;
        return 0;
    }
    if (n > read_cap - r.got) n = size_t(read_cap - r.got);
    long k = raw_read(r, buf, n);
    if (k > 0) r.got += uint64_t(k);
    return k;
}

void close(Reader& r) {
    Utf8Names names(r.ar);
    if (r.ar) archive_read_free(r.ar);
    r.ar = nullptr;
    if (r.fd >= 0) ::close(r.fd);
    r.fd = -1;
    if (r.child >= 0) {
        // Closed before its end: unzip may be blocked on a full pipe.
        ::kill(r.child, SIGKILL);
        reap(r.child);
    }
    r.child = -1;
    r.got = 0;
    r.capped = false;
}

bool tail(const Place& p, const char* name, uint8_t* buf, size_t cap, size_t& n, uint64_t& size,
          char* why, uint64_t key) {
    n = 0;
    size = 0;
    static Reader r;  // one at a time, and large for a stack
    if (!open(r, p, name, key)) {
        say(why, r.why);
        return false;
    }
    if (!p.in_archive) {
        struct stat st;
        if (::fstat(r.fd, &st) != 0) {
            say(why, "cannot read it: ", std::strerror(errno));
            close(r);
            return false;
        }
        uint64_t whole = uint64_t(st.st_size);
        size_t want = whole < cap ? size_t(whole) : cap;
        uint64_t from = whole - want;
        while (n < want) {
            ssize_t k = ::pread(r.fd, buf + n, want - n, off_t(from + n));
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0) break;  // shorter than it was a moment ago
            n += size_t(k);
        }
        size = from + n;
        close(r);
        return true;
    }
    // A member is read through, keeping its last cap bytes in buf as a ring.
    size_t pos = 0;
    uint64_t total = 0;
    bool ok = true;
    while (cap > 0) {
        long k = read(r, buf + pos, cap - pos);
        if (k < 0) ok = false;
        if (k <= 0) break;
        pos += size_t(k);
        total += uint64_t(k);
        if (pos == cap) pos = 0;
    }
    if (!ok) say(why, r.why);
    close(r);
    if (!ok) return false;
    if (total >= cap) {
        std::rotate(buf, buf + pos, buf + cap);
        n = cap;
    } else {
        n = size_t(total);
    }
    size = total;
    return true;
}

Watch& watch() {
    static constinit Watch w;
    return w;
}

}  // namespace pack
