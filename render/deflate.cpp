#include "deflate.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace render::deflate {

namespace {

constexpr std::array<uint16_t, 29> len_base = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> len_extra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> dist_base = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                                33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                                1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> dist_extra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

constexpr std::array<uint8_t, 259> make_len_code() {
    std::array<uint8_t, 259> t{};
    for (int code = 0; code < 29; ++code)
        for (int len = len_base[size_t(code)]; len < (code == 28 ? 259 : len_base[size_t(code) + 1]); ++len)
            t[size_t(len)] = uint8_t(code);
    t[258] = 28;  // 258 has a code of its own, not 227 + 31
    return t;
}
constexpr std::array<uint8_t, 259> len_code = make_len_code();

int dist_code(uint32_t d) {
    if (d <= 4) return int(d) - 1;
    const uint32_t x = d - 1;
    const int top = 31 - __builtin_clz(x);
    return 2 * top + int((x >> (top - 1)) & 1);
}

// Code lengths in the order a dynamic block sends the code-length code's own.
constexpr std::array<uint8_t, 19> cl_order = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// out is sized for the most one call can write (deflate.h); past it is a
// fault of this file, stopped here rather than written over memory.
void check_room(const Stream& s, size_t n) {
    if (s.out_len + n > sizeof s.out) std::abort();
}

void put(Stream& s, uint32_t value, int n) {
    check_room(s, 5);
    s.bits |= uint64_t(value) << s.nbits;
    s.nbits += n;
    while (s.nbits >= 8) {
        s.out[s.out_len++] = uint8_t(s.bits);
        s.bits >>= 8;
        s.nbits -= 8;
    }
}

// Huffman code lengths of at most limit bits; the rarest symbols get the
// longest codes. Fewer than two symbols in use still make a code a decoder takes.
void code_lengths(const uint32_t* freq, int n, int limit, uint8_t* len) {
    std::array<uint32_t, 286> order{};
    std::array<uint32_t, 2 * 286> weight{};
    std::array<uint16_t, 2 * 286> parent{};
    int used = 0;
    for (int i = 0; i < n; ++i) {
        len[i] = 0;
        if (freq[i]) order[size_t(used++)] = uint32_t(i);
    }
    if (used == 0) {
        len[0] = 1;
        return;
    }
    if (used == 1) {
        len[order[0]] = 1;
        return;
    }
    std::sort(order.begin(), order.begin() + used,
              [&](uint32_t a, uint32_t b) { return freq[a] != freq[b] ? freq[a] < freq[b] : a < b; });
    for (int i = 0; i < used; ++i) weight[size_t(i)] = freq[order[size_t(i)]];
    // Leaves in order, and the inner nodes come out in order too: two queues.
    int leaf = 0, inner = used;
    auto smallest = [&](int made) {
        if (leaf < used && (inner >= made || weight[size_t(leaf)] <= weight[size_t(inner)])) return leaf++;
        return inner++;
    };
    for (int made = used; made < 2 * used - 1; ++made) {
        const int a = smallest(made), b = smallest(made);
        weight[size_t(made)] = weight[size_t(a)] + weight[size_t(b)];
        parent[size_t(a)] = parent[size_t(b)] = uint16_t(made);
    }
    std::array<uint8_t, 2 * 286> depth{};
    std::array<int, 64> count{};
    for (int i = 2 * used - 3; i >= 0; --i) {
        depth[size_t(i)] = uint8_t(depth[parent[size_t(i)]] + 1);
        if (i < used) ++count[std::min<size_t>(depth[size_t(i)], 63)];
    }
    // Too deep: fold the deep leaves to the limit, then split shorter codes
    // until the lengths fill the code space exactly.
    for (int l = limit + 1; l < 64; ++l) {
        count[size_t(limit)] += count[size_t(l)];
        count[size_t(l)] = 0;
    }
    uint32_t total = 0;
    for (int l = 1; l <= limit; ++l) total += uint32_t(count[size_t(l)]) << (limit - l);
    while (total > (1u << limit)) {
        --count[size_t(limit)];
        for (int l = limit - 1; l > 0; --l)
            if (count[size_t(l)]) {
                --count[size_t(l)];
                count[size_t(l) + 1] += 2;
                break;
            }
        --total;
    }
    int at = 0;
    for (int l = limit; l > 0; --l)
        for (int k = 0; k < count[size_t(l)]; ++k) len[order[size_t(at++)]] = uint8_t(l);
}

// Canonical codes, bit-reversed since deflate sends a code's first bit first.
void make_codes(const uint8_t* len, int n, uint16_t* code) {
    std::array<uint16_t, 16> count{}, next{};
    for (int i = 0; i < n; ++i) ++count[len[i]];
    count[0] = 0;
    uint16_t c = 0;
    for (int l = 1; l < 16; ++l) {
        c = uint16_t((c + count[size_t(l) - 1]) << 1);
        next[size_t(l)] = c;
    }
    for (int i = 0; i < n; ++i) {
        if (!len[i]) continue;
        uint16_t v = next[len[i]]++, r = 0;
        for (int b = 0; b < len[i]; ++b, v >>= 1) r = uint16_t((r << 1) | (v & 1));
        code[i] = r;
    }
}

// The block's bytes as they are, in stored blocks of up to 65,535 bytes.
void emit_stored(Stream& s, bool last) {
    const uint8_t* p = s.buf + (s.block_start - s.base);
    size_t left = s.block_bytes;
    do {
        const size_t k = std::min<size_t>(left, 65535);
        left -= k;
        put(s, last && !left ? 1 : 0, 3);
        if (s.nbits) put(s, 0, 8 - s.nbits);
        put(s, uint32_t(k), 16);
        put(s, uint32_t(~k & 0xFFFF), 16);
        check_room(s, k);
        std::memcpy(s.out + s.out_len, p, k);
        s.out_len += k;
        p += k;
    } while (left);
}

void emit_block(Stream& s, bool last) {
    s.lit_freq[256] = 1;
    // Room for the fixed code's 288 literal/length codes: its last two, never
    // sent, still take their place in the canonical order.
    std::array<uint8_t, 288 + 30> lens{};
    uint8_t* ll = lens.data();
    uint8_t* dl = lens.data() + 288;
    code_lengths(s.lit_freq, 286, 15, ll);
    code_lengths(s.dist_freq, 30, 15, dl);
    int hlit = 286, hdist = 30;
    while (hlit > 257 && !ll[hlit - 1]) --hlit;
    while (hdist > 1 && !dl[hdist - 1]) --hdist;

    // The two code's lengths as one run-length coded sequence.
    std::array<uint8_t, 286 + 30> seq{};
    std::memcpy(seq.data(), ll, size_t(hlit));
    std::memcpy(seq.data() + hlit, dl, size_t(hdist));
    const int total = hlit + hdist;
    std::array<uint8_t, 286 + 30> op{}, arg{};
    int ops = 0;
    std::array<uint32_t, 19> cl_freq{};
    for (int i = 0; i < total;) {
        const uint8_t v = seq[size_t(i)];
        int run = 1;
        while (i + run < total && seq[size_t(i + run)] == v) ++run;
        i += run;
        if (v == 0) {
            while (run >= 11) {
                const int k = std::min(run, 138);
                op[size_t(ops)] = 18, arg[size_t(ops++)] = uint8_t(k - 11), run -= k;
            }
            if (run >= 3) op[size_t(ops)] = 17, arg[size_t(ops++)] = uint8_t(run - 3), run = 0;
        } else {
            op[size_t(ops++)] = v, --run;
            while (run >= 3) {
                const int k = std::min(run, 6);
                op[size_t(ops)] = 16, arg[size_t(ops++)] = uint8_t(k - 3), run -= k;
            }
        }
        while (run-- > 0) op[size_t(ops++)] = v;
    }
    for (int i = 0; i < ops; ++i) ++cl_freq[op[size_t(i)]];
    std::array<uint8_t, 19> cl_len{};
    code_lengths(cl_freq.data(), 19, 7, cl_len.data());
    int hclen = 19;
    while (hclen > 4 && !cl_len[cl_order[size_t(hclen) - 1]]) --hclen;

    // Dynamic against the fixed code: the extra bits are the same in both.
    uint64_t dyn = 14 + 3 * uint64_t(hclen), fixed = 0;
    for (int i = 0; i < ops; ++i) dyn += cl_len[op[size_t(i)]] + (op[size_t(i)] == 16 ? 2 : op[size_t(i)] == 17 ? 3 : op[size_t(i)] == 18 ? 7 : 0);
    for (int i = 0; i < 286; ++i) {
        dyn += uint64_t(s.lit_freq[i]) * ll[i];
        fixed += uint64_t(s.lit_freq[i]) * (i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8);
    }
    for (int i = 0; i < 30; ++i) {
        dyn += uint64_t(s.dist_freq[i]) * dl[i];
        fixed += uint64_t(s.dist_freq[i]) * 5;
    }

    // Stored, when the bytes cost less as they are (noise) and are still held.
    const uint64_t stored_blocks = s.block_bytes / 65535 + 1;
    const uint64_t stored = 8 * uint64_t(s.block_bytes) + 40 * stored_blocks;
    const bool held = s.block_start >= s.base && s.block_start - s.base + s.block_bytes <= s.end;
    auto next_block = [&] {
        s.block_start += uint32_t(s.block_bytes);
        s.block_bytes = 0;
        s.symbols = 0;
        std::memset(s.lit_freq, 0, sizeof s.lit_freq);
        std::memset(s.dist_freq, 0, sizeof s.dist_freq);
    };
    if (held && stored < std::min(dyn, fixed)) {
        emit_stored(s, last);
        next_block();
        return;
    }

    std::array<uint16_t, 288> lcode{};
    std::array<uint16_t, 30> dcode{};
    if (fixed <= dyn) {
        for (int i = 0; i < 288; ++i) ll[i] = uint8_t(i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8);
        for (int i = 0; i < 30; ++i) dl[i] = 5;
        put(s, last ? 3 : 2, 3);
    } else {
        std::array<uint16_t, 19> cl_code{};
        make_codes(cl_len.data(), 19, cl_code.data());
        put(s, last ? 5 : 4, 3);
        put(s, uint32_t(hlit - 257), 5);
        put(s, uint32_t(hdist - 1), 5);
        put(s, uint32_t(hclen - 4), 4);
        for (int i = 0; i < hclen; ++i) put(s, cl_len[cl_order[size_t(i)]], 3);
        for (int i = 0; i < ops; ++i) {
            const uint8_t o = op[size_t(i)];
            put(s, cl_code[o], cl_len[o]);
            if (o == 16) put(s, arg[size_t(i)], 2);
            if (o == 17) put(s, arg[size_t(i)], 3);
            if (o == 18) put(s, arg[size_t(i)], 7);
        }
    }
    make_codes(ll, 288, lcode.data());
    make_codes(dl, 30, dcode.data());

    for (size_t i = 0; i < s.symbols; ++i) {
        const uint32_t d = s.sym_dist[i], l = s.sym_len[i];
        if (!d) {
            put(s, lcode[l], ll[l]);
            continue;
        }
        const int lc = len_code[l], dc = dist_code(d);
        put(s, lcode[size_t(257 + lc)], ll[257 + lc]);
        if (len_extra[size_t(lc)]) put(s, l - len_base[size_t(lc)], len_extra[size_t(lc)]);
        put(s, dcode[size_t(dc)], dl[dc]);
        if (dist_extra[size_t(dc)]) put(s, d - dist_base[size_t(dc)], dist_extra[size_t(dc)]);
    }
    put(s, lcode[256], ll[256]);
    next_block();
}

void literal(Stream& s, uint8_t c) {
    s.sym_len[s.symbols] = c;
    s.sym_dist[s.symbols++] = 0;
    ++s.block_bytes;
    ++s.lit_freq[c];
    if (s.symbols == block_symbols) emit_block(s, false);
}

void match(Stream& s, uint32_t len, uint32_t dist) {
    s.sym_len[s.symbols] = uint16_t(len);
    s.sym_dist[s.symbols++] = uint16_t(dist);
    s.block_bytes += len;
    ++s.lit_freq[257 + len_code[len]];
    ++s.dist_freq[dist_code(dist)];
    if (s.symbols == block_symbols) emit_block(s, false);
}

constexpr int hash_len = 4;            // bytes hashed: 3-byte matches come from the picture's own distances
constexpr int chain_max = 128;         // hash chain steps a search
constexpr int good_enough = 8;         // a match this long searches the next byte a quarter as far
constexpr uint32_t lazy_below = 16;    // a match this long is taken without looking a byte on
constexpr uint32_t long_enough = 32;   // a match this long searches on a quarter as far
constexpr uint32_t unhashed_run = 64;  // a copy from the row above this long is not hashed inside

// What a match saves over its bytes as literals, roughly, in bits: about 3
// a byte covered, less its extra bits. A longer match further off can be
// worth less than a nearer, shorter one; the codes themselves are left out,
// as they cost much the same for every match.
constexpr int byte_worth = 3;
constexpr int literal_cost = 6;  // putting a match off by a byte costs a literal (less than 8: its code is short)
int worth(uint32_t len, uint32_t dist) {
    return int(len) * byte_worth - int(len_extra[len_code[len]]) - int(dist_extra[size_t(dist_code(dist))]);
}

// The first hash_len bytes at p, as a bucket.
uint32_t bucket(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    v &= (~0ull) >> (64 - 8 * hash_len);
    return uint32_t((v * 0x9E3779B97F4A7C15ull) >> (64 - hash_bits));
}

uint32_t common(const uint8_t* a, const uint8_t* b, uint32_t max) {
    uint32_t n = 0;
    while (n + 8 <= max) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) return n + uint32_t(__builtin_ctzll(x ^ y)) / 8;
        n += 8;
    }
    while (n < max && a[n] == b[n]) ++n;
    return n;
}

