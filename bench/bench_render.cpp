// kyx-render as a whole process, side by side with its peers in one run:
// PNGs against ansilove, --png-dir in one job and in eight against a loop
// of ansilove, --cells against a minimal libvterm program in instructions
// (callgrind), and its memory as the input grows. Each benchmark runs once
// (the figures are per file, over the corpus and the art of the packs);
// it stops with an error only when it cannot measure, and labels each
// budget it misses: the table judges every budget from the counters, each
// apart, so that one missed hides none of the others.
#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "entries.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path corpus() {
    if (const char* d = std::getenv("KYX_CORPUS")) return d;
    return fs::path(KYX_SOURCE_DIR) / ".." / "shared" / "corpus";
}

std::vector<fs::path> corpus_files() {
    std::vector<fs::path> v;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(corpus(), ec))
        if (e.is_regular_file()) v.push_back(e.path());
    std::sort(v.begin(), v.end());
    return v;
}

fs::path packs() {
    if (const char* d = std::getenv("KYX_PACKS")) return d;
    return fs::path(KYX_SOURCE_DIR) / ".." / "shared" / "packs";
}

std::vector<fs::path> pack_files() {
    std::vector<fs::path> v;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(packs(), ec))
        if (e.is_regular_file() && e.path().extension() == ".zip") v.push_back(e.path());
    std::sort(v.begin(), v.end());
    return v;
}

// The art files of every pack, as kyx-render picks them, written out under
// dir for the peers that read files only; names made flat and safe.
std::vector<fs::path> extract_art(const fs::path& dir) {
    std::vector<fs::path> out;
    int n = 0;
    for (const auto& pack : pack_files()) {
        archive* a = archive_read_new();
        archive_read_support_format_zip(a);
        if (archive_read_open_filename(a, pack.c_str(), 1 << 16) == ARCHIVE_OK) {
            archive_entry* e;
            while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
                if (archive_entry_filetype(e) != AE_IFREG) continue;
                std::string name = archive_entry_pathname(e);
                name = name.substr(name.rfind('/') + 1);
                if (name.empty() || !kyx::entries::art_name(name.c_str())) continue;
                for (char& c : name)
                    if (c < 0x20 || c == '\\') c = '_';
                const fs::path p = dir / (std::to_string(n++) + "_" + name);
                std::ofstream f(p, std::ios::binary);
                char buf[1 << 16];
                la_ssize_t k;
                while ((k = archive_read_data(a, buf, sizeof buf)) > 0) f.write(buf, k);
                out.push_back(p);
            }
        }
        archive_read_free(a);
    }
    return out;
}

// The corpus and the packs as kyx-render takes them: folders and archives whole.
std::vector<std::string> all_art_args() {
    std::vector<std::string> v = {corpus().string()};
    for (const auto& p : pack_files()) v.push_back(p.string());
    return v;
}

const std::string render = std::string(KYX_BINARY_DIR) + "/kyx-render";
const std::string vterm_cells = std::string(KYX_BINARY_DIR) + "/bench/vterm-cells";
const std::string bare_cells = std::string(KYX_BINARY_DIR) + "/bench/bare-cells";

struct Ran {
    bool ok = false;
    double ms = 0;
    double cpu_s = 0;  // user and system time, the child's and its children's
    long max_rss_kb = 0;
    std::string err;  // standard error, when asked for
};

// Runs argv with standard output to /dev/null (or out), standard error kept.
Ran spawn(const std::vector<std::string>& args, bool keep_err = false, const char* out = "/dev/null") {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    char err_path[] = "/tmp/kyx-bench-err-XXXXXX";
    int err_fd = mkstemp(err_path);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, err_fd, 2);
    Ran r;
    pid_t pid;
    const auto t0 = std::chrono::steady_clock::now();
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        struct rusage ru {};
        wait4(pid, &status, 0, &ru);
        r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        r.cpu_s = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + 1e-6 * double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
        r.max_rss_kb = ru.ru_maxrss;
    }
    posix_spawn_file_actions_destroy(&fa);
    if (keep_err) {
        std::ifstream in(err_path, std::ios::binary);
        r.err.assign(std::istreambuf_iterator<char>(in), {});
    }
    close(err_fd);
    unlink(err_path);
    return r;
}

