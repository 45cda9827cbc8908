// The DOS layer over the real file system.
#include "dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ascii.h"
#include "dirent64.h"
#include "host.h"
#include "regular_file.h"

namespace dos {

namespace {

using ascii::upper;

// Characters that DOS refuses in a file name.
bool name_char(uint8_t ch) {
    if (ch <= 0x20 || ch == 0x7F) return false;
    return std::strchr("\"*+,./:;<=>?[\\]|", ch) == nullptr;
}

// Splits name into FCB form: 8 + 3 blank-padded, "*" widened into '?'s.
// False when a part is too long.
bool to_fcb(const char* s, std::array<char, 11>& f, bool wild) {
    f.fill(' ');
    int i = 0, n = 0;
    for (; s[i] && s[i] != '.'; ++i) {
        if (wild && s[i] == '*') {
            while (n < 8) f[n++] = '?';
            continue;
        }
        if (n == 8) return false;
        f[n++] = char(upper(uint8_t(s[i])));
    }
    if (s[i] == '.') ++i;
    n = 8;
    for (; s[i]; ++i) {
        if (wild && s[i] == '*') {
            while (n < 11) f[n++] = '?';
            continue;
        }
        if (n == 11 || s[i] == '.') return false;
        f[n++] = char(upper(uint8_t(s[i])));
    }
    return true;
}

bool fcb_match(const std::array<char, 11>& pat, const std::array<char, 11>& name) {
    for (int i = 0; i < 11; ++i)
        if (pat[i] != '?' && pat[i] != name[i]) return false;
    return true;
}

// Only ordinary files: the folder's own word for it where it gives one, a
// look through a link (or where the file system does not say) otherwise.
bool ordinary(const ffblk* ff, const linux_dirent64* d) {
    if (d->d_type == DT_REG) return true;
    if (d->d_type != DT_LNK && d->d_type != DT_UNKNOWN) return false;
    struct stat st;
    return ::fstatat(ff->fd, d->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

void close_search(ffblk* ff) {
    if (ff->fd >= 0) ::close(ff->fd);
    ff->fd = -1;
}

}  // namespace

bool valid83(const char* name) {
    int len = 0, base = 0, ext = -1;
    for (const char* p = name; *p; ++p, ++len) {
        if (len >= 12) return false;
        uint8_t ch = uint8_t(*p);
        if (ch == '.') {
            if (ext >= 0 || base == 0) return false;
            ext = 0;
        } else if (!name_char(ch)) {
            return false;
        } else if (ext >= 0) {
            if (++ext > 3) return false;
        } else if (++base > 8) {
            return false;
        }
    }
    return base > 0 && ext != 0;
}

bool match83(const char* pattern, const char* name) {
    std::array<char, 11> p, n;
    if (!to_fcb(pattern, p, true) || !to_fcb(name, n, false)) return false;
    return fcb_match(p, n);
}

int findfirst(const char* pattern, ffblk* ff, int) {
    close_search(ff);
    ff->ff_name[0] = 0;
    const char* slash = nullptr;
    for (const char* p = pattern; *p; ++p)
        if (*p == '\\' || *p == '/') slash = p;
    const char* file = slash ? slash + 1 : pattern;
    int dlen = slash ? int(slash - pattern) : 0;
    if (dlen >= int(sizeof ff->dir)) return -1;
    if (dlen == 0 && slash) {
        ff->dir[0] = '/';
        ff->dir[1] = 0;
    } else if (dlen == 0) {
        std::strcpy(ff->dir, ".");
    } else {
        for (int i = 0; i < dlen; ++i) ff->dir[i] = pattern[i] == '\\' ? '/' : pattern[i];
        ff->dir[dlen] = 0;
    }
    if (!to_fcb(file, ff->pattern, true)) return -1;
    ff->fd = ::open(ff->dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (ff->fd < 0) return -1;
    ff->ents_len = ff->ents_pos = 0;
    return findnext(ff);
}

int findnext(ffblk* ff) {
    while (ff->fd >= 0) {
        if (ff->ents_pos >= ff->ents_len) {
            long n = ::syscall(SYS_getdents64, ff->fd, ff->ents.data(), ff->ents.size());
            if (n <= 0) break;
            ff->ents_len = int(n);
            ff->ents_pos = 0;
        }
        auto* d = reinterpret_cast<linux_dirent64*>(ff->ents.data() + ff->ents_pos);
        ff->ents_pos += d->d_reclen;
        const char* name = d->d_name;
        std::array<char, 11> fcb;
        if (!valid83(name) || !to_fcb(name, fcb, false) || !fcb_match(ff->pattern, fcb)) continue;
        if (!ordinary(ff, d)) continue;
        std::strcpy(ff->ff_name, name);  // valid83: at most 12 characters
        return 0;
    }
    close_search(ff);
    return -1;
}

namespace {
// What the kernel keeps for the program: its file handles and its
// standard output.
struct Kernel {
    std::array<FILE, 8> files;  // DOS gave a program a handful of handles too
    Stdout out;
};
Kernel& kernel() {
    static constinit Kernel k;
    return k;
}

FILE* free_file() {
    for (auto& f : kernel().files)
        if (f.fd < 0 && !f.src.read) return &f;
    return nullptr;
}

// The next raw bytes into the buffer: 0 at the end or the limit.
long raw_read(FILE* fp) {
    size_t want = fp->buf.size();
    if (fp->left < want) want = size_t(fp->left);
    if (want == 0) return 0;
    long n = fp->src.read ? fp->src.read(fp->src.self, fp->buf.data(), want)
                          : long(::read(fp->fd, fp->buf.data(), want));
    if (n > 0) fp->left -= uint64_t(n);
    return n;
}
}  // namespace

FILE* fopen(const char* name, const char* mode) {
    if (mode[0] != 'r') return nullptr;
    FILE* fp = free_file();
    if (!fp) return nullptr;
    int fd = files::open_regular(AT_FDCWD, name);
    if (fd < 0) return nullptr;
    fp->fd = fd;
    fp->eof = false;
    fp->len = fp->pos = 0;
    fp->left = UINT64_MAX;
    return fp;
}

bool handle_free() { return free_file() != nullptr; }

FILE* fopen(const Source& src, uint64_t limit) {
    FILE* fp = free_file();
    if (!fp || !src.read) return nullptr;
    fp->src = src;
    fp->eof = false;
    fp->len = fp->pos = 0;
    fp->left = limit;
    return fp;
}

namespace {
// The next block of fp; false at the end. A Ctrl-Z ends the file: the
// block is cut there and nothing more is read.
bool refill(FILE* fp) {
    if (fp->eof) return false;
    long n = raw_read(fp);
    if (n <= 0) {
        fp->eof = true;
        return false;
    }
    fp->pos = 0;
    fp->len = int(n);
    if (const void* sub = std::memchr(fp->buf.data(), 0x1A, size_t(n))) {
        fp->len = int(static_cast<const uint8_t*>(sub) - fp->buf.data());
        fp->eof = true;
    }
    return true;
}
}  // namespace

int fgetc(FILE* fp) {
    if (!fp) return EOF;
    for (;;) {
        while (fp->pos == fp->len)
            if (!refill(fp)) return EOF;
        uint8_t b = fp->buf[fp->pos++];
        if (b != 0x0D) return b;
    }
}

// Spans between CRs are copied whole: art is read at memcpy speed.
int fread(FILE* fp, uint8_t* out, int n) {
    if (!fp) return 0;
    int got = 0;
    while (got < n) {
        while (fp->pos == fp->len)
            if (!refill(fp)) return got;
        const uint8_t* from = fp->buf.data() + fp->pos;
        const int avail = std::min(fp->len - fp->pos, n - got);
        const void* cr = std::memchr(from, 0x0D, size_t(avail));
        const int take = cr ? int(static_cast<const uint8_t*>(cr) - from) : avail;
        std::memcpy(out + got, from, size_t(take));
        got += take;
        fp->pos += take + (cr ? 1 : 0);  // the CR dropped
    }
    return got;
}

int fclose(FILE* fp) {
    if (!fp) return EOF;
    if (fp->src.read) {
        const Source src = fp->src;
        fp->src = Source{};
        if (src.close) src.close(src.self);
        return 0;
    }
    if (fp->fd < 0) return EOF;
    ::close(fp->fd);
    fp->fd = -1;
    return 0;
}

namespace {

// The column count wraps at a multiple of 8, so tab stops stay where they
// are and a line gigabytes long cannot overflow it.
constexpr int column_wrap = 1 << 30;

// The host paces in slices, not for every byte.
inline void pace(con::Console& c) {
    if ((c.unpaced_us += c.byte_cost_us) >= con::pace_slice_us) {
        unsigned us = c.unpaced_us;
        c.unpaced_us = 0;
        con::host::spend(c, us);
    }
}

// The kernel's console write: TAB expanded by its own column count, which
// sees every byte from 0x20 up since the last CR and knows nothing of where
// escape sequences move the cursor.
void conout(con::Console& c, Stdout& o, uint8_t b) {
    if (b >= 0x20) {
        o.column = (o.column + 1) & (column_wrap - 1);
    } else if (b == '\t') {
        do {
            conout(c, o, ' ');
        } while (o.column % 8 != 0);
        return;
    } else if (b == 0x1A) {
        return;  // a cooked console write stops at Ctrl-Z
    } else if (b == '\r') {
        o.column = 0;
    } else if (b == '\b' && o.column > 0) {
        --o.column;
    }
    ansi::put(c, o.ansi, b);
    c.clock_us += c.byte_cost_us;
    pace(c);
}

// Bytes until the host is next told of the time, counting the one that tells it.
inline size_t to_pace(const con::Console& c) {
    if (c.byte_cost_us == 0) return ~size_t(0);
    const unsigned left = c.unpaced_us >= con::pace_slice_us ? 1 : con::pace_slice_us - c.unpaced_us;
    return (left + c.byte_cost_us - 1) / c.byte_cost_us;
}

// Plain bytes (all but the controls, with ESC, which the kernel passes on
// without counting a column) as conout would take them one by one: the
// same cells, column, clock and pacing points, with the driver called once
// a slice. Returns the bytes taken: up to the first other control byte.
size_t plain_run(con::Console& c, Stdout& o, const uint8_t* p, size_t n) {
    size_t done = 0;
    while (done < n) {
        size_t k = to_pace(c);
        const bool paces = k <= n - done;
        if (!paces) k = n - done;
        size_t escs = 0;
        const size_t took = ansi::write_plain(c, o.ansi, p + done, k, escs);
        o.column = int((size_t(o.column) + took - escs) & (column_wrap - 1));
        const unsigned cost = unsigned(took) * c.byte_cost_us;
        c.clock_us += cost;
        done += took;
        if (paces && took == k) {
            const unsigned us = c.unpaced_us + cost;
            c.unpaced_us = 0;
            con::host::spend(c, us);
        } else {
            c.unpaced_us += cost;
        }
        if (took < k) break;
    }
    return done;
}
}  // namespace

Stdout& out() { return kernel().out; }
void reset_out() { kernel().out = Stdout{}; }

void putbyte(con::Console& c, Stdout& o, uint8_t b) {
    if (b == '\n') conout(c, o, '\r');
    conout(c, o, b);
}

void write(con::Console& c, Stdout& o, const uint8_t* p, int n) {
    size_t i = 0;
    while (i < size_t(n)) {
        i += plain_run(c, o, p + i, size_t(n) - i);
        if (i < size_t(n)) putbyte(c, o, p[i++]);
    }
}

namespace {
int formatted(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int formatted(const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = con::vformat(buf, int(sizeof buf), fmt, ap);
    va_end(ap);
    if (n < 0) return n;
    write(con::active(), kernel().out, reinterpret_cast<const uint8_t*>(buf), n);
    return n;
}
}  // namespace

int printf(const char* fmt, ...) {
    // Text without conversions, and "%s", need no formatting: the pause
    // prompt's 33 backspaces come this way.
    if (!std::strchr(fmt, '%')) {
        int n = int(::strnlen(fmt, 1023));  // as the formatting buffer would cut it
        write(con::active(), kernel().out, reinterpret_cast<const uint8_t*>(fmt), n);
        return n;
    }
    va_list ap;
    va_start(ap, fmt);
    int n;
    if (fmt[0] == '%' && fmt[1] == 's' && fmt[2] == 0) {
        const char* s = va_arg(ap, const char*);
        n = int(::strnlen(s, 1023));  // as the formatting buffer would cut it
        write(con::active(), kernel().out, reinterpret_cast<const uint8_t*>(s), n);
    } else {
        char buf[1024];
        n = con::vformat(buf, int(sizeof buf), fmt, ap);
        if (n >= 0) write(con::active(), kernel().out, reinterpret_cast<const uint8_t*>(buf), n);
    }
    va_end(ap);
    return n;
}

// The art display wrote every byte with "%c": that one needs no formatting.
int printf(const char* fmt, int arg) {
    if (fmt[0] == '%' && fmt[1] == 'c' && fmt[2] == 0) {
        putbyte(con::active(), kernel().out, uint8_t(arg));
        return 1;
    }
    return formatted(fmt, arg);
}

void exit(int code) {
    for (auto& f : kernel().files) fclose(&f);
    con::host::quit(con::active(), code);
}

}  // namespace dos