// Hashes the positions before index p (only where 8 bytes are held).
void hash_upto(Stream& s, size_t p) {
    uint32_t i = s.ins;
    const uint32_t have = s.base + uint32_t(s.end);
    const uint32_t stop = std::min(s.base + uint32_t(p), have >= 7 ? have - 7 : 0);
    if (i >= stop) return;
    const uint8_t* b = s.buf;  // positions are stream offsets: b[i - base]
    const uint32_t base = s.base;
    uint32_t* head = s.head;
    uint32_t* prev = s.prev;
    for (; i < stop; ++i) {
        const uint32_t h = bucket(b + (i - base)), last = head[h];
        prev[i & (window - 1)] = last;
        head[h] = i + 1;
    }
    s.ins = i;
}

uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The longest match at p among the distances tried, 0 if none is worth it.
// The picture's own distances are tried in turn with the hash chain's,
// nearest first, so that of equal matches the cheapest distance is kept.
uint32_t search(Stream& s, size_t p, uint32_t& best_d, int chain_limit) {
    hash_upto(s, p);
    const uint8_t* cur = s.buf + p;
    const uint32_t max = uint32_t(std::min(max_match, s.end - p));
    best_d = 0;
    if (max < 3) return 0;
    uint32_t best = 0;
    const uint32_t reach = uint32_t(std::min<size_t>(p, window));
    // A candidate can only be longer if it agrees on the 4 bytes up to best;
    // until a match is found, on the first 3 (a picture's own distances give
    // 3-byte matches, the hash chain's are of 4).
    uint32_t off = 0, want = load32(cur), mask = 0xFFFFFF;
    int best_worth = 0;
    int chain = chain_limit;
    auto consider = [&](const uint8_t* c, uint32_t d) {
        const uint32_t n = common(cur, c, max);
        if (n <= best) return false;
        const int w = worth(n, d);
        if (best && w <= best_worth) return false;
        best = n, best_d = d, best_worth = w;
        if (best >= long_enough && chain > chain_limit / 4) chain = chain_limit / 4;
        if (best == max) return true;
        off = best < 3 ? 0 : best - 3, want = load32(cur + off), mask = ~0u;
        return false;
    };
    const uint32_t* tries = s.tries;
    int t = 0;
    while (t < tries_n && tries[t] == 0) ++t;
    uint32_t next_try = t < tries_n ? tries[t] : ~0u;
    const uint32_t at = s.base + uint32_t(p);
    if (s.ins == at && p + 8 <= s.end) {
        const uint32_t* prev = s.prev;
        uint32_t cand = s.head[bucket(cur)];
        for (; cand && chain; --chain) {
            const uint32_t c = cand - 1, d = at - c;
            if (d > reach) break;
            while (next_try <= d) {
                if (next_try < d && ((load32(cur - next_try + off) ^ want) & mask) == 0 &&
                    consider(cur - next_try, next_try))
                    goto done;
                next_try = ++t < tries_n ? tries[t] : ~0u;
            }
            if (((load32(cur - d + off) ^ want) & mask) == 0 && consider(cur - d, d)) goto done;
            cand = prev[c & (window - 1)];
        }
    }
    for (; next_try <= reach; next_try = ++t < tries_n ? tries[t] : ~0u)
        if (((load32(cur - next_try + off) ^ want) & mask) == 0 && consider(cur - next_try, next_try)) goto done;
done:
    return best >= 4 || (best == 3 && best_d <= 4096) ? best : 0;
}