bool have(const char* tool) {
    return spawn({"sh", "-c", std::string("command -v ") + tool + " >/dev/null"}).ok;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Instructions of a whole process, start-up included.
long long instructions(const std::vector<std::string>& args) {
    std::vector<std::string> a = {"valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"};
    a.insert(a.end(), args.begin(), args.end());
    Ran r = spawn(a, true);
    size_t at = r.err.find("Collected : ");
    return at == std::string::npos ? -1 : std::atoll(r.err.c_str() + at + 12);
}

// A file's bytes as the art display reads them: CR dropped, Ctrl-Z ends it.
std::string text_mode(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), {}), t;
    for (char c : s) {
        if (c == '\x1a') break;
        if (c != '\r') t += c;
    }
    return t;
}

struct Scratch {
    fs::path dir;
    Scratch() {
        char tmpl[] = "/tmp/kyx-bench-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~Scratch() { fs::remove_all(dir); }
};

// A PNG's width and height, from its header; 0 × 0 when it has none.
std::pair<uint32_t, uint32_t> png_size(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    auto be = [&](int at) { return uint32_t(h[at]) << 24 | uint32_t(h[at + 1]) << 16 | uint32_t(h[at + 2]) << 8 | h[at + 3]; };
    return in ? std::pair{be(16), be(20)} : std::pair{0u, 0u};
}

// --png --canvas against ansilove (which draws the whole file too) on every
// file of the corpus and of the packs, the fastest of three runs of each,
// then the medians of the corpus's times. Bytes are compared where the two
// pictures have the same size: ansilove draws some files at another (a
// SAUCE width under 80 columns, 8 pixels where SAUCE asks for 9).
void png_vs_ansilove(benchmark::State& state) {
    const auto files = corpus_files();
    if (files.empty()) return state.SkipWithError("no corpus (../shared/corpus or $KYX_CORPUS)");
    if (!have("ansilove")) return state.SkipWithError("ansilove is not installed (apt-get install ansilove)");
    Scratch s;
    const std::string ours = (s.dir / "k.png").string(), theirs = (s.dir / "a.png").string();
    fs::create_directory(s.dir / "packs");
    const auto pack_art = extract_art(s.dir / "packs");
    std::vector<double> kt, at;
    int larger = 0, failed = 0, other_size = 0, compared = 0;
    double worst = 0;
    std::string worst_name;
    uintmax_t our_bytes = 0, their_bytes = 0;
    for (auto _ : state) {
        auto each = [&](const fs::path& f, bool timed) {
            double k = 1e18, a = 1e18;
            bool ok = true;
            for (int rep = 0; rep < (timed ? 3 : 1); ++rep) {
                Ran rk = spawn({render, "--canvas", "--png", ours, f.string()});
                Ran ra = spawn({"ansilove", "-q", "-o", theirs, f.string()});
                ok = ok && rk.ok && ra.ok;
                k = std::min(k, rk.ms);
                a = std::min(a, ra.ms);
            }
            if (!ok) return void(++failed);
            if (timed) kt.push_back(k), at.push_back(a);
            const auto ks = fs::file_size(ours), as = fs::file_size(theirs);
            if (png_size(ours) != png_size(theirs)) return void(++other_size);
            ++compared;
            our_bytes += ks;
            their_bytes += as;
            larger += ks > as;
            if (double(ks) / double(as) > worst) worst = double(ks) / double(as), worst_name = f.filename().string();
        };
        for (const auto& f : files) each(f, true);
        for (const auto& f : pack_art) each(f, false);
    }
    const double mk = median(kt), ma = median(at);
    state.counters["kyx_ms"] = mk;
    state.counters["ansilove_ms"] = ma;
    state.counters["ratio"] = mk > 0 ? ma / mk : 0;
    state.counters["files"] = compared;
    state.counters["failed"] = failed;
    state.counters["png_bytes_vs_ansilove"] = their_bytes ? double(our_bytes) / double(their_bytes) : 0;
    state.counters["larger_files"] = larger;
    state.counters["other_size_files"] = other_size;
    state.counters["worst_vs_ansilove"] = worst;
    std::printf("render/png: median %.2f ms a corpus file, ansilove %.2f ms: %.1fx (budget 5x); of %d files of the "
                "corpus and the packs drawn at the same size %d larger, %.1f%% of ansilove's bytes in all, the "
                "closest %s at %.1f%%; %d drawn by ansilove at another size, %d failed\n",
                mk, ma, mk > 0 ? ma / mk : 0, compared, larger, 100.0 * double(our_bytes) / double(their_bytes ? their_bytes : 1),
                worst_name.c_str(), 100 * worst, other_size, failed);
    if (mk <= 0) return state.SkipWithError("kyx-render --png failed on every file");
    if (ma / mk < 5) state.SetLabel("budget FAILS: --png not 5x faster than ansilove");
    else if (larger) state.SetLabel("budget FAILS: a PNG larger than ansilove's");
}

// The packs' XBin and BinaryText files, each unzipped into dir.
std::vector<fs::path> pack_pictures(const fs::path& dir) {
    std::vector<fs::path> v;
    std::error_code ec;
    int k = 0;
    for (const auto& z : fs::directory_iterator(packs(), ec)) {
        if (z.path().extension() != ".zip") continue;
        const fs::path list = dir / "names";
        spawn({"unzip", "-Z1", z.path().string()}, false, list.c_str());
        std::ifstream in(list);
        for (std::string name; std::getline(in, name);) {
            std::string ext = fs::path(name).extension().string();
            for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
            if (ext != ".xb" && ext != ".bin") continue;
            const fs::path out = dir / (std::to_string(k++) + ext);
            spawn({"unzip", "-p", z.path().string(), name}, false, out.c_str());
            v.push_back(out);
        }
    }
    std::sort(v.begin(), v.end());
    return v;
}

// --png of the packs' XBin and BinaryText files against ansilove, the
// fastest of three runs of each, then the medians.
void formats_vs_ansilove(benchmark::State& state) {
    if (!have("ansilove")) return state.SkipWithError("ansilove is not installed (apt-get install ansilove)");
    Scratch s;
    const auto files = pack_pictures(s.dir);
    if (files.empty()) return state.SkipWithError("no packs (../shared/packs or $KYX_PACKS)");
    const std::string ours = (s.dir / "k.png").string(), theirs = (s.dir / "a.png").string();
    std::vector<double> kt, at;
    int failed = 0, other_size = 0;
    for (auto _ : state) {
        for (const auto& f : files) {
            double k = 1e18, a = 1e18;
            bool ok = true;
            for (int rep = 0; rep < 3; ++rep) {
                Ran rk = spawn({render, "--png", ours, f.string()});
                Ran ra = spawn({"ansilove", "-q", "-o", theirs, f.string()});
                ok = ok && rk.ok && ra.ok;
                k = std::min(k, rk.ms);
                a = std::min(a, ra.ms);
            }
            if (!ok) {
                ++failed;
                continue;
            }
            kt.push_back(k);
            at.push_back(a);
            other_size += png_size(ours) != png_size(theirs);
        }
    }
    const double mk = median(kt), ma = median(at);
    state.counters["kyx_ms"] = mk;
    state.counters["ansilove_ms"] = ma;
    state.counters["ratio"] = mk > 0 ? ma / mk : 0;
    state.counters["files"] = double(kt.size());
    state.counters["failed"] = failed;
    state.counters["other_size_files"] = other_size;
    std::printf("render/formats: XBin and BinaryText, median %.2f ms a file, ansilove %.2f ms: %.1fx (budget 5x) over "
                "%zu files, %d failed, %d drawn at another size\n",
                mk, ma, mk > 0 ? ma / mk : 0, kt.size(), failed, other_size);
    if (failed) state.SkipWithError("budget FAILS: kyx-render failed on a file");
    else if (mk <= 0 || ma / mk < 5) state.SetLabel("budget FAILS: --png of XBin and BinaryText not 5x faster than ansilove");
}

// The machine's busy time so far, in seconds of one core, from /proc/stat.
double busy_s() {
    std::ifstream in("/proc/stat");
    std::string cpu;
    double user = 0, nice = 0, sys = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    in >> cpu >> user >> nice >> sys >> idle >> iowait >> irq >> softirq >> steal;
    return (user + nice + sys + irq + softirq + steal) / double(sysconf(_SC_CLK_TCK));
}

// --png-dir of the corpus and the four packs in one job and in eight, the
// fastest of three runs of each, and ansilove over the same art files one
// after another (one core), in one run side by side. Eight jobs are held to
// eight cores: the cores that other work left free during the fastest run
// are counted (the machine's busy time less kyx-render's own), and the
// table does not judge a run that had fewer than eight.
void png_dir_jobs(benchmark::State& state) {
    if (corpus_files().empty()) return state.SkipWithError("no corpus (../shared/corpus or $KYX_CORPUS)");
    if (pack_files().empty()) return state.SkipWithError("no corpus: no packs (../shared/packs or $KYX_PACKS)");
    if (!have("ansilove")) return state.SkipWithError("ansilove is not installed (apt-get install ansilove)");
    Scratch s;
    fs::create_directory(s.dir / "packs");
    auto art = extract_art(s.dir / "packs");
    for (const auto& f : corpus_files()) art.push_back(f);
    const std::string theirs = (s.dir / "a.png").string();
    double one = 1e18, eight = 1e18, loop = 0, free_cores = 0;
    const double cores = double(sysconf(_SC_NPROCESSORS_ONLN));
    size_t made = 0;
    bool ok = true;
    for (auto _ : state) {
        for (const auto& f : art) loop += spawn({"ansilove", "-q", "-o", theirs, f.string()}).ms;
        for (int rep = 0; rep < 3; ++rep)
            for (int jobs : {1, 8}) {
                const fs::path out = s.dir / ("out" + std::to_string(jobs));
                fs::remove_all(out);
                fs::create_directory(out);
                std::vector<std::string> args = {render, "-j", std::to_string(jobs), "--png-dir", out.string()};
                for (const auto& a : all_art_args()) args.push_back(a);
                const double busy0 = busy_s();
                Ran r = spawn(args);
                const double others = std::max(0.0, busy_s() - busy0 - r.cpu_s);
                ok = ok && r.ok;
                if (jobs == 8 && r.ms < eight) free_cores = cores - others / (r.ms / 1e3);
                (jobs == 1 ? one : eight) = std::min(jobs == 1 ? one : eight, r.ms);
                made = size_t(std::distance(fs::directory_iterator(out), fs::directory_iterator()));
            }
    }
    if (!ok) return state.SkipWithError("kyx-render --png-dir failed");
    state.counters["one_job_ms"] = one;
    state.counters["eight_jobs_ms"] = eight;
    state.counters["ansilove_loop_ms"] = loop;
    state.counters["pngs"] = double(made);
    state.counters["ansilove_files"] = double(art.size());
    state.counters["speedup"] = one / eight;
    state.counters["vs_ansilove"] = loop / eight;
    state.counters["free_cores"] = free_cores;
    std::printf("render/png-dir: %zu PNGs of the corpus and the packs in %.0f ms with -j 1, %.0f ms with -j 8 "
                "(%.1fx, budget 6x; %.1f of %.0f cores free of other work meanwhile); ansilove one file after another "
                "%.0f ms for %zu files: %.1fx (budget 30x)\n",
                made, one, eight, one / eight, free_cores, cores, loop, art.size(), loop / eight);
    if (one / eight < 6)
        state.SetLabel(free_cores < 8 ? "not judged: fewer than 8 cores free" : "budget FAILS: -j 8 not 6x faster than -j 1");
    else if (loop / eight < 30) state.SetLabel("budget FAILS: -j 8 not 30x faster than ansilove");
}

// --cells in instructions over the whole process: a byte of a concatenation
// of the corpus, and each file alone against the libvterm program; and all
// of it against the lower-bound loop (bare_cells.cc), over the corpus and
// file by file, start-up included on both sides.
void cells_instructions(benchmark::State& state) {
    const auto files = corpus_files();
    if (files.empty()) return state.SkipWithError("no corpus (../shared/corpus or $KYX_CORPUS)");
    if (!have("valgrind")) return state.SkipWithError("valgrind is not installed (apt-get install valgrind)");
    Scratch s;
    const fs::path all = s.dir / "ALL.ANS", empty = s.dir / "EMPTY.ANS";
    {
        std::ofstream out(all, std::ios::binary);
        for (const auto& f : files) out << text_mode(f);
        std::ofstream{empty};
    }
    const double bytes = double(fs::file_size(all));
    long long whole = 0, vwhole = 0, bwhole = 0, start = 0, vstart = 0, bstart = 0;
    int fewer = 0, n = 0;
    std::string worse, worst_file;
    double worst = 0;
    for (auto _ : state) {
        whole = instructions({render, "--cells", all.string()});
        vwhole = instructions({vterm_cells, all.string()});
        bwhole = instructions({bare_cells, all.string()});
        start = instructions({render, "--cells", empty.string()});
        vstart = instructions({vterm_cells, empty.string()});
        bstart = instructions({bare_cells, empty.string()});
        for (const auto& f : files) {
            const long long ours = instructions({render, "--cells", f.string()});
            const long long theirs = instructions({vterm_cells, f.string()});
            const long long bound = instructions({bare_cells, f.string()});
            ++n;
            if (ours > 0 && theirs > 0 && ours < theirs) ++fewer;
            else worse += " " + f.filename().string();
            const double x = bound > 0 && ours > 0 ? double(ours) / double(bound) : 1e9;
            if (x > worst) worst = x, worst_file = f.filename().string();
        }
    }
    state.counters["per_byte"] = double(whole) / bytes;
    state.counters["libvterm_per_byte"] = double(vwhole) / bytes;
    state.counters["startup"] = double(start);
    state.counters["libvterm_startup"] = double(vstart);
    state.counters["files_fewer"] = fewer;
    state.counters["files"] = n;
    const double over_bound = bwhole > 0 && whole > 0 ? double(whole) / double(bwhole) : 1e9;
    state.counters["bound_ratio"] = over_bound;
    state.counters["bound_worst_ratio"] = worst;
    state.counters["bound_per_byte"] = double(bwhole) / bytes;
    std::printf("render/cells: %.1f instructions a byte over %.0f bytes, libvterm %.1f (%.1fx); start-up %lld, "
                "libvterm %lld; fewer than libvterm on %d of %d files%s%s\n",
                double(whole) / bytes, bytes, double(vwhole) / bytes, double(vwhole) / double(whole), start, vstart,
                fewer, n, worse.empty() ? "" : ", not on:", worse.c_str());
    std::printf("render/cells: %.2fx the lower-bound loop over the corpus (%.1f a byte, start-up %lld); "
                "at most %.2fx on a file (%s)\n",
                over_bound, double(bwhole) / bytes, bstart, worst, worst_file.c_str());
    if (whole <= 0 || bwhole <= 0) return state.SkipWithError("callgrind counted no instructions");
    if (double(whole) / bytes > 40) state.SetLabel("budget FAILS: more than 40 instructions a byte");
    else if (fewer < n) state.SetLabel("budget FAILS: more instructions than libvterm on some file");
    else if (over_bound > 1.5) state.SetLabel("budget FAILS: over 1.5x the lower-bound loop over the corpus");
    else if (worst > 2.5) state.SetLabel("budget FAILS: over 2.5x the lower-bound loop on a file");
}

// Peak memory of a process, from GNU time: a child's own figure would
// count the benchmark's pages it was forked with.
long peak_kb(const std::vector<std::string>& args) {
    std::vector<std::string> a = {"/usr/bin/time", "-f", "peak %M"};
    a.insert(a.end(), args.begin(), args.end());
    Ran r = spawn(a, true);
    size_t at = r.err.rfind("peak ");
    return r.ok && at != std::string::npos ? std::atol(r.err.c_str() + at + 5) : -1;
}

// Peak memory for 10 MB and 100 MB of art (both fill the scrolled-off rows
// kept for --canvas): it must not grow with the input. Held so that it
// holds on a fresh machine too: the kernel maps a program's code and data
// 16 pages at a time, and only those pages already in the page cache, so
// a run from a cold cache counts fewer pages than the runs after it. One
// run of each first (cache warm), then five of each taken in turn, and the
// peak of each size over them compared, within a bound in pages for the
// code the larger file alone runs ("shown up to its first 64 MiB").
constexpr long page_kb = 4;
constexpr long memory_slack_pages = 64;

void memory(benchmark::State& state) {
    const auto files = corpus_files();
    if (files.empty()) return state.SkipWithError("no corpus (../shared/corpus or $KYX_CORPUS)");
    if (access("/usr/bin/time", X_OK) != 0) return state.SkipWithError("GNU time is not installed (apt-get install time)");
    Scratch s;
    std::string art;
    for (const auto& f : files) art += text_mode(f);
    const size_t sizes[2] = {10u << 20, 100u << 20};
    fs::path big[2];
    for (int i = 0; i < 2; ++i) {
        big[i] = s.dir / (std::to_string(sizes[i] >> 20) + "MB.ANS");
        std::ofstream out(big[i], std::ios::binary);
        for (size_t w = 0; w < sizes[i]; w += art.size()) out.write(art.data(), std::streamsize(art.size()));
    }
    auto peak = [&](int i) {
        return std::max(peak_kb({render, "--cells", big[i].string()}),
                        peak_kb({render, "--cells", "--canvas", big[i].string()}));
    };
    long most[2] = {-1, -1}, least[2] = {-1, -1};
    bool ok = true;
    for (auto _ : state) {
        peak(0), peak(1);
        for (int run = 0; run < 5; ++run)
            for (int i = 0; i < 2; ++i) {
                const long kb = peak(i);
                ok = ok && kb > 0;
                most[i] = std::max(most[i], kb);
                least[i] = least[i] < 0 ? kb : std::min(least[i], kb);
            }
    }
    if (!ok) return state.SkipWithError("kyx-render --cells failed on the large art");
    state.counters["rss_10MB_kB"] = double(most[0]);
    state.counters["rss_100MB_kB"] = double(most[1]);
    state.counters["rss_least_kB"] = double(std::min(least[0], least[1]));
    state.counters["slack_kB"] = double(memory_slack_pages * page_kb);
    std::printf("render/memory: peak %ld kB for 10 MB of art, %ld kB for 100 MB (the most of five runs each after "
                "one to warm the cache; the least %ld and %ld kB)\n",
                most[0], most[1], least[0], least[1]);
    // The same for ANSI 1,024 columns wide (its SAUCE says so): the
    // console's rows are wider, the rows kept fewer, the memory the same.
    std::string wide;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 1024; x += 8)
            wide += "\x1b[" + std::to_string((x / 8 + y) % 2) + ";3" + std::to_string((x / 8 + y) % 8) + ";4" +
                    std::to_string((y + x / 64) % 8) + "m" + std::string(8, char(0xB0 + (x / 8 + y) % 4));
    }
    const std::string record = "\x1aSAUCE00" + std::string(83, ' ') + std::string(4, '\0') + "\x01\x01" +
                               std::string("\x00\x04\x19\x00", 4) + std::string(6, '\0') + std::string(22, '\0');
    long wide_most[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        const fs::path p = s.dir / ("WIDE" + std::to_string(sizes[i] >> 20) + "MB.ANS");
        {
            std::ofstream out(p, std::ios::binary);
            for (size_t w = 0; w < sizes[i]; w += wide.size()) out.write(wide.data(), std::streamsize(wide.size()));
            out.write(record.data(), std::streamsize(record.size()));
        }
        peak_kb({render, "--cells", p.string()});  // the cache warm
        for (int run = 0; run < 5; ++run)
            wide_most[i] = std::max(wide_most[i], std::max(peak_kb({render, "--cells", p.string()}),
                                                           peak_kb({render, "--cells", "--canvas", p.string()})));
    }
    state.counters["rss_wide_10MB_kB"] = double(wide_most[0]);
    state.counters["rss_wide_100MB_kB"] = double(wide_most[1]);
    std::printf("render/memory: ANSI 1,024 columns: peak %ld kB for 10 MB, %ld kB for 100 MB\n", wide_most[0], wide_most[1]);
    if (most[1] > most[0] + memory_slack_pages * page_kb) state.SetLabel("budget FAILS: memory grows with the input");
    else if (wide_most[1] > wide_most[0] + memory_slack_pages * page_kb ||
             wide_most[1] > most[1] + memory_slack_pages * page_kb)
        state.SetLabel("budget FAILS: a 1,024-column picture takes more memory");
}

