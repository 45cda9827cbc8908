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
// refused.
#include "pack.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ascii.h"
#include "cp437.h"
#include "dirent64.h"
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

// why as one line of printable ASCII, the parts one after another, cut to fit.
void say(char* why, const char* a, const char* b = "", const char* c = "", const char* d = "") {
    if (!why) return;
    int n = 0;
    for (const char* part : {a, b, c, d})
        for (const char* q = part; q && *q && n < why_max; ++q) {
            uint8_t ch = uint8_t(*q);
            why[n++] = ch >= 0x20 && ch < 0x7F ? char(ch) : '?';
        }
    why[n] = 0;
}

// The end of a long path, so the reason after it still fits.
const char* path_end(const char* s) {
    size_t n = std::strlen(s);
    return n > 60 ? s + n - 60 : s;
}

bool same_ci(const char* a, const char* b) { return ascii::compare_nocase(a, b) == 0; }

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

::archive* open_archive(const char* path, int& fd, char* why) {
    fd = open_regular(AT_FDCWD, path, why);
    if (fd < 0) return nullptr;
    ::archive* a = archive_read_new();
    if (!a) {
        say(why, "out of memory");
        ::close(fd);
        fd = -1;
        return nullptr;
    }
    archive_read_support_format_all(a);
    archive_read_support_filter_all(a);
    if (archive_read_open_fd(a, fd, block) != ARCHIVE_OK) {
        say(why, "cannot read the archive: ", archive_error_string(a));
        archive_read_free(a);
        ::close(fd);
        fd = -1;
        return nullptr;
    }
    return a;
}

