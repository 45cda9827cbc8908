// Reading packs: what the chooser needs from a zip of 1,000 members and
// from a folder of 100,000 files (names and kinds), and the 1993 search
// over the same folder; and the SAUCE tail of a member of a zip inside a
// solid 7z, which after the first reads the inner zip from memory. The
// packs are made once, before any timing, in a temporary folder removed at
// exit. Budgets: 50 ms and 100 ms, the fastest run; each benchmark's label
// says whether it holds.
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

constexpr int zip_members = 1000, folder_files = 100'000, inner_members = 100;

struct Packs {
    fs::path dir;
    std::string zip, folder, solid;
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
        // 16 MB before the inner zip in one solid block: every read of it
        // from the 7z would decompress them first.
        std::string filler;
        for (uint32_t x = 1; filler.size() < (16u << 20); x = x * 1103515245u + 12345u)
            filler += char('A' + (x >> 24) % 26);
        std::vector<th::Member> inner(ms.begin(), ms.begin() + inner_members);
        solid = (dir / "solid.7z").string();
        th::write_archive(solid, {{"A-FILLER.BIN", filler}, {"PACK.ZIP", th::archive_bytes(inner)}}, "7zip",
                          "7zip:compression-level=1");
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

// A bar move in a zip inside a solid 7z: one member's SAUCE tail, the
// next member each time.
void inner_tail(benchmark::State& st) {
    pack::Place p;
    std::strcpy(p.disk, packs().solid.c_str());
    p.in_archive = true;
    pack::Entry e{};
    std::strcpy(e.name, "PACK.ZIP");
    e.kind = pack::Kind::archive;
    char why[pack::why_max + 1];
    if (!pack::enter(p, e, why)) {
        st.SkipWithError(why);
        return;
    }
    static uint8_t tail[8192];
    int i = 0;
    timed(st, 50, 1, [&] {
        char name[32];
        do ++i;
        while (i % 10 == 0 || i >= inner_members);  // those are in extra/
        std::snprintf(name, sizeof name, "GRP-%04d.ANS", i);
        i %= inner_members - 1;
        size_t n;
        uint64_t size;
        if (!pack::tail(p, name, tail, sizeof tail, n, size, why)) std::fprintf(stderr, "%s: %s\n", name, why);
        return n > 0 ? 1 : 0;
    });
}

double fastest_of(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

BENCHMARK(list_zip)->Name("pack/list_zip_1000")->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest_of);
BENCHMARK(list_folder)->Name("pack/list_folder_100000")->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest_of);
BENCHMARK(inner_tail)->Name("pack/zip_in_solid_7z_bar_move")->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest_of);
BENCHMARK(find_folder)->Name("dos/findnext_100000")->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest_of);