void set_tries(Stream& s) {
    uint32_t* t = s.tries;
    // 1 and 2: runs of one colour, and of two pixels' pattern
    t[0] = 1, t[1] = 2, t[2] = s.rep0, t[3] = s.rep1, t[4] = s.cell, t[5] = s.line, t[6] = 2 * s.line, t[7] = s.band;
    std::sort(t, t + tries_n);
}

// Codes the bytes from pos up to limit (a match may run on past it). A short
// match is put off by a byte when the next byte starts a longer one.
void code_upto(Stream& s, size_t limit) {
    size_t p = s.pos;
    uint32_t len = 0, dist = 0;
    bool found = false;
    while (p < limit) {
        if (!found) len = search(s, p, dist, chain_max);
        found = false;
        if (!len) {
            literal(s, s.buf[p++]);
            continue;
        }
        if (len < lazy_below && p + 1 < s.end) {
            uint32_t next_dist;
            const uint32_t next = search(s, p + 1, next_dist, len >= good_enough ? chain_max / 4 : chain_max);
            if (next > len && worth(next, next_dist) > worth(len, dist) + literal_cost) {
                literal(s, s.buf[p++]);
                len = next, dist = next_dist, found = true;
                continue;
            }
        }
        match(s, len, dist);
        if (dist != s.rep0) {
            s.rep1 = s.rep0, s.rep0 = dist;
            set_tries(s);
        }
        p += len;
        // A long copy of a row above: its inner positions are there already,
        // a row nearer, and are not worth hashing again.
        // Not in a small picture, whose time is the process's, not the search's.
        if (len > unhashed_run && dist <= s.line && !s.hash_all && s.ins < s.base + p - 3)
            s.ins = s.base + uint32_t(p) - 3;
    }
    s.pos = p;
}