// An XBin of the widest picture held, 1,024 columns, of rows of coloured
// blocks, with no palette or font of its own.
void write_wide_xbin(const fs::path& p, int rows) {
    std::string x = "XBIN\x1a";
    const int w = 1024;
    x += char(w & 0xFF), x += char(w >> 8), x += char(rows & 0xFF), x += char(rows >> 8);
    x += char(16), x += char(0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < w; ++c) {
            x += "\xdb\xb2\xb1\xb0 #"[(r * 7 + c) % 6];
            x += char((r + c / 3) & 0x7F);
        }
    std::ofstream(p, std::ios::binary) << x;
}

// The widest picture held (1,024 columns), 16,384 rows and then 65,535 (an
// XBin's most): both past every bound (4,096 rows of that width held, 16 MiB
// of a file read), so a memory that is fixed stays where it is however
// large the file. --canvas --cells and --png, measured as the memory budget
// is: the peak of three runs each after one to warm the cache.
void wide_memory(benchmark::State& state) {
    if (access("/usr/bin/time", X_OK) != 0) return state.SkipWithError("GNU time is not installed (apt-get install time)");
    Scratch s;
    const int heights[2] = {16384, 65535};
    fs::path in[2];
    for (int i = 0; i < 2; ++i) {
        in[i] = s.dir / ("WIDE" + std::to_string(heights[i]) + ".XB");
        write_wide_xbin(in[i], heights[i]);
    }
    const std::string out = (s.dir / "w.png").string();
    auto peak = [&](int i) {
        return std::max(peak_kb({render, "--canvas", "--cells", in[i].string()}),
                        peak_kb({render, "--png", out, in[i].string()}));
    };
    long most[2] = {-1, -1};
    bool ok = true;
    for (auto _ : state) {
        peak_kb({render, "--canvas", "--cells", in[0].string()}), peak_kb({render, "--canvas", "--cells", in[1].string()});
        for (int run = 0; run < 3; ++run)
            for (int i = 0; i < 2; ++i) {
                const long kb = peak(i);
                ok = ok && kb > 0;
                most[i] = std::max(most[i], kb);
            }
    }
    if (!ok) return state.SkipWithError("kyx-render failed on the 1,024-column picture");
    const auto [w, h] = png_size(out);
    state.counters["rss_16384_rows_kB"] = double(most[0]);
    state.counters["rss_65535_rows_kB"] = double(most[1]);
    state.counters["slack_kB"] = double(memory_slack_pages * page_kb);
    state.counters["png_width"] = double(w);
    std::printf("render/wide: 1,024 columns (a PNG of %u x %u pixels): peak %ld kB for 16,384 rows, %ld kB for "
                "65,535\n",
                w, h, most[0], most[1]);
    if (most[1] > most[0] + memory_slack_pages * page_kb) state.SetLabel("budget FAILS: memory grows with the picture");
}

BENCHMARK(png_vs_ansilove)->Name("render/png_vs_ansilove")->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);
BENCHMARK(formats_vs_ansilove)->Name("render/formats_vs_ansilove")->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);
BENCHMARK(png_dir_jobs)->Name("render/png_dir_jobs")->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);
BENCHMARK(cells_instructions)->Name("render/cells_instructions")->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);
BENCHMARK(memory)->Name("render/memory")->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);
BENCHMARK(wide_memory)->Name("render/wide_memory")->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

}  // namespace
