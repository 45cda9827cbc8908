// Any bytes, as rows of any shape, repeated and varied to fill the window
// many times over, fed in pieces of any size, in one stream or in two
// pieces made apart (the second with history before it), as a large PNG is:
// zlib reads back every byte.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "deflate.h"

namespace {
render::deflate::Stream stream, second;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const uint32_t line = 2 + (data[0] | data[1] << 8) % 400;
    const size_t repeats = 1 + data[2] % 64;
    const size_t piece = 1 + size_t(data[3]) * 97;
    const unsigned cut_at = data[4] % 17;  // sixteenths of the input in the first piece; 16: one stream
    const size_t history_most = size_t(data[4] >> 5) * 8192;
    data += 5;
    size -= 5;
    std::vector<uint8_t> in;
    for (size_t r = 0; r < repeats; ++r)
        for (size_t i = 0; i < size; ++i) in.push_back(uint8_t(data[i] ^ (r % 5 == 4 ? i * r : 0)));

    std::vector<uint8_t> z;
    auto take = [&] {
        if (stream.out_len > render::deflate::out_max) std::abort();
        z.insert(z.end(), stream.out, stream.out + stream.out_len);
        stream.out_len = 0;
    };
    namespace df = render::deflate;
    const size_t cut = cut_at == 16 ? in.size() : in.size() * cut_at / 16;
    df::begin(stream, line, 4, line * 16, in.size());
    for (size_t at = 0; at < cut; at += piece) {
        df::feed(stream, in.data() + at, std::min(piece, cut - at));
        take();
    }
    if (cut == in.size()) {
        df::finish(stream);
        take();
    } else {
        df::finish(stream, df::End::piece);
        take();
        // The second piece's history: what a caller can hold, a window and a row.
        const size_t history = std::min({cut, history_most, df::window + df::most_written / 2});
        df::begin(second, line, 4, line * 16, 0, false);
        for (size_t at = cut - history; at < cut; at += df::most_written)
            df::feed(second, in.data() + at, std::min(df::most_written, cut - at));
        df::history(second);
        for (size_t at = cut; at < in.size(); at += piece) {
            df::feed(second, in.data() + at, std::min(piece, in.size() - at));
            if (second.out_len > df::out_max) std::abort();
            z.insert(z.end(), second.out, second.out + second.out_len);
            second.out_len = 0;
        }
        df::finish(second, df::End::last_piece);
        z.insert(z.end(), second.out, second.out + second.out_len);
        second.out_len = 0;
        const uint32_t sum = uint32_t(adler32_combine(stream.adler, second.adler, z_off_t(in.size() - cut)));
        for (int k = 3; k >= 0; --k) z.push_back(uint8_t(sum >> (8 * k)));
    }

    std::vector<uint8_t> back(in.size() + 1);
    uLongf n = back.size();
    if (uncompress(back.data(), &n, z.data(), uLong(z.size())) != Z_OK) std::abort();
    if (n != in.size() || (n && std::memcmp(back.data(), in.data(), n) != 0)) std::abort();
    return 0;
}