// zlib's checksum, 16 bytes a step where SSE2 is there (every x86-64):
// zlib's own takes a tenth of the time of a well-matched picture.
uint32_t adler(uint32_t sum, const uint8_t* p, size_t n) {
    constexpr uint32_t mod = 65521;
    constexpr size_t most = 5552;  // bytes before the sums could overflow
    uint64_t a = sum & 0xFFFF, b = sum >> 16;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i w_lo = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9), w_hi = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    while (n >= 16) {
        const size_t blocks = std::min(n / 16, most / 16);
        n -= blocks * 16;
        b += a * 16 * blocks;
        __m128i va = zero, vs = zero, vw = zero;
        for (size_t j = 0; j < blocks; ++j, p += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            vs = _mm_add_epi64(vs, va);
            va = _mm_add_epi64(va, _mm_sad_epu8(x, zero));
            vw = _mm_add_epi32(vw, _mm_madd_epi16(_mm_unpacklo_epi8(x, zero), w_lo));
            vw = _mm_add_epi32(vw, _mm_madd_epi16(_mm_unpackhi_epi8(x, zero), w_hi));
        }
        alignas(16) uint64_t la[2], ls[2];
        alignas(16) uint32_t lw[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(la), va);
        _mm_store_si128(reinterpret_cast<__m128i*>(ls), vs);
        _mm_store_si128(reinterpret_cast<__m128i*>(lw), vw);
        a += la[0] + la[1];
        b += 16 * (ls[0] + ls[1]) + lw[0] + lw[1] + lw[2] + lw[3];
        a %= mod;
        b %= mod;
    }
