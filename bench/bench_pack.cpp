// Reading packs: what the chooser needs from a zip of 1,000 members and
// from a folder of 100,000 files (names and kinds), and the 1993 search
// over the same folder. The packs are made once, before any timing, in a
// temporary folder removed at exit. Budgets: 50 ms and 100 ms, the
// fastest run; each benchmark's label says whether it holds.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/packs.h"
#include "dos.h"
#include "pack.h"

namespace fs = std::filesystem;

namespace {

constexpr int zip_members = 1000, folder_files = 100'000;

struct Packs {
    fs::path dir;
    std::string zip, folder;
    Packs() {
        char tmpl[] = "/tmp/kyx-bench-pack-XXXXXX";
        dir = mkdtemp(tmpl);
        zip = (dir / "pack.zip").string();
        std::vector<th::Member> ms;
        std::string art;
        for (int i = 0; i < 40; ++i) art += "\x1b[1;3" + std::to_string(i % 8) + "m\xdb\xdb\xb2\xb1\xb0 art line\r\n";
        ms.push_back({"FILE_ID.DIZ", "a pack\r\n"});
        for (int i = 1; i < zip_members; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "%sGRP-%04d.ANS", i % 10 == 0 ? "extra/" : "", i);
            ms.push_back({name, art});
        }
        th::write_archive(zip, ms);
        folder = (dir / "many").string();
        fs::create_directory(folder);
        for (int i = 0; i < folder_files; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "A%06d.KYX", i);
            ::close(::openat(AT_FDCWD, (folder + "/" + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        }
    }
    ~Packs() { fs::remove_all(dir); }
};

Packs& packs() {
    static Packs p;
    return p;
}

pack::Lister lister;

// Every entry's name and kind, as the chooser takes them; the count.
int list_all(const pack::Place& p) {
    char why[pack::why_max + 1];
    if (!pack::open(lister, p, why)) return -1;
    pack::Entry e;
    int n = 0;
    while (pack::next(lister, e, why) == 1) {
        benchmark::DoNotOptimize(e.name[0]);
        ++n;
    }
    pack::close(lister);
    return n;
}

// Times each run itself for the budget: the fastest one counts.
template <class F>
void timed(benchmark::State& st, double budget_ms, int want, F f) {
    double fastest = 1e9;
    for (auto _ : st) {
        auto t0 = std::chrono::steady_clock::now();
        int n = f();
        fastest = std::min(fastest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        if (n != want) {
            st.SkipWithError(("listed " + std::to_string(n) + ", not " + std::to_string(want)).c_str());
            return;
        }
    }
    st.counters["fastest_ms"] = fastest;
    st.counters["budget_ms"] = budget_ms;
    st.SetItemsProcessed(int64_t(st.iterations()) * want);
    st.SetLabel(fastest <= budget_ms ? "budget ok" : "budget FAIL");
}

void list_zip(benchmark::State& st) {
    pack::Place p;
    std::strcpy(p.disk, packs().zip.c_str());
    p.in_archive = true;
    // FILE_ID.DIZ, 900 members at the top, "extra" once for the other 99.
    timed(st, 50, 902, [&] { return list_all(p); });
}

void list_folder(benchmark::State& st) {
    pack::Place p;
    std::strcpy(p.disk, packs().folder.c_str());
    timed(st, 100, folder_files, [&] { return list_all(p); });
}

// The 1993 chooser's search, the same folder through findfirst/findnext.
void find_folder(benchmark::State& st) {
    std::string pattern = packs().folder + "/*.KYX";
    timed(st, 100, folder_files, [&] {
        static dos::ffblk ff;
        int n = 0;
        for (int r = dos::findfirst(pattern.c_str(), &ff, 0); r == 0; r = dos::findnext(&ff)) ++n;
        return n;
    });
}

double fastest_of(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

BENCHMARK(list_zip)->Name("pack/list_zip_1000")->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest_of);
BENCHMARK(list_folder)->Name("pack/list_folder_100000")->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest_of);
BENCHMARK(find_folder)->Name("dos/findnext_100000")->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest_of);