void close_archive(::archive*& a, int& fd) {
    if (a) archive_read_free(a);
    a = nullptr;
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The next header; 1, 0 at the end, -1 with why when the archive is broken.
int next_header(::archive* a, archive_entry*& ae, int& failures, char* why) {
    for (;;) {
        int r = archive_read_next_header(a, &ae);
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

// UTF-8 as code page 437, '?' for what it lacks.
void from_utf8(const char* u, char* out, int cap) {
    int n = 0;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(u);
    while (*p && n < cap) {
        char32_t c = *p;
        int more = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
        if (more > 0) c &= 0x3F >> more;
        ++p;
        for (int i = 0; i < more; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) {
                more = -1;
                break;
            }
            c = c << 6 | (*p & 0x3F);
        }
        uint8_t b = '?';
        if (more == 0 && c < 0x80) {
            b = uint8_t(c);
        } else if (more > 0) {
            if (c == 0xA0) b = 0xFF;
            for (int g = 1; g < 255 && b == '?'; ++g)
                if ((g < 0x20 || g >= 0x7F) && cp437::glyph[g] == c) b = uint8_t(g);
        }
        out[n++] = char(b);
    }
    out[n] = 0;
}

// A member's path: its Unicode name as code page 437 where it has one,
// else its bytes as stored (an old zip's, in code page 437 already). Empty
// and "." parts dropped, no slash at the end. False when nothing is left or
// it is too long.
bool member_path(archive_entry* ae, char* out) {
    char raw[path_max + 1];
    if (const char* u = archive_entry_pathname_utf8(ae)) {
        from_utf8(u, raw, path_max);
    } else if (const char* p = archive_entry_pathname(ae)) {
        size_t len = std::strlen(p);
        if (len > size_t(path_max)) return false;
        std::memcpy(raw, p, len + 1);
    } else {
        return false;
    }
    int n = 0;
    for (const char* s = raw; *s;) {
        const char* e = std::strchr(s, '/');
        size_t len = e ? size_t(e - s) : std::strlen(s);
        if (len > 0 && !(len == 1 && s[0] == '.')) {
            if (len > size_t(name_max)) return false;
            if (n > 0) out[n++] = '/';
            std::memcpy(out + n, s, len);
            n += int(len);
        }
        s += len;
        if (*s == '/') ++s;
    }
    out[n] = 0;
    return n > 0;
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

// What a member is in place p: its name there (a folder it is inside of,
// or itself) and kind. Kind::none when it is not in p or not listed.
Kind in_place(archive_entry* ae, const Place& p, char* name) {
    char path[path_max + 1];
    if (!member_path(ae, path)) return Kind::none;
    size_t ilen = std::strlen(p.inner);
    if (std::strncmp(path, p.inner, ilen) != 0 || path[ilen] == 0) return Kind::none;
    const char* rest = path + ilen;
    if (const char* slash = std::strchr(rest, '/')) {
        std::memcpy(name, rest, size_t(slash - rest));
        name[slash - rest] = 0;
        return mac_extra(name) ? Kind::none : Kind::folder;
    }
    std::strcpy(name, rest);  // member_path: no part longer than name_max
    if (mac_extra(name)) return Kind::none;
    switch (archive_entry_filetype(ae)) {
    case AE_IFDIR: return Kind::folder;
    case AE_IFREG:
    case 0: return by_name(name);
    default: return Kind::none;  // links, devices: nothing to show
    }
}

uint64_t hash(const char* s) {
    uint64_t h = 0xcbf29ce484222325u;  // FNV-1a
    for (; *s; ++s) h = (h ^ uint8_t(*s)) * 0x100000001b3u;
    return h ? h : 1;
}

// True when this folder was given already; remembers it otherwise.
bool seen_before(Lister& l, const char* name) {
    uint64_t h = hash(name);
    size_t mask = l.seen.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        if (l.seen[i] == h) return true;
        if (l.seen[i] == 0) {
            if (l.nseen >= Lister::max_seen) return false;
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
        if (d->d_type == DT_DIR) {
            k = Kind::folder;
        } else if (d->d_type == DT_REG) {
            k = by_name(name);
        } else if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) {
            // Followed once by the kernel: a loop or a dangling link fails here.
            struct stat st;
            if (::fstatat(l.fd, name, &st, 0) != 0) continue;
            if (S_ISDIR(st.st_mode)) k = Kind::folder;
            if (S_ISREG(st.st_mode)) k = by_name(name);
        }
        if (k == Kind::none) continue;  // FIFOs, devices, sockets
        std::strcpy(e.name, name);      // the kernel's names are at most 255 bytes
        e.kind = k;
        e.size = 0;  // not looked up: a stat per file would cost the listing its speed
        e.old_zip = e.encrypted = false;
        return 1;
    }
}

int next_in_archive(Lister& l, Entry& e, char* why) {
    for (;;) {
        archive_entry* ae;
        int r = next_header(l.ar, ae, l.failures, why);
        if (r <= 0) return r;
        char name[name_max + 1];
        Kind k = in_place(ae, l.place, name);
        if (k == Kind::none) continue;
        if (k == Kind::folder && seen_before(l, name)) continue;
        std::strcpy(e.name, name);
        e.kind = k;
        e.size = k != Kind::folder && archive_entry_size_is_set(ae) ? uint64_t(archive_entry_size(ae)) : 0;
        e.old_zip = k != Kind::folder && old_method(l.ar);
        e.encrypted = k != Kind::folder && archive_entry_is_encrypted(ae);
        return 1;
    }
}

// Positions a at the file name in place p.
bool find_member(::archive* a, const Place& p, const char* name, archive_entry*& ae, char* why) {
    int failures = 0;
    for (;;) {
        int r = next_header(a, ae, failures, why);
        if (r < 0) return false;
        if (r == 0) {
            say(why, "not in the archive");
            return false;
        }
        char here[name_max + 1];
        Kind k = in_place(ae, p, here);
        if ((k == Kind::file || k == Kind::archive) && std::strcmp(here, name) == 0) return true;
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
    while ((r = next_header(a, ae, failures, why)) > 0) {
        const char* p = archive_entry_pathname(ae);
        if (p && loose_match(member, p)) ++n;
    }
    close_archive(a, fd);
    return r < 0 ? -1 : n;
}

bool spawn_unzip(Reader& r, const char* disk, const char* member) {
    char arc[path_max + 3] = "";
    if (disk[0] == '-') std::strcpy(arc, "./");  // not an option
    std::strcat(arc, disk);
    char pat[2 * path_max + 2];
    unzip_pattern(member, pat);

    // The environment as it is, but the C locale.
    static char* env[257];
    int ne = 0;
    for (char** e = environ; e && *e && ne < 255; ++e)
        if (std::strncmp(*e, "LC_ALL=", 7) != 0) env[ne++] = *e;
    env[ne++] = const_cast<char*>("LC_ALL=C");
    env[ne] = nullptr;

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        say(r.why, "cannot start unzip: ", std::strerror(errno));
        return false;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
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
    char* argv[] = {const_cast<char*>("unzip"), const_cast<char*>("-p"), arc, pat, nullptr};
    pid_t pid;
    int rc = posix_spawnp(&pid, "unzip", &fa, &at, argv, env);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&at);
    ::close(fds[1]);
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
        if (next_header(a, ae, failures, reason) < 0) close_archive(a, fd);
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
            say(why, "an archive inside an archive: unpack it to open it");
            return false;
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
    l.nseen = l.failures = 0;
    if (p.in_archive) {
        l.ar = open_archive(p.disk, l.fd, why);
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
    return l.ar ? next_in_archive(l, e, why) : next_on_disk(l, e, why);
}

void close(Lister& l) {
    Utf8Names names(l.ar);
    if (l.ar) close_archive(l.ar, l.fd);
    if (l.fd >= 0) ::close(l.fd);
    l.fd = -1;
}

bool open(Reader& r, const Place& p, const char* name) {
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
    r.ar = open_archive(p.disk, r.fd, r.why);
    if (!r.ar) return false;
    archive_entry* ae;
    if (!find_member(r.ar, p, name, ae, r.why)) {
        close(r);
        return false;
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
    close_archive(r.ar, r.fd);
    int n = picked(p.disk, member, r.why);
    if (n != 1) {
        if (n >= 0) say(r.why, n > 1 ? "unzip cannot tell this name from another" : "not in the archive");
        return false;
    }
    return spawn_unzip(r, p.disk, member);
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
          char* why) {
    n = 0;
    size = 0;
    static Reader r;  // one at a time, and large for a stack
    if (!open(r, p, name)) {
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

}  // namespace pack