#endif
    while (n) {
        const size_t k = std::min(n, most);
        n -= k;
        for (size_t i = 0; i < k; ++i) b += a += p[i];
        p += k;
        a %= mod;
        b %= mod;
    }
    return uint32_t(b << 16 | a);
}

}  // namespace

void begin(Stream& s, uint32_t line, uint32_t step, uint32_t band, uint64_t bytes, bool header) {
    s.line = line;
    s.hash_all = bytes && bytes <= 2 * window;
    s.cell = step;
    s.band = band;
    s.pos = s.end = 0;
    s.base = 0;
    // Even a new stream's: the chains read a bucket before they write it,
    // and a page read first is faulted in twice.
    std::memset(s.head, 0, sizeof s.head);
    s.ins = 0;
    s.rep0 = s.rep1 = 0;
    set_tries(s);
    s.symbols = 0;
    s.block_start = 0;
    s.block_bytes = 0;
    std::memset(s.lit_freq, 0, sizeof s.lit_freq);
    std::memset(s.dist_freq, 0, sizeof s.dist_freq);
    s.bits = 0;
    s.nbits = 0;
    s.adler = 1;
    s.out[0] = 0x78;  // deflate, 32 KB window
    s.out[1] = 0x9C;
    s.out_len = header ? 2 : 0;
}

