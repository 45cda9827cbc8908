/*
 * Decides what kind of picture a file's bytes hold and hands them to that kind's reader. detect
 * weighs the evidence from strongest to weakest: signatures, the SAUCE record, the name's
 * extension, then codes found in the text itself. Its Kind is what read switches on, with the same
 * Hints, since BinaryText takes its width from them. art_end gives the length of the art without
 * padding, and nearest_vga maps a picture's own palette to the standard 16 colours.
 */
#include "formats.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "adf.h"
#include "ascii.h"
#include "avatar.h"
#include "bintext.h"
#include "cp437.h"
#include "idf.h"
#include "pcboard.h"
#include "tundra.h"
#include "xbin.h"

namespace formats {

namespace {
enum DataType : uint8_t { character = 1, binary_text = 5, xbin_type = 6 };
// The enumerator ascii does not hide the namespace in ascii::compare_nocase: a name before :: is
// looked up among namespaces and types, not values.
enum CharType : uint8_t { ascii = 0, ansi = 1, ansimation = 2, pcboard = 4, avatar = 5, tundra = 8 };

struct ByName {
    const char* ext;
    Kind kind;
};
constexpr ByName names[] = {
    {"XB", Kind::xbin},     {"XBIN", Kind::xbin},   {"BIN", Kind::bintext},   {"ADF", Kind::adf},
    {"IDF", Kind::idf},     {"TND", Kind::tundra},  {"PCB", Kind::pcboard},   {"AVT", Kind::avatar},
    {"ASC", Kind::text},    {"NFO", Kind::text},    {"DIZ", Kind::text},      {"TXT", Kind::text},
    {"ANS", Kind::ansi},    {"ICE", Kind::ansi},    {"KYX", Kind::ansi},      {"LIT", Kind::ansi},
    {"CIA", Kind::ansi},    {"DRK", Kind::ansi},    {"MEM", Kind::ansi},      {"LGO", Kind::ansi},
    {"GFX", Kind::ansi},
};

// Files of other kinds that a pack holds beside its art, by their signatures.
bool foreign(const uint8_t* d, size_t n) {
    struct Magic {
        const char* bytes;
        size_t len;
    };
    // Each length is checked against n before the compare, so a short file is not read past its
    // end. "\x7F" stands apart from "ELF" because E would be taken as another hex digit.
    static constexpr Magic magic[] = {
        {"\x89PNG", 4}, {"\xFF\xD8\xFF", 3}, {"GIF8", 4},      {"PK\x03\x04", 4}, {"\x7F" "ELF", 4},
        {"%PDF", 4},    {"RIFF", 4},         {"BM", 2},        {"Rar!", 4},       {"7z\xBC\xAF", 4},
        {"\x1F\x8B", 2}, {"MZ", 2},          {"ID3", 3},       {"OggS", 4},       {"fLaC", 4},
    };
    for (const Magic& m : magic)
        if (n >= m.len && std::memcmp(d, m.bytes, m.len) == 0) return true;
    return false;
}

// What the first 4 KiB of a text hold, in one pass: escape sequences, the
// other stream formats' codes, and bytes no art uses (NULs and the like).
struct Scan {
    bool escape = false, pcboard = false, avatar = false, binary = false;
};

bool hex_digit(uint8_t c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

Scan scan(const uint8_t* d, size_t n) {
    Scan s;
    const size_t end = n < 4096 ? n : 4096;
    size_t odd = 0;
    for (size_t i = 0; i < end; ++i) {
#if defined(__SSE2__)
        // 16 bytes at a time past the plain ones: most of a text is.
        while (i + 16 <= end) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            // The unsigned minimum finds bytes up to 0x1F. A signed compare would also catch 0x80
            // and above, which are common glyphs in art.
            const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
            const int m = _mm_movemask_epi8(_mm_or_si128(low, _mm_cmpeq_epi8(v, _mm_set1_epi8('@'))));
            if (m) {
                // The lowest set bit is the first control byte or "@" of the 16, so i lands on it
                // and the checks below see it.
                i += size_t(__builtin_ctz(unsigned(m)));
                break;
            }
            i += 16;
        }
        // The block loop can step i right up to end, where d[i] must not be read.
        if (i >= end) break;
#endif
        const uint8_t b = d[i];
        if (b >= 0x20 && b != '@') continue;
        // NUL and 2 to 6 count as odd. 1 does not, being the colour command after ^V, nor do 7 and
        // up, where bell, tab and line ends lie.
        if (b == 0 || (b < 0x07 && b != 0x01)) ++odd;
        // The last byte has been counted, but no pair can start at it.
        if (i + 1 >= end) continue;
        if (b == 0x1B && d[i + 1] == '[') s.escape = true;
        if (b == 0x16 && d[i + 1] == 0x01) s.avatar = true;
        // Matches such as "@X1F": both digits must lie within the scanned part.
        if (b == '@' && i + 3 < end && (d[i + 1] | 0x20) == 'x' && hex_digit(d[i + 2]) && hex_digit(d[i + 3]))
            s.pcboard = true;
    }
    // More than one byte in eight: in a full 4,096 that is 513 or more. An empty text is not
    // binary.
    s.binary = odd * 8 > end;
    return s;
}
}  // namespace

Kind by_name(const char* name) {
    const char* dot = std::strrchr(name, '.');
    if (!dot || dot == name) return Kind::ansi;  // no extension (a leading dot is not one)
    for (const ByName& b : names)
        if (ascii::compare_nocase(dot + 1, b.ext) == 0) return b.kind;
    return Kind::none;
}

bool is_signed(const uint8_t* d, size_t n) { return is_xbin(d, n) || is_tundra(d, n) || is_idf(d, n); }

// The order matters: a signature outranks a SAUCE record or name that says otherwise, and a SAUCE
// type that is not handled falls through to the name.
Kind detect(const uint8_t* d, size_t n, const Hints& h, const char* name) {
    if (is_xbin(d, n)) return Kind::xbin;
    if (is_tundra(d, n)) return Kind::tundra;
    if (is_idf(d, n)) return Kind::idf;
    if (h.sauce) {
        if (h.data_type == binary_text) return Kind::bintext;
        if (h.data_type == xbin_type) return Kind::none;  // said so, yet no XBin header
        if (h.data_type == character) {
            switch (h.file_type) {
            // A record that says plain text is still checked, as escape sequences need the ANSI
            // way of drawing.
            case ascii: return scan(d, n).escape ? Kind::ansi : Kind::text;
            case ansi:
            case ansimation: return Kind::ansi;
            case pcboard: return Kind::pcboard;
            case avatar: return Kind::avatar;
            case tundra: return Kind::none;  // said so, yet no TundraDraw header
            default: break;
            }
        }
    }
    const Kind k = by_name(name);
    switch (k) {
    case Kind::xbin:
    case Kind::tundra: return Kind::none;  // no signature
    case Kind::idf: return Kind::none;
    case Kind::bintext:
    // One cell takes 2 bytes. An ADF shorter than its header passes here and is refused by
    // read_adf.
    case Kind::adf: return n >= 2 ? k : Kind::none;
    case Kind::pcboard:
    case Kind::avatar: return k;
    default: break;
    }
    // Text and ANSI: the codes of the other stream formats, or no picture at all.
    if (foreign(d, n)) return Kind::none;
    const Scan s = scan(d, n);
    // A known text or ANSI extension outweighs odd bytes; with an unknown one they rule the file
    // out.
    if (k == Kind::none && s.binary) return Kind::none;
    // Escape sequences win over "@X" codes and ^V^A, which may turn up by chance in an ANSI file.
    if (s.pcboard && !s.escape) return Kind::pcboard;
    if (s.avatar && !s.escape) return Kind::avatar;
    if (k == Kind::text && s.escape) return Kind::ansi;
    return k == Kind::none ? Kind::ansi : k;  // named alone, text of any name is drawn
}

bool read(Kind kind, const uint8_t* d, size_t n, const Hints& h, Picture& p) {
    switch (kind) {
    case Kind::xbin: return read_xbin(d, n, p);
    case Kind::bintext: return read_bintext(d, n, h, p);
    case Kind::adf: return read_adf(d, n, p);
    case Kind::idf: return read_idf(d, n, p);
    case Kind::tundra: return read_tundra(d, n, p);
    case Kind::pcboard: return read_pcboard(d, n, p);
    case Kind::avatar: return read_avatar(d, n, p);
    // ANSI and text land here too, as they have no reader in this switch; drawn_here tells them
    // apart beforehand. begin still runs, so p does not keep the last picture's rows.
    default:
        begin(p, kind, 80);
        fail(p, "not a picture");
        return false;
    }
}

size_t art_end(Kind kind, const uint8_t* d, size_t n, const Hints& h) {
    if (!h.sauce || (kind != Kind::bintext && kind != Kind::adf && kind != Kind::xbin)) return n;
    size_t end = n;
    while (end > 0 && n - end < 16 && d[end - 1] == 0) --end;
    // Takes off an end-of-file mark followed by 1 to 16 NULs: 4,000 bytes of cells, 0x1A and 9
    // NULs make n = 4,010 and give 4,000. A final 0x1A with no NUL after it stays, since it could
    // be a cell's attribute.
    return end < n && end > 0 && d[end - 1] == 0x1A ? end - 1 : n;
}

const char* name_of(Kind kind) {
    switch (kind) {
    case Kind::none: return "not a picture";
    case Kind::ansi: return "ANSI";
    case Kind::text: return "text";
    case Kind::xbin: return "XBin";
    case Kind::bintext: return "BinaryText";
    case Kind::adf: return "Artworx ADF";
    case Kind::idf: return "iCE Draw";
    case Kind::tundra: return "TundraDraw";
    case Kind::pcboard: return "PCBoard";
    case Kind::avatar: return "Avatar";
    }
    return "?";
}

bool drawn_here(Kind kind) { return kind != Kind::none && kind != Kind::ansi && kind != Kind::text; }

// Entry i is the standard colour to show for the picture's colour i; without a palette each maps
// to itself.
std::array<uint8_t, 16> nearest_vga(const Picture& p) {
    std::array<uint8_t, 16> m{};
    for (int i = 0; i < 16; ++i) {
        if (!p.has_palette) {
            m[size_t(i)] = uint8_t(i);
            continue;
        }
        const uint32_t c = p.palette[size_t(i)];
        // The largest distance possible is 3 x 255 x 255 = 195,075, so the first colour tried
        // always replaces this start value.
        int best = 0, best_d = 1 << 30;
        for (int v = 0; v < 16; ++v) {
            int dist = 0;
            for (int s = 0; s < 24; s += 8) {
                const int k = int((c >> s) & 0xFF) - int((cp437::vga_rgb[size_t(v)] >> s) & 0xFF);
                dist += k * k;
            }
            // Strictly less, so on a tie the lower colour number is kept.
            if (dist < best_d) best = v, best_d = dist;
        }
        m[size_t(i)] = uint8_t(best);
    }
    return m;
}

}  // namespace formats
