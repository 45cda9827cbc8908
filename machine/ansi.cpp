// Modelled on the MS-DOS ANSI console driver, which the art of the time was
// drawn for: writing in the last column (80, or the width the console is
// set to) moves to the next row at once, a scroll
// fills with the current attribute, parameters are kept modulo 256 (in
// full on a console wider than 255 columns, for its far columns), "=" and
// "?" are ignored (but ?33h and ?33l switch iCE when ice_codes is set), J and K ignore their parameter, SGR 4 shows blue and SGR
// 7 and 8 keep the intensity and blink bits. Where we differ, and why:
//  - n (device status) is ignored: the driver typed its answer into the
//    keyboard buffer, so a file could press keys for the user.
//  - An unknown final byte is consumed with its sequence; the driver printed
//    it as a stray letter.
//  - ESC inside an unfinished sequence abandons it and starts a new one, and
//    any other control byte abandons it and is handled as usual, so a file
//    cut off mid-sequence cannot swallow what is written after it.
//  - B stops at the bottom row; the driver let the cursor go one row past.
//  - At most max_params parameters are kept; the rest are read and dropped.
//  - ESC[0;R;G;Bt and ESC[1;R;G;Bt give the background and the foreground
//    a 24-bit colour (each value past 255 taken as 255), kept beside the
//    cell while its attribute keeps the 16 colours the file set as well;
//    an SGR that sets a colour takes its 24-bit one away again. Every other
//    t is ignored, as the driver ignored them all, and so are these unless
//    rgb_codes is set.
#include "ansi.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "cp437.h"

