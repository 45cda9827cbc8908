// SAUCE records as real files carry them. Where the format and the files
// disagree:
// - The record is looked for where it belongs, the last 128 bytes. When it
//   is not there, the record may still be followed by padding that a
//   transfer or an editor added (XMODEM's SUB or NUL blocks, a CR LF, blanks):
//   the last "SAUCE00" whose 128 bytes reach over every byte that is not
//   padding counts. Any other "SAUCE00" is art (a quote, a pasted file).
// - FileSize is often wrong (edited art, stripped comments): it is kept as
//   stored and never used to find anything.
// - The comment count may exceed the lines there are: the block is taken
//   with the most lines for which "COMNT" stands where it would begin, and
//   with none when no such place lies inside the file.
// - A SUB right before the comments or the record ends the art; without it
//   the art ends where they begin.
#include "sauce.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace sauce {

namespace {

constexpr char sauce_id[] = "SAUCE00";
constexpr char comment_id[] = "COMNT";
constexpr int id_len = 7, comment_id_len = 5;

bool padding(uint8_t b) { return b == 0x00 || b == 0x1A || b == '\r' || b == '\n' || b == ' '; }

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// n bytes into out (which holds n + 1): up to the first NUL, trailing blanks dropped.
void field(const uint8_t* p, int n, char* out) {
    int len = 0;
    while (len < n && p[len] != 0) {
        out[len] = char(p[len]);
        ++len;
    }
    while (len > 0 && out[len - 1] == ' ') --len;
    out[len] = 0;
}

// Where the record starts in tail[0, n), or -1.
long find_record(const uint8_t* tail, size_t n) {
    if (n < size_t(record_len)) return -1;
    size_t last = n - record_len;  // where a record that ends the file starts
    size_t used = n;               // one past the last byte that is not padding
    while (used > 0 && padding(tail[used - 1])) --used;
    size_t first = used > size_t(record_len) ? used - record_len : 0;
    for (size_t s = last + 1; s-- > first;)
        if (std::memcmp(tail + s, sauce_id, id_len) == 0) return long(s);
    return -1;
}

// As Record{} leaves it, without writing the 16 kB of comment lines a
// record without comments never used: a small file's whole read costs less.
void clear(Record& r) {
    const int used = r.ncomments < 0 ? max_comments : r.ncomments > max_comments ? max_comments : r.ncomments;
    std::memset(static_cast<void*>(&r), 0, offsetof(Record, comments));
    std::memset(r.comments, 0, size_t(used) * sizeof r.comments[0]);
}
static_assert(std::is_trivially_copyable_v<Record> && std::is_standard_layout_v<Record>);

}  // namespace

bool parse(const uint8_t* tail, size_t n, uint64_t file_size, Record& r) {
    clear(r);
    r.art_len = file_size;
    // A tail longer than the file claims to be: only its last bytes are the file.
    if (n > file_size) {
        tail += n - file_size;
        n = size_t(file_size);
    }
    long s = find_record(tail, n);
    if (s < 0) return false;
    const uint8_t* p = tail + s;
    r.present = true;
    field(p + 7, 35, r.title);
    field(p + 42, 20, r.author);
    field(p + 62, 20, r.group);
    field(p + 82, 8, r.date);
    r.file_size = le32(p + 90);
    r.data_type = p[94];
    r.file_type = p[95];
    for (int i = 0; i < 4; ++i) r.tinfo[i] = le16(p + 96 + 2 * i);
    int claimed = p[104];
    r.flags = p[105];
    field(p + 106, 22, r.font);

    long start = s;  // where the comments and the record begin
    for (int k = claimed; k > 0; --k) {
        long c = s - comment_id_len - long(comment_len) * k;
        if (c < 0) continue;
        if (std::memcmp(tail + c, comment_id, comment_id_len) != 0) continue;
        for (int i = 0; i < k; ++i)
            field(tail + c + comment_id_len + comment_len * i, comment_len, r.comments[i]);
        r.ncomments = k;
        start = c;
        break;
    }
    if (start > 0 && tail[start - 1] == 0x1A) --start;
    r.art_len = file_size - n + uint64_t(start);
    return true;
}

int width(const Record& r) {
    if (!r.present) return 0;
    if (r.data_type == 1 && r.file_type <= 2) return r.tinfo[0];
    if (r.data_type == 5) return r.file_type * 2;
    return 0;
}

const char* date_text(const char* d, char (&out)[date_text_max]) {
    bool digits = true;
    for (int i = 0; i < 8; ++i) digits = digits && d[i] >= '0' && d[i] <= '9';
    if (digits) std::snprintf(out, sizeof out, "%.4s-%.2s-%.2s", d, d + 4, d + 6);
    else std::snprintf(out, sizeof out, "%.8s", d);
    return out;
}

}  // namespace sauce
