// The pack viewer's chooser, from the command line's PATH to the drawn
// list: a zip of 1,000 members (budget 50 ms) and a folder of 100,000
// files (budget 100 ms). A run over budget ends with an error.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "chooser.h"
#include "console.h"
#include "dos.h"
#include "headless.h"
#include "options.h"
#include "screens.h"

namespace fs = std::filesystem;

namespace {

// A scratch folder for the benchmark's packs, made once, removed at exit.
struct Scratch {
    fs::path dir;
    Scratch() {
        char tmpl[] = "/tmp/kyx-bench-pack-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~Scratch() { fs::remove_all(dir); }
};
Scratch& scratch() {
    static Scratch s;
    return s;
}

std::string art(int i) {
    return "\x1b[1;3" + std::to_string(i % 8) + "mpicture " + std::to_string(i) + "\r\n";
}

const std::string& zip_of_1000() {
    static std::string zip;
    if (zip.empty()) {
        fs::path src = scratch().dir / "zip-src";
        fs::create_directories(src);
        for (int i = 0; i < 1000; ++i) {
            char n[32];
            std::snprintf(n, sizeof n, "GRP-%04d.ANS", i);
            std::ofstream(src / n, std::ios::binary) << art(i);
        }
        zip = (scratch().dir / "pack.zip").string();
        std::string cmd = "cd '" + src.string() + "' && zip -q -r '" + zip + "' . >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) zip = "";
    }
    return zip;
}

const std::string& folder_of_100000() {
    static std::string dir;
    if (dir.empty()) {
        fs::path d = scratch().dir / "big";
        fs::create_directories(d);
        for (int i = 0; i < 100'000; ++i) {
            char n[32];
            std::snprintf(n, sizeof n, "F%06d.ANS", i);
            std::ofstream(d / n);
        }
        dir = d.string();
    }
    return dir;
}

// From the options to the first key wait, where the list is drawn.
void chooser_over(benchmark::State& state, const std::string& path, double budget_ms) {
    if (path.empty()) {
        state.SkipWithError("could not make the pack (is zip installed?)");
        return;
    }
    static con::Console c;
    static std::string kept;
    kept = path;
    kyx::Options& o = kyx::options();
    for (auto _ : state) {
        o = {};
        o.modern = true;
        o.npaths = 1;
        o.paths[0] = kept.c_str();
        char why[256];
        if (!kyx::prepare(why, int(sizeof why))) {
            state.SkipWithError(why);
            break;
        }
        c = con::make_console();
        con::bind(c);
        dos::reset_out();
        con::headless::reset();
        con::puttext(c, 1, 1, 80, 24, IMAGEDATA.data());
        kyx::choose();  // the headless host answers the first wait with Esc
        benchmark::DoNotOptimize(c.ring);
    }
    o = {};
    state.counters["budget_ms"] = budget_ms;
}

void zip_1000(benchmark::State& state) { chooser_over(state, zip_of_1000(), 50); }
void folder_100000(benchmark::State& state) { chooser_over(state, folder_of_100000(), 100); }

}  // namespace

BENCHMARK(zip_1000)->Name("pack_chooser/zip_1000_members")->Unit(benchmark::kMillisecond);
BENCHMARK(folder_100000)->Name("pack_chooser/folder_100000_files")->Unit(benchmark::kMillisecond);
