// An image of a pack from its bytes to the terminal's: decoding a photo of
// 1600 x 1200 as JPEG and as PNG, and drawing it on a window of 1920 x
// 1080 pixels (192 x 54 cells of 10 x 20) as one kitty image, as sixel and
// as symbols in 24-bit colour. Bytes sent are counted; no budget is set.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "image_out.h"
#include "images.h"
#include "make_images.h"

namespace {

// A photo's worth of smooth gradients with some edges: what both codecs meet.
th::Rgba photo() {
    th::Rgba p(1600, 1200);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            uint8_t* q = p.at(x, y);
            q[0] = uint8_t(x * 255 / p.w);
            q[1] = uint8_t(y * 255 / p.h);
            q[2] = uint8_t(((x / 80 + y / 60) & 1) ? 200 : 40);
            q[3] = 255;
        }
    return p;
}

const std::string& encoded(bool jpeg) {
    static const std::string j = th::jpeg(photo(), 90), p = th::png(photo());
    return jpeg ? j : p;
}

images::Image& store() {
    static auto img = std::make_unique<images::Image>();
    return *img;
}

void decode(benchmark::State& st, bool jpeg) {
    const std::string& f = encoded(jpeg);
    for (auto _ : st) {
        images::Bytes b{reinterpret_cast<const uint8_t*>(f.data()), f.size()};
        benchmark::DoNotOptimize(images::decode(images::from_bytes(b), store()));
    }
    st.counters["file_B"] = double(f.size());
    st.counters["Mpixel_per_s"] =
        benchmark::Counter(1600.0 * 1200.0 / 1e6 * double(st.iterations()), benchmark::Counter::kIsRate);
}

bool count(void* ctx, const char*, int n) {
    *static_cast<size_t*>(ctx) += size_t(n);
    return true;
}

void draw(benchmark::State& st, pixels::Mode mode) {
    images::Bytes b{reinterpret_cast<const uint8_t*>(encoded(false).data()), encoded(false).size()};
    images::decode(images::from_bytes(b), store());
    const con::Graphics g{store().rgba.data(), store().w, store().h, 1};
    image_out::Target t;
    t.cols = 192;
    t.rows = 54;
    t.cell_w = 10;
    t.cell_h = 20;
    t.mode = mode;
    t.colors = paint::Colors::rgb;
    static char buf[65536];
    size_t bytes = 0;
    for (auto _ : st) {
        bytes = 0;
        pixels::Sink s{buf, int(sizeof buf), 0, false, count, &bytes};
        image_out::show(g, t, s);
        pixels::drain(s);
    }
    st.counters["sent_B"] = double(bytes);
}

}  // namespace

BENCHMARK_CAPTURE(decode, jpeg, true)->Name("images/decode/jpeg_1600x1200")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, png, false)->Name("images/decode/png_1600x1200")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(draw, kitty, pixels::Mode::kitty)->Name("images/draw/kitty_1920x1080")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(draw, sixel, pixels::Mode::sixel)->Name("images/draw/sixel_1920x1080")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(draw, symbols, pixels::Mode::off)->Name("images/draw/symbols_192x54")->Unit(benchmark::kMillisecond);
