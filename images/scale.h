// An image fitted to a box of pixels, its aspect kept: small ones grow by
// the largest whole number that fits (each pixel a square of pixels, as
// pixel art wants), large ones shrink to fit, each pixel the average of
// the pixels it covers.
#pragma once
#include <cstdint>

namespace images {

struct Size {
    uint32_t w = 0, h = 0;
};

// The size w x h is shown at in a box of bw x bh; {0, 0} for an empty box.
Size fit(uint32_t w, uint32_t h, uint32_t bw, uint32_t bh);

// src (sw x sh RGBA, rows packed) drawn at dw x dh into dst (RGBA, stride
// bytes a row). Shrinking averages by coverage, weighed by alpha.
void resample(const uint8_t* src, uint32_t sw, uint32_t sh, uint8_t* dst, uint32_t dw, uint32_t dh, uint32_t stride);

}  // namespace images