namespace ansi {
namespace {

using con::Console;

inline bool has_rgb(const State& s) { return (s.fg_rgb | s.bg_rgb) != 0; }

// The 24-bit colours made live: from stale to none at all.
[[gnu::noinline]] void rgb_live(Console& c) {
    std::fill_n(c.rgb_ring.data(), size_t(c.width) * con::rows, con::Rgb{});
    c.rgb = true;
}
inline void rgb_on(Console& c) {
    if (!c.rgb) rgb_live(c);
}

// While a 24-bit colour is in force, c.rgb is set: a t sets it, and the
// entry points and the driver's own clears set it again.

// Blanks in the current colours, the 24-bit background included.
void blank_rgb(Console& c, const State& s, int left, int right, int y) {
    if (!c.rgb) return;
    con::Rgb* r = con::rgb_row(c, y);
    for (int x = left; x <= right; ++x) r[x - 1] = con::Rgb{0, s.bg_rgb};
}

[[gnu::noinline]] void scroll_up(Console& c, const State& s) {
    con::scroll(c, 1, 1, c.width, con::rows, 1, s.attr);
    if (s.bg_rgb) blank_rgb(c, s, 1, c.width, con::rows);
}

inline void line_feed(Console& c, const State& s) {
    if (c.y < con::rows) {
        ++c.y;
    } else {
        scroll_up(c, s);
    }
}

// The 24-bit colours of the glyph just stored at (x, y).
inline void glyph_rgb(Console& c, const State& s, int x, int y) {
    if (c.rgb) con::rgb_row(c, y)[x - 1] = con::Rgb{s.fg_rgb, s.bg_rgb};
}

void glyph(Console& c, const State& s, uint8_t ch) {
    con::cell(c, c.x, c.y) = con::Cell{ch, s.attr};
    glyph_rgb(c, s, c.x, c.y);
    if (c.x < c.width) {
        ++c.x;
    } else if (s.wrap) {
        c.x = 1;
        line_feed(c, s);
    }
}

void clear_screen(Console& c, uint8_t attr) {
    con::fill(c, con::Cell{' ', attr});
    c.x = 1;
    c.y = 1;
}

// Parameter i, with a missing one read as 0: modulo 256 as the driver kept
// it, but in full on a console whose columns reach past 255.
int param(const Console& c, const State& s, int i) {
    const int v = i < s.nparams ? s.params[size_t(i)] : 0;
    return c.width > 255 ? v : v & 0xFF;
}
int count(const Console& c, const State& s) {
    int n = param(c, s, 0);
    return n == 0 ? 1 : n;
}
// The same for a sequence the ground loop read whole, which always has a
// first parameter (0 when none was given), whatever s.nparams says.
inline int first_count(const Console& c, const State& s) {
    const int v = c.width > 255 ? s.params[0] : s.params[0] & 0xFF;
    return v == 0 ? 1 : v;
}

// Every SGR number as "attr = attr & keep | set": no branches for art that
// changes colour every few cells.
struct Sgr {
    uint8_t keep, set;
};
constexpr std::array<Sgr, 256> make_sgr() {
    std::array<Sgr, 256> t{};
    for (auto& e : t) e = {0xFF, 0x00};  // ignored
    t[0] = {0x00, 0x07};
    t[1] = {0xFF, 0x08};
    t[4] = {0xF8, 0x01};  // underline shows as blue
    t[5] = {0xFF, 0x80};
    t[7] = {0x88, 0x70};
    t[8] = {0x88, 0x00};
    // SGR colours are in ANSI order, the adapter's bits BGR; swapping red
    // and blue is its own inverse, so the one table serves this way too.
    for (int i = 0; i < 8; ++i) {
        t[30 + i] = {0xF8, cp437::ansi_of_vga[i]};
        t[40 + i] = {0x8F, uint8_t(cp437::ansi_of_vga[i] << 4)};
    }
    return t;
}
constexpr std::array<Sgr, 256> sgr_table = make_sgr();

// The colour n (at least one) SGR parameters make of a.
inline uint8_t sgr_of(uint8_t a, const uint16_t* params, int n) {
    for (int i = 0; i < n; ++i) {
        const Sgr e = sgr_table[uint8_t(params[i])];
        a = uint8_t((a & e.keep) | e.set);
    }
    return a;
}

// The same with 24-bit colours in force: a number that sets the foreground
// (or background) bits, or turns one on, takes that 24-bit colour away.
// SGR 1 on a bright colour changes nothing, so it keeps it; the blink bit
// is a background colour only with iCE.
inline uint8_t sgr_rgb(State& s, bool ice, uint8_t a, const uint16_t* params, int n) {
    const unsigned bg_bits = ice ? 0xF0 : 0x70;
    for (int i = 0; i < n; ++i) {
        const Sgr e = sgr_table[uint8_t(params[i])];
        const unsigned touched = unsigned(uint8_t(~e.keep)) | (e.set & ~a);
        if (touched & 0x0F) s.fg_rgb = 0;
        if (touched & bg_bits) s.bg_rgb = 0;
        a = uint8_t((a & e.keep) | e.set);
    }
    return a;
}

void sgr(Console& c, State& s) {
    if (s.nparams == 0) {
        s.attr = 0x07;
        s.fg_rgb = s.bg_rgb = 0;
        return;
    }
    const int n = s.nparams > max_params ? max_params : s.nparams;
    s.attr = has_rgb(s) ? sgr_rgb(s, c.ice, s.attr, s.params.data(), n) : sgr_of(s.attr, s.params.data(), n);
}

// ESC[0;R;G;Bt, ESC[1;R;G;Bt: exactly four parameters, the first 0 or 1.
void rgb_colour(Console& c, State& s) {
    if (!s.rgb_codes || s.nparams != 4 || (s.over & 1) || s.params[0] > 1) return;
    uint32_t v = 0;
    for (int i = 1; i < 4; ++i) v = v << 8 | (s.over >> i & 1 ? 0xFFu : s.params[size_t(i)]);
    (s.params[0] == 1 ? s.fg_rgb : s.bg_rgb) = con::rgb_set | v;
    rgb_on(c);
}

// Where the parameters read whole before at begin: digits and ";" alone
// lie between the "[" and it.
inline const uint8_t* params_start(const uint8_t* at) {
    while (unsigned(at[-1]) - '0' < 10 || at[-1] == ';') --at;
    return at;
}

// Which parameters from p to end (digits and ";") go past 255, as over.
uint64_t overs(const uint8_t* p, const uint8_t* end) {
    uint64_t o = 0;
    unsigned v = 0;
    int f = 0;
    for (; p < end; ++p) {
        const unsigned d = unsigned(*p) - '0';
        if (d < 10) {
            v = v > 255 ? v : v * 10 + d;
            if (v > 255 && f <= max_params) o |= uint64_t(1) << f;
        } else if (*p == ';') {
            v = 0;
            f += f < max_params;
        } else {
            break;
        }
    }
    return o;
}

void set_mode(Console& c, State& s, uint8_t final) {
    int p = param(c, s, 0);
    if (s.question && p == 33) {
        if (s.ice_codes) c.ice = final == 'h';
    } else if (p == 7) {
        s.wrap = final == 'h';
    } else if (p <= 6 || (p >= 13 && p <= 19)) {
        // A video mode change; we keep our size and only clear, as a mode set does.
        clear_screen(c, 0x07);
        if (has_rgb(s)) rgb_on(c);
    }
}

// True when a t turned the console's 24-bit colours on. fin, when given,
// is just past the final byte of a sequence read whole, whose parameters
// were read without their overflows.
// The plain form (rgb false) serves a screen without 24-bit colours and
// none in force, and leaves out what only they need.
template <bool rgb = true>
[[gnu::always_inline]] inline bool dispatch(Console& c, State& s, uint8_t final, const uint8_t* fin = nullptr) {
    switch (final) {
    case 'A':  // CUU - cursor up
        c.y = c.y - count(c, s) < 1 ? 1 : c.y - count(c, s);
        break;
    case 'B':  // CUD - cursor down
        c.y = c.y + count(c, s) > con::rows ? con::rows : c.y + count(c, s);
        break;
    case 'C':  // CUF - cursor forward, never wrapping
        c.x = c.x + count(c, s) > c.width ? c.width : c.x + count(c, s);
        break;
    case 'D':  // CUB - cursor back
        c.x = c.x - count(c, s) < 1 ? 1 : c.x - count(c, s);
        break;
    case 'H':  // CUP - cursor position
    case 'f': {  // HVP
        int row = param(c, s, 0), col = param(c, s, 1);
        if (row == 0) row = 1;
        if (col == 0) col = 1;
        if (row > con::rows) break;
        c.y = row;
        c.x = col > c.width ? c.width : col;
        break;
    }
    case 'J':  // ED - the driver clears the whole screen whatever the parameter
        clear_screen(c, s.attr);
        if (rgb && has_rgb(s)) {
            rgb_on(c);
            for (int y = 1; y <= con::rows; ++y) blank_rgb(c, s, 1, c.width, y);
        }
        break;
    case 'K': {  // EL - to the end of the row whatever the parameter
        con::Cell* r = con::row(c, c.y);
        for (int x = c.x; x <= c.width; ++x) r[x - 1] = con::Cell{' ', s.attr};
        if (rgb) blank_rgb(c, s, c.x, c.width, c.y);
        break;
    }
    case 'm':  // SGR
        sgr(c, s);
        break;
    case 't': {  // 24-bit colour
        if (fin) s.over = overs(params_start(fin - 1), fin - 1);
        const bool was = c.rgb;
        rgb_colour(c, s);
        return !was && c.rgb;
    }
    case 's':  // SCP - one saved position
        s.saved_x = c.x;
        s.saved_y = c.y;
        break;
    case 'u':  // RCP
        c.x = s.saved_x;
        c.y = s.saved_y;
        break;
    case 'h':  // SM / RM: wrap and video modes
    case 'l':
        set_mode(c, s, final);
        break;
    default:  // n and everything unknown: consumed, nothing drawn
        break;
    }
    return false;
}

void start_csi(State& s) {
    s.mode = State::csi;
    s.nparams = 0;
    s.question = false;
    s.over = 0;
}

// The one parameter accumulator, for put and write alike: digits and ";".
// A ";" ends the parameter before it (0 if empty) and begins the next, so
// "nparams > 0" is "a parameter is being read". One past max_params marks
// "too many": the rest are read and dropped. False for any other byte.
inline bool param_byte(std::array<uint16_t, max_params + 1>& params, int& np, uint64_t& over, uint8_t b) {
    const unsigned d = unsigned(b) - '0';
    if (d < 10) {
        if (np == 0) params[np++] = 0;
        if (np <= max_params) {
            const size_t i = size_t(np - 1);
            if (params[i] * 10u + d > 255) over |= uint64_t(1) << i;
            params[i] = uint16_t(params[i] * 10 + d);
        }
        return true;
    }
    if (b != ';') return false;
    if (np == 0) params[np++] = 0;
    if (np < max_params) params[size_t(np)] = 0;
    if (np <= max_params) ++np;
    return true;
}

// The common bytes: a glyph short of the last column and the start of a
// sequence. False when the byte needs the full treatment.
inline bool quick(Console& c, State& s, uint8_t b) {
    if (s.mode != State::ground) return false;
    if (b >= 0x20 && c.x < c.width) {
        con::cell(c, c.x, c.y) = con::Cell{b, s.attr};
        glyph_rgb(c, s, c.x, c.y);
        ++c.x;
        return true;
    }
    if (b != 0x1B) return false;
    s.mode = State::escape;
    return true;
}

void full(Console& c, State& s, uint8_t b) {
    if (s.mode == State::escape) {
        if (b == '[') {
            start_csi(s);
            return;
        }
        s.mode = State::ground;  // the ESC alone is dropped; b is handled below
    } else if (s.mode == State::csi) {
        if (param_byte(s.params, s.nparams, s.over, b)) return;
        // Whatever ends the sequence ends its "?" too: the bulk loop reads
        // the next whole sequence without looking at it.
        if (b == 0x1B) {
            s.mode = State::escape;
            s.question = false;
            return;
        }
        if (b < 0x20) {
            s.mode = State::ground;  // abandoned; the control byte acts as usual
            s.question = false;
        } else if (b >= 0x40 && b <= 0x7E) {
            if (s.nparams > max_params) s.nparams = max_params;
            s.mode = State::ground;
            dispatch(c, s, b);
            s.question = false;
            return;
        } else if (b >= 0x7F) {
            s.mode = State::ground;  // not a final byte we know: consumed
            s.question = false;
            return;
        } else {
            if (b == '?') s.question = true;
            return;  // "=", "?", and other intermediates are otherwise ignored
        }
    }

    switch (b) {
    case 0x1B: s.mode = State::escape; break;
    case 0x07: c.bell = true; break;                  // BEL
    case 0x08: if (c.x > 1) --c.x; break;             // BS, erasing nothing
    case 0x0D: c.x = 1; break;                        // CR
    case 0x0A: line_feed(c, s); break;                // LF, column kept
    default: glyph(c, s, b); break;
    }
}

inline void put_in(Console& c, State& s, uint8_t b) {
    if (!quick(c, s, b)) full(c, s, b);
}

// Bytes that end a run of glyphs: the controls and DEL (a glyph, but one
// the kernel does not count a column for).
constexpr std::array<bool, 256> make_stops() {
    std::array<bool, 256> t{};
    for (int i = 0; i < 0x20; ++i) t[size_t(i)] = true;
    t[0x7F] = true;
    return t;
}
constexpr std::array<bool, 256> stops = make_stops();

// A cell as one 16-bit store: the glyph in the low byte, attr8 the
// attribute already shifted into the high one.
inline void store(con::Cell* to, uint8_t ch, unsigned attr8) {
    if constexpr (std::endian::native == std::endian::little) {
        const uint16_t v = uint16_t(ch | attr8);
        std::memcpy(to, &v, sizeof v);
    } else {
        *to = con::Cell{ch, uint8_t(attr8 >> 8)};
    }
}

// Glyphs from q into to, at most most of them: the count stored, up to
// the first control byte or DEL. attr8 is the attribute in a cell's high byte.
inline size_t glyphs(const uint8_t* q, size_t most, con::Cell* to, unsigned attr8) {
    size_t i = 0;
    for (; i + 4 <= most; i += 4) {  // four at a time: one bound check for four
        if (stops[q[i]]) return i;
        store(to + i, q[i], attr8);
        if (stops[q[i + 1]]) return i + 1;
        store(to + i + 1, q[i + 1], attr8);
        if (stops[q[i + 2]]) return i + 2;
        store(to + i + 2, q[i + 2], attr8);
        if (stops[q[i + 3]]) return i + 3;
        store(to + i + 3, q[i + 3], attr8);
    }
    for (; i < most; ++i) {
        const uint8_t b = q[i];
        if (stops[b]) break;
        store(to + i, b, attr8);
    }
    return i;
}

// A byte the loops below leave to put, with what the kernel's column count
// needs to know of it. False: stop before it, for the kernel to handle.
template <bool stop>
inline bool slow_byte(Console& c, State& s, uint8_t b, bool lines, Counted& k, size_t at) {
    if (b < 0x20) {
        if (b == 0x1B) {
            ++k.uncounted;
        } else if (lines && (b == '\n' || b == '\r')) {
            // LF as the C library writes it: CR LF. In a sequence, CR ends it.
            if (s.mode == State::ground) c.x = 1;
            else put_in(c, s, '\r');
            if (b == '\n') line_feed(c, s);
            k.broke = true;
            k.uncounted = 0;
            k.line_from = at + 1;
            return true;
        } else if (stop && (b == '\t' || b == 0x1A || b == '\b' || b == '\n' || b == '\r')) {
            return false;  // the kernel's own: TAB, Ctrl-Z, and what moves its column
        } else {
            ++k.uncounted;  // BEL and the control glyphs pass it by
        }
    } else if (b == 0x7F) {
        ++k.uncounted;
    }
    put_in(c, s, b);
    return true;
}

// A sequence's parameters from q, into s.params: fields counts the ";"
// seen, up to max_params (whose slot takes the ones past it); the byte it
// stopped at, or end. Unchecked, it relies on a byte other than a digit or
// ";" before end.
template <bool checked>
inline const uint8_t* read_params(const uint8_t* q, const uint8_t* end, State& s, int& fields, uint8_t& stop) {
    unsigned cur = 0;
    int f = 0;
    uint8_t b = 0;
    for (;; ++q) {
        if (checked && q == end) {
            b = 0;
            break;
        }
        b = *q;
        const unsigned d = unsigned(b) - '0';
        if (d < 10) {
            cur = cur * 10 + d;
        } else if (b == ';') {
            s.params[size_t(f)] = uint16_t(cur);
            f += f < max_params;
            cur = 0;
        } else {
            break;
        }
    }
    s.params[size_t(f)] = uint16_t(cur);
    fields = f;
    stop = b;
    return q;
}

inline bool in_sequence(uint8_t b) { return unsigned(b) - '0' < 10 || b == ';' || b == '[' || b == 0x1B; }

// The ground state's loop, with the cursor, its row and the colour held
// in registers: runs of glyphs short of the last column stored in a tight loop,
// and a whole sequence read from its ESC to its final byte without leaving
// it; an SGR changes only the colour, so the loop goes straight on after
// one. Whatever else comes (the last column, a control byte, a sequence cut off
// by the end of the buffer or holding "?"), put takes it a byte at a time.
// A sequence whose ESC comes before guard ends before the buffer does: the
// byte at guard is none of ESC, "[", a digit or ";". Its bytes are read
// without bound checks.
// The rgb form also keeps the cells' 24-bit colours; the plain one, for
// a screen without any, stops where a t gives the first, for the rgb
// form to go on from there.
template <bool stop, bool rgb>
size_t run(Console& c, State& s, const uint8_t* p, size_t n, bool lines, Counted& k, bool& turned) {
    const uint8_t* q = p;
    const uint8_t* const end = p + n;
    const uint8_t* guard = end;
    while (guard > p && in_sequence(guard[-1])) --guard;
    if (guard > p) --guard;
    while (q < end) {
        if (s.mode == State::ground) {
            con::Cell* r = con::row(c, c.y);
            con::Rgb* rr = rgb ? con::rgb_row(c, c.y) : nullptr;
            con::Cell* last = r + c.width - 1;  // the last column: a glyph there may wrap
            con::Cell* w = r + c.x - 1;           // the cursor's cell
            unsigned attr8 = unsigned(s.attr) << 8;
            for (;;) {  // q < end here
                if (q[0] == 0x1B) {
                    const bool safe = q < guard;
                    if ((!safe && end - q < 2) || q[1] != '[') break;
                    ++k.uncounted;
                    int fields;
                    uint8_t b;
                    q = safe ? read_params<false>(q + 2, end, s, fields, b) : read_params<true>(q + 2, end, s, fields, b);
                    // A sequence without parameters reads as one with a 0,
                    // which every final byte takes alike.
                    const int np = fields + 1;
                    if (unsigned(b) - 0x40 > 0x7E - 0x40) {
                        // Cut off, or a byte the loop does not know: put goes on from here.
                        s.mode = State::csi;
                        s.question = false;
                        s.nparams = q[-1] == '[' ? 0 : np;  // none read yet, as put has it
                        s.over = overs(params_start(q), q);
                        break;
                    }
                    ++q;
                    // s.nparams is set only for what reads it: in the ground
                    // state it is never looked at, and the next sequence
                    // starts it afresh. s.question is clear in the ground
                    // state: a "?" sends the sequence to put, which clears it.
                    if (b == 'm') {
                        const int m = np > max_params ? max_params : np;
                        uint8_t a;
                        if constexpr (rgb) {
                            a = has_rgb(s) ? sgr_rgb(s, c.ice, s.attr, s.params.data(), m) : sgr_of(s.attr, s.params.data(), m);
                        } else {
                            a = sgr_of(s.attr, s.params.data(), m);
                        }
                        s.attr = a;
                        attr8 = unsigned(a) << 8;
                    } else if (b == 's') {  // the commonest moves after SGR leave the row as it is
                        s.saved_x = int(w - r) + 1;
                        s.saved_y = c.y;
                    } else if (b == 'C') {
                        const int n = first_count(c, s);
                        w = last - w < n ? last : w + n;
                    } else if (b == 'D') {
                        const int n = first_count(c, s);
                        w = w - r < n ? r : w - n;
                    } else if (b == 'A' || b == 'B' || b == 'H') {  // to another row
                        int x = int(w - r) + 1, y = c.y;
                        if (b == 'A') {
                            y = y - first_count(c, s) < 1 ? 1 : y - first_count(c, s);
                        } else if (b == 'B') {
                            y = y + first_count(c, s) > con::rows ? con::rows : y + first_count(c, s);
                        } else {
                            s.nparams = np;
                            const int row = param(c, s, 0), col = param(c, s, 1);
                            if (row <= con::rows) {
                                y = row == 0 ? 1 : row;
                                x = col == 0 ? 1 : col > c.width ? c.width : col;
                            }
                        }
                        c.y = y;
                        r = con::row(c, y);
                        last = r + c.width - 1;
                        w = r + x - 1;
                        if constexpr (rgb) rr = con::rgb_row(c, y);
                    } else {
                        s.nparams = np;  // one past max_params: the slot of those dropped, which sgr leaves out
                        c.x = int(w - r) + 1;
                        const bool on = dispatch<rgb>(c, s, b, q);
                        // The cursor may have moved, and a clear starts the ring afresh.
                        r = con::row(c, c.y);
                        last = r + c.width - 1;
                        w = r + c.x - 1;
                        if constexpr (rgb) {
                            rr = con::rgb_row(c, c.y);
                        } else if (on) {
                            c.x = int(w - r) + 1;
                            turned = true;
                            return size_t(q - p);  // the first 24-bit colour: the rgb form goes on
                        }
                    }
                } else if (w < last && !stops[q[0]]) {
                    // Most runs are one glyph between two sequences: it is
                    // stored before anything is set up for a longer run.
                    size_t i = 1;
                    store(w, q[0], attr8);
                    if (q + 1 < end && w + 1 < last && !stops[q[1]]) {
                        const size_t left = size_t(end - q), room = size_t(last - w);
                        i += glyphs(q + 1, (left < room ? left : room) - 1, w + 1, attr8);
                    }
                    if constexpr (rgb) {
                        con::Rgb* to = rr + (w - r);
                        const con::Rgb v{s.fg_rgb, s.bg_rgb};
                        for (size_t j = 0; j < i; ++j) to[j] = v;
                    }
                    q += i;
                    w += i;
                } else if (lines && q[0] == '\n') {  // CR LF, the line's start for the kernel
                    c.x = 1;
                    line_feed(c, s);
                    ++q;
                    k.broke = true;
                    k.uncounted = 0;
                    k.line_from = size_t(q - p);
                    r = con::row(c, c.y);
                    if constexpr (rgb) rr = con::rgb_row(c, c.y);
                    last = r + c.width - 1;
                    w = r;
                } else if (w == last && !stops[q[0]] && s.wrap) {  // the last column: on to the next row
                    store(w, *q++, attr8);
                    if constexpr (rgb) rr[w - r] = con::Rgb{s.fg_rgb, s.bg_rgb};
                    line_feed(c, s);
                    r = con::row(c, c.y);
                    if constexpr (rgb) rr = con::rgb_row(c, c.y);
                    last = r + c.width - 1;
                    w = r;
                } else {
                    break;
                }
                if (q == end) break;
            }
            c.x = int(w - r) + 1;
            if (q == end || s.mode != State::ground) continue;
        }
        const uint8_t b = *q;
        if (!slow_byte<stop>(c, s, b, lines, k, size_t(q - p))) break;
        ++q;
        if constexpr (!rgb) {
            if (b == 't' && c.rgb) {  // put took a t that gave the first 24-bit colour
                turned = true;
                break;
            }
        }
    }
    return size_t(q - p);
}

// The plain loop while no cell has a 24-bit colour and none is in force.
template <bool stop>
size_t run(Console& c, State& s, const uint8_t* p, size_t n, bool lines, Counted& k) {
    size_t at = 0;
    bool turned = false;
    if (!c.rgb && !has_rgb(s)) {
        at = run<stop, false>(c, s, p, n, lines, k, turned);
        if (!turned) return at;
    }
    rgb_on(c);
    const bool broke = k.broke;
    k.broke = false;
    const size_t more = run<stop, true>(c, s, p + at, n - at, lines, k, turned);
    if (k.broke) k.line_from += at;
    k.broke = k.broke || broke;
    return at + more;
}

}  // namespace

void put(Console& c, State& s, uint8_t b) {
    if (has_rgb(s)) rgb_on(c);
    put_in(c, s, b);
}

void write(Console& c, State& s, const uint8_t* p, size_t n) {
    Counted k;
    run<false>(c, s, p, n, false, k);
}

size_t write_plain(Console& c, State& s, const uint8_t* p, size_t n, bool lines, Counted& k) {
    return run<true>(c, s, p, n, lines, k);
}

}  // namespace ansi
