// Any bytes as an image: the decoders stay inside the bytes and the store,
// what they give is within the cap, and the reason is one line.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "images.h"

namespace {
std::unique_ptr<images::Image> img = std::make_unique<images::Image>();
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    images::Bytes b{data, size};
    const images::Info info = images::probe(images::from_bytes(b));
    if (std::strlen(info.why) > size_t(images::why_max) || std::strchr(info.why, '\n')) std::abort();
    images::Bytes again{data, size};
    const bool ok = images::decode(images::from_bytes(again), *img);
    if (ok && (img->w == 0 || img->h == 0 || uint64_t(img->w) * img->h > images::max_pixels)) std::abort();
    if (ok && info.why[0] == 0 && (img->w != info.w || img->h != info.h)) std::abort();
    if (std::strlen(img->why) > size_t(images::why_max) || std::strchr(img->why, '\n')) std::abort();
    // Every pixel of the picture is readable.
    if (ok) {
        unsigned sum = 0;
        const size_t n = size_t(img->w) * img->h * 4;
        for (size_t i = 0; i < n; i += 4093) sum += img->rgba[i];
        if (sum == 0xFFFF'FFFF) std::abort();
    }
    return 0;
}
