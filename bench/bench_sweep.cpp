// A bar move in a solid 7z of 40 MB (budget 50 ms): row 25's SAUCE is read
// by a sweep through the archive between keys, so a key waits at most one
// piece of the sweep and a frame of the terminal. Against it, what one
// entry's SAUCE read on its own costs at the archive's end: the whole
// archive decompressed up to it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/packs.h"
#include "pack.h"
#include "sweep.h"

namespace fs = std::filesystem;

namespace {

constexpr int members = 400;
constexpr size_t member_bytes = 128 * 1024;  // 400 of them: 51 MB, packed to about 40

struct Solid {
    fs::path dir;
    std::string path, last;
    Solid() {
        char tmpl[] = "/tmp/kyx-bench-sweep-XXXXXX";
        dir = mkdtemp(tmpl);
        path = (dir / "solid.7z").string();
        std::vector<th::Member> ms;
        uint32_t x = 12345;
        for (int i = 0; i < members; ++i) {
            std::string art;
            // Glyphs of 64 kinds in changing colours: close to the 40 MB of a
            // big pack once packed (real art packs tighter, in more of it).
            while (art.size() < member_bytes - 256) {
                x = x * 1103515245u + 12345u;
                if ((x >> 8) % 16 == 0) art += "\x1b[1;3" + std::to_string((x >> 16) % 8) + "m";
                art += char(0xB0 + (x >> 24) % 64);
                if ((x >> 12) % 80 == 0) art += "\r\n";
            }
            char name[32];
            std::snprintf(name, sizeof name, "ART%04d.ANS", i);
            art += "\x1a" "SAUCE00" + std::string(120, ' ');
            ms.push_back({name, art});
            last = name;
        }
        th::write_archive(path, ms, "7zip", "compression=lzma2,compression-level=1");
    }
    ~Solid() { fs::remove_all(dir); }
};
Solid& solid() {
    static Solid s;
    return s;
}

double ms_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

void bar_move(benchmark::State& state) {
    const Solid& s = solid();
    pack::Place p;
    std::snprintf(p.disk, sizeof p.disk, "%s", s.path.c_str());
    p.in_archive = true;
    static pack::Sweep sw;
    double worst = 0, whole = 0;
    int files = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!pack::start(sw, p)) {
            state.SkipWithError("the 7z cannot be swept");
            return;
        }
        files = 0;
        for (;;) {
            const auto t = std::chrono::steady_clock::now();
            const int r = pack::step(sw, pack::sweep_piece);
            worst = std::max(worst, ms_since(t));
            if (r < 0) break;
            files += r;
        }
        whole = ms_since(t0);
    }
    if (files != members) state.SkipWithError("the sweep did not read every member");
    // What a bar move on the last entry cost when its SAUCE was read on its own.
    static uint8_t tail[sauce::tail_max];
    size_t n = 0;
    uint64_t size = 0;
    char why[pack::why_max + 1];
    const auto t = std::chrono::steady_clock::now();
    pack::tail(p, s.last.c_str(), tail, sizeof tail, n, size, why);
    state.counters["alone_ms"] = ms_since(t);
    state.counters["worst_step_ms"] = worst;
    state.counters["sweep_ms"] = whole;
    state.counters["archive_MB"] = double(fs::file_size(s.path)) / 1e6;
    state.counters["budget_ms"] = 50;
}

}  // namespace

BENCHMARK(bar_move)->Name("pack_sweep/solid_7z_40MB")->Unit(benchmark::kMillisecond)->Iterations(2);
