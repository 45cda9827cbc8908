#include "scale.h"

#include <cstring>

namespace images {

Size fit(uint32_t w, uint32_t h, uint32_t bw, uint32_t bh) {
    if (!w || !h || !bw || !bh) return {};
    if (w <= bw && h <= bh) {
        const uint32_t k = bw / w < bh / h ? bw / w : bh / h;
        return {w * k, h * k};
    }
    // Whichever side is the tighter fit takes the box's size.
    if (uint64_t(w) * bh >= uint64_t(h) * bw) {
        const uint64_t nh = (uint64_t(h) * bw + w / 2) / w;
        return {bw, uint32_t(nh ? nh : 1)};
    }
    const uint64_t nw = (uint64_t(w) * bh + h / 2) / h;
    return {uint32_t(nw ? nw : 1), bh};
}

namespace {

// Column sums of one output row; a shown picture is at most this wide.
constexpr uint32_t max_w = 16384;
struct Sums {
    uint64_t r[max_w], g[max_w], b[max_w], a[max_w], n[max_w];
};
Sums sums;

}  // namespace

void resample(const uint8_t* src, uint32_t sw, uint32_t sh, uint8_t* dst, uint32_t dw, uint32_t dh, uint32_t stride) {
    if (!sw || !sh || !dw || !dh || dw > max_w) return;
    if (dw >= sw && dh >= sh) {
        for (uint32_t y = 0; y < dh; ++y) {
            const uint8_t* s = src + size_t(uint64_t(y) * sh / dh) * sw * 4;
            uint8_t* d = dst + size_t(y) * stride;
            for (uint32_t x = 0; x < dw; ++x) std::memcpy(d + x * 4, s + size_t(uint64_t(x) * sw / dw) * 4, 4);
        }
        return;
    }
    // Each source pixel goes whole to the output pixel its top-left corner
    // falls in: no weights, every pixel counted once.
    for (uint32_t y = 0; y < dh; ++y) {
        const uint32_t y0 = uint32_t(uint64_t(y) * sh / dh);
        uint32_t y1 = uint32_t((uint64_t(y) + 1) * sh / dh);
        if (y1 <= y0) y1 = y0 + 1;
        for (uint32_t x = 0; x < dw; ++x) sums.r[x] = sums.g[x] = sums.b[x] = sums.a[x] = sums.n[x] = 0;
        for (uint32_t sy = y0; sy < y1; ++sy) {
            const uint8_t* s = src + size_t(sy) * sw * 4;
            for (uint32_t sx = 0; sx < sw; ++sx) {
                const uint32_t x = uint32_t(uint64_t(sx) * dw / sw);
                const uint32_t al = s[sx * 4 + 3];
                sums.r[x] += uint64_t(s[sx * 4]) * al;
                sums.g[x] += uint64_t(s[sx * 4 + 1]) * al;
                sums.b[x] += uint64_t(s[sx * 4 + 2]) * al;
                sums.a[x] += al;
                ++sums.n[x];
            }
        }
        uint8_t* d = dst + size_t(y) * stride;
        for (uint32_t x = 0; x < dw; ++x) {
            if (!sums.n[x]) {  // a column that grew: the nearest pixel
                std::memcpy(d + x * 4, src + (size_t(y0) * sw + size_t(uint64_t(x) * sw / dw)) * 4, 4);
                continue;
            }
            const uint64_t a = sums.a[x];
            d[x * 4] = uint8_t(a ? sums.r[x] / a : 0);
            d[x * 4 + 1] = uint8_t(a ? sums.g[x] / a : 0);
            d[x * 4 + 2] = uint8_t(a ? sums.b[x] / a : 0);
            d[x * 4 + 3] = uint8_t(a / sums.n[x]);
        }
    }
}

}  // namespace images
