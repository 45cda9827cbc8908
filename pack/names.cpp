// Member names: code page 437 from UTF-8, paths made plain.
#include "names.h"

#include <cstring>

#include "cp437.h"
#include "pack.h"

namespace pack {

void say(char* why, const char* a, const char* b, const char* c, const char* d) {
    if (!why) return;
    int n = 0;
    for (const char* part : {a, b, c, d})
        for (const char* q = part; q && *q && n < why_max; ++q) {
            uint8_t ch = uint8_t(*q);
            // Works byte by byte, so a two-byte UTF-8 letter becomes two question marks. why needs
            // room for why_max bytes and the NUL.
            why[n++] = ch >= 0x20 && ch < 0x7F ? char(ch) : '?';
        }
    why[n] = 0;
}

void from_utf8(const char* u, char* out, int cap) {
    int n = 0;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(u);
    while (*p && n < cap) {
        char32_t c = *p;
        int more = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
        // Keeps the lead byte's payload bits: for C3 A9, more is 1 and the mask 0x1F, leaving 3;
        // the next byte makes it 3 << 6 | 0x29 = 0xE9.
        if (more > 0) c &= 0x3F >> more;
        ++p;
        for (int i = 0; i < more; ++i, ++p) {
            // The closing NUL fails this test too, so a cut-off sequence cannot run past the end.
            // p stays on the offending byte, which is then decoded afresh.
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
            // The no-break space is byte 0xFF, which the search below stops short of.
            if (c == 0xA0) b = 0xFF;
            for (int g = 1; g < 255 && b == '?'; ++g)
                if ((g < 0x20 || g >= 0x7F) && cp437::glyph[g] == c) b = uint8_t(g);
        }
        out[n++] = char(b);
    }
    out[n] = 0;
}

bool is_utf8(const char* s, int len) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(s);
    for (int i = 0; i < len;) {
        uint8_t c = p[i];
        int more = c < 0x80 ? 0 : c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xF0 && c < 0xF5 ? 3 : -1;
        // i + more is the sequence's last byte, so one cut off by len is refused before it is
        // read.
        if (more < 0 || i + more >= len) return false;
        for (int k = 1; k <= more; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += more + 1;
    }
    return true;
}

int normal_path(const char* raw, int len, char* out) {
    int n = 0;
    for (int i = 0; i < len;) {
        int e = i;
        while (e < len && raw[e] != '/') ++e;
        int part = e - i;
        if (part > 0 && !(part == 1 && raw[i] == '.')) {
            // A part too long for a name keeps its start and its extension, "~" between.
            int ext = 0;
            // The dot is sought in the last 15 bytes and never at the part's start, so ext, dot
            // included, is at most 15.
            if (part > name_max)
                for (int k = e - 1; k > e - 16 && k > i; --k)
                    if (raw[k] == '.') {
                        ext = e - k;
                        break;
                    }
            const int head = part > name_max ? name_max - 1 - ext : part;
            // Counts the slash and the shortened part before anything is written, so out needs
            // path_max + 1 bytes at most.
            if (n + (n > 0) + (part > name_max ? name_max : part) > path_max) return -1;
            if (n > 0) out[n++] = '/';
            std::memcpy(out + n, raw + i, size_t(head));
            n += head;
            if (part > name_max) {
                out[n++] = '~';
                std::memcpy(out + n, raw + e - ext, size_t(ext));
                n += ext;
            }
        }
        // Steps over the slash; "/a//./b/" thus yields "a/b".
        i = e + 1;
    }
    out[n] = 0;
    return n > 0 ? 1 : 0;
}

uint64_t hash(const char* s) {
    uint64_t h = 0xcbf29ce484222325u;
    for (; *s; ++s) h = (h ^ uint8_t(*s)) * 0x100000001b3u;
    // Zero marks an empty slot in the lister's seen table, so no name may hash to it.
    return h ? h : 1;
}

}  // namespace pack