void history(Stream& s) {
    hash_upto(s, s.end);  // before a slide can drop what is not hashed yet
    s.pos = s.end;
    s.block_start = s.base + uint32_t(s.end);
    s.block_bytes = 0;
    s.adler = 1;
}

uint8_t* room(Stream& s, size_t n) {
    if (s.end + n > sizeof s.buf - 8) {
        code_upto(s, s.end - max_match);
        // Keep a window of history, drop the rest.
        const size_t drop = s.pos - window;
        std::memmove(s.buf, s.buf + drop, s.end - drop);
        s.base += uint32_t(drop);
        s.pos -= drop;
        s.end -= drop;
    }
    return s.buf + s.end;
}

void wrote(Stream& s, size_t n) {
    s.adler = adler(s.adler, s.buf + s.end, n);
    s.end += n;
    std::memset(s.buf + s.end, 0, 8);  // the word compares may look past the end
}

void feed(Stream& s, const uint8_t* in, size_t n) {
    while (n) {
        const size_t k = std::min(n, most_written);
        std::memcpy(room(s, k), in, k);
        wrote(s, k);
        in += k;
        n -= k;
    }
}

void finish(Stream& s, End e) {
    code_upto(s, s.end);
    emit_block(s, e != End::piece);
    if (e == End::piece) {
        // An empty stored block: the next piece starts on a byte.
        put(s, 0, 3);
        if (s.nbits) put(s, 0, 8 - s.nbits);
        put(s, 0, 16);
        put(s, 0xFFFF, 16);
        return;
    }
    if (s.nbits) put(s, 0, 8 - s.nbits);
    if (e == End::stream)
        for (int k = 3; k >= 0; --k) s.out[s.out_len++] = uint8_t(s.adler >> (8 * k));
}

}  // namespace render::deflate
