// Any bytes, as rows of any shape, repeated and varied to fill the window
// many times over, fed in pieces of any size: zlib reads back every byte.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "deflate.h"

namespace {
render::deflate::Stream stream;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint32_t line = 2 + (data[0] | data[1] << 8) % 400;
    const size_t repeats = 1 + data[2] % 64;
    const size_t piece = 1 + size_t(data[3]) * 97;
    data += 4;
    size -= 4;
    std::vector<uint8_t> in;
    for (size_t r = 0; r < repeats; ++r)
        for (size_t i = 0; i < size; ++i) in.push_back(uint8_t(data[i] ^ (r % 5 == 4 ? i * r : 0)));

    std::vector<uint8_t> z;
    auto take = [&] {
        if (stream.out_len > render::deflate::out_max) std::abort();
        z.insert(z.end(), stream.out, stream.out + stream.out_len);
        stream.out_len = 0;
    };
    render::deflate::begin(stream, line, 4, line * 16);
    for (size_t at = 0; at < in.size(); at += piece) {
        const size_t n = std::min(piece, in.size() - at);
        render::deflate::feed(stream, in.data() + at, n);
        take();
    }
    render::deflate::finish(stream);
    take();

    std::vector<uint8_t> back(in.size() + 1);
    uLongf n = back.size();
    if (uncompress(back.data(), &n, z.data(), uLong(z.size())) != Z_OK) std::abort();
    if (n != in.size() || (n && std::memcmp(back.data(), in.data(), n) != 0)) std::abort();
    return 0;
}
