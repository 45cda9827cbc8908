/*
 * Reads the last bytes of a file, has them parsed into a record, and prints a record as one "key:
 * value" line per field. Reading and printing meet only in the record: a file without one still
 * reads well, and the printer then says so. Values pass through one helper that maps each stored
 * byte to a glyph, while numbers are first made into text and take the same way.
 */
#include "sauce_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "cp437.h"
#include "regular_file.h"

namespace render {

namespace {

constexpr const char* data_types[] = {"none", "character", "bitmap", "vector", "audio",
                                      "binary text", "XBin", "archive", "executable"};
constexpr const char* character_types[] = {"ASCII", "ANSI", "ANSImation", "RIP script", "PCBoard",
                                           "Avatar", "HTML", "source", "TundraDraw"};

// Stored bytes are code page 437: shown as their glyphs, so none can act
// as a control on the reader's terminal.
void text(Sink& out, const char* s) {
    // The loop stops at a zero byte, so each field passed in must end with one.
    char u[4];
    for (; *s; ++s) render::put(out, u, size_t(cp437::utf8(cp437::glyph[uint8_t(*s)], u)));
}

void line(Sink& out, const char* key, const char* value) {
    render::put(out, key);
    render::put(out, ": ");
    text(out, value);
    render::put(out, "\n");
}

void number(Sink& out, const char* key, unsigned long v) {
    // Room for the 20 digits of the largest 64-bit value and the closing zero.
    char b[24];
    std::snprintf(b, sizeof b, "%lu", v);
    line(out, key, b);
}

}  // namespace

// True means the end of the file was read, not that a record was found there; r.present tells
// that.
bool read_sauce(const char* path, sauce::Record& r) {
    static uint8_t tail[sauce::tail_max];
    int fd = files::open_regular(AT_FDCWD, path);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // close may change errno, which the caller reads for the reason, so it is kept across the
        // call.
        const int e = errno;
        ::close(fd);
        errno = e;
        return false;
    }
    const uint64_t size = uint64_t(st.st_size);
    const size_t want = size < uint64_t(sauce::tail_max) ? size_t(size) : size_t(sauce::tail_max);
    size_t got = 0;
    while (got < want) {
        // Reads may come up short, so each goes on where the last stopped. For a 10000-byte file
        // and a want of 3000, the first starts at 7000; after 1000 bytes the next starts at 8000.
        ssize_t n = ::pread(fd, tail + got, want - got, off_t(size - want + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            ::close(fd);
            errno = e;
            return false;
        }
        // The file shrank since fstat: what was read is parsed, and the last argument below gives
        // the position where those bytes end.
        if (n == 0) break;
        got += size_t(n);
    }
    ::close(fd);
    sauce::parse(tail, got, size - want + got, r);
    return true;
}

void print_sauce(Sink& out, const sauce::Record& r) {
    if (!r.present) {
        render::put(out, "sauce: none\n");
        return;
    }
    line(out, "title", r.title);
    line(out, "author", r.author);
    line(out, "group", r.group);
    char date[sauce::date_text_max];
    line(out, "date", sauce::date_text(r.date, date));
    number(out, "size", r.file_size);
    char t[48];
    // Both name tables have nine entries, so a type of 9 or more must not index them.
    std::snprintf(t, sizeof t, "%s (%u)", r.data_type < 9 ? data_types[r.data_type] : "unknown", r.data_type);
    line(out, "data type", t);
    // The names of file types hold for data type 1 alone; with others the bare number is shown.
    if (r.data_type == 1 && r.file_type < 9)
        std::snprintf(t, sizeof t, "%s (%u)", character_types[r.file_type], r.file_type);
    else
        std::snprintf(t, sizeof t, "%u", r.file_type);
    line(out, "file type", t);
    // A width of 0 from sauce::width falls back to the raw first field.
    number(out, "width", unsigned(sauce::width(r) ? sauce::width(r) : r.tinfo[0]));
    number(out, "height", r.tinfo[1]);
    std::snprintf(t, sizeof t, "0x%02x", r.flags);
    line(out, "flags", t);
    line(out, "ice", (r.flags & 1) ? "yes (the blink bit is a bright background)" : "no");
    constexpr const char* spacing[] = {"not set", "8 pixels", "9 pixels", "invalid"};
    constexpr const char* aspect[] = {"not set", "legacy (stretched to 4:3)", "square pixels", "invalid"};
    // Two bits each, so four entries cover every value. Flags 0x13 give 1 here (8 pixels) and 2
    // for the aspect (square pixels), with the ice bit set.
    line(out, "letter spacing", spacing[(r.flags >> 1) & 3]);
    line(out, "aspect", aspect[(r.flags >> 3) & 3]);
    line(out, "font", r.font);
    number(out, "comment lines", unsigned(r.ncomments));
    for (int i = 0; i < r.ncomments; ++i) line(out, "comment", r.comments[i]);
}

}  // namespace render
