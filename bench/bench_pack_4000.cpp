// A zip of 4,000 members against the same files in a folder, side by side
// in one run: listed, to the chooser's drawn list, and through
// kyx-render --png-dir. Each run times the folder and then the zip; the
// fastest of each counts. Budget: the zip at most 1.5x the folder, each.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/packs.h"
#include "chooser.h"
#include "console.h"
#include "dos.h"
#include "headless.h"
#include "options.h"
#include "pack.h"
#include "screens.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int members = 4000;

// The pack made once: 4,000 pieces of art of a few kilobytes, as a zip
// and as a folder.
struct Pack4000 {
    fs::path dir;
    std::string zip, folder;
    Pack4000() {
        char tmpl[] = "/tmp/kyx-bench-4000-XXXXXX";
        dir = mkdtemp(tmpl);
        zip = (dir / "pack.zip").string();
        folder = (dir / "pack").string();
        fs::create_directory(folder);
        std::vector<th::Member> ms;
        for (int i = 0; i < members; ++i) {
            std::string art;
            for (int row = 0; row < 30; ++row) {
                art += "\x1b[" + std::to_string(30 + (i + row) % 8) + ";4" + std::to_string(row % 8) + "m";
                for (int col = 0; col < 60; ++col) art += "\xdb\xb2\xb1\xb0 "[(i * 7 + row * 3 + col) % 5];
                art += "\x1b[0m\r\n";
            }
            char name[32];
            std::snprintf(name, sizeof name, "ART%04d.ANS", i);
            ms.push_back({name, art});
            std::ofstream(folder + "/" + name, std::ios::binary) << art;
        }
        th::write_archive(zip, ms);
    }
    ~Pack4000() { fs::remove_all(dir); }
};

Pack4000& pack4000() {
    static Pack4000 p;
    return p;
}

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Times f for the folder and then the zip, each run; the fastest of each.
template <class F>
void side_by_side(benchmark::State& st, F f) {
    double folder = 1e12, zip = 1e12;
    for (auto _ : st) {
        auto t0 = std::chrono::steady_clock::now();
        if (!f(pack4000().folder, false)) return st.SkipWithError("the folder could not be read");
        folder = std::min(folder, ms_since(t0));
        t0 = std::chrono::steady_clock::now();
        if (!f(pack4000().zip, true)) return st.SkipWithError("the zip could not be read");
        zip = std::min(zip, ms_since(t0));
    }
    st.counters["folder_ms"] = folder;
    st.counters["zip_ms"] = zip;
    st.counters["zip_vs_folder"] = zip / folder;
    st.SetLabel(zip <= 1.5 * folder ? "budget ok" : "budget FAIL");
}

pack::Lister lister;

void listed(benchmark::State& st) {
    side_by_side(st, [](const std::string& path, bool in_archive) {
        pack::Place p;
        std::strcpy(p.disk, path.c_str());
        p.in_archive = in_archive;
        char why[pack::why_max + 1];
        if (!pack::open(lister, p, why)) return false;
        pack::Entry e;
        int n = 0;
        while (pack::next(lister, e, why) == 1) {
            benchmark::DoNotOptimize(e.name[0]);
            ++n;
        }
        pack::close(lister);
        return n == members;
    });
}

void to_chooser(benchmark::State& st) {
    static con::Console c;
    side_by_side(st, [](const std::string& path, bool) {
        kyx::Options& o = kyx::options();
        o = {};
        o.modern = true;
        o.npaths = 1;
        o.paths[0] = path.c_str();
        char why[256];
        if (!kyx::prepare(why, int(sizeof why))) return false;
        c = con::make_console();
        con::bind(c);
        dos::reset_out();
        con::headless::reset();
        con::puttext(c, 1, 1, 80, 24, IMAGEDATA.data());
        kyx::choose();  // the headless host answers the first wait with Esc
        benchmark::DoNotOptimize(c.ring);
        o = {};
        return true;
    });
}

// kyx-render --png-dir over the pack, into a fresh folder each time.
void png_dir(benchmark::State& st) {
    const std::string render = std::string(KYX_BINARY_DIR) + "/kyx-render";
    side_by_side(st, [&](const std::string& path, bool) {
        const fs::path out = pack4000().dir / "png";
        fs::remove_all(out);
        fs::create_directory(out);
        std::vector<std::string> args = {render, "--png-dir", out.string(), path};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid;
        int status = -1;
        if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
        posix_spawn_file_actions_destroy(&fa);
        const auto made = std::distance(fs::directory_iterator(out), {});
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 && made == members;
    });
}

}  // namespace

BENCHMARK(listed)->Name("pack_4000/listed")->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(to_chooser)->Name("pack_4000/to_the_chooser")->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(png_dir)->Name("pack_4000/png_dir")->Unit(benchmark::kMillisecond)->Iterations(2);
