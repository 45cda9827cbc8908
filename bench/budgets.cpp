/*
 * Turns stored benchmark records into a table of budgets, each judged as held, missed or not
 * measured, and prints it. Records go in through keep, under the benchmark's name; from_counters
 * then looks up each benchmark it knows, picks figures from its good runs and adds rows; print
 * writes the rows and returns how many were missed. All of it works on the same file-level maps
 * and table, with no lock, so the calls belong in that order on one thread. Reset empties
 * everything for a fresh round.
 */
#include "budgets.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace budgets {

// Changes only the wording of a row whose benchmark left no record; that row is unmeasured either
// way.
bool filtered = false;

namespace {

// The repetitions, and the "min" aggregates for when only those are shown
// (--benchmark_display_aggregates_only): a rate's min is the slowest run's.
std::map<std::string, std::vector<Record>> kept, kept_min;

// Rows stay in the order they were added, which is also the order print shows them in.
std::vector<Row> table;

}  // namespace

// Stores one run under its benchmark's name after working out ns_unit, the time for one unit of
// work. A rate is turned round: 2e9 bytes a second gives 1e9 / 2e9 = 0.5 ns a byte. Bytes are
// preferred to items when a run has both.
void keep(const std::string& name, bool min_aggregate, Record k) {
    // The fallback when no usable rate is found: the unit is then a whole iteration. A rate of
    // zero also ends here, which keeps the divisions below from dividing by zero.
    k.ns_unit = k.ns_iter;
    auto b = k.counters.find("bytes_per_second");
    auto it = k.counters.find("items_per_second");
    // A paint counts the bytes it sends, not the ones it is given.
    if (b != k.counters.end() && b->second > 0 && name.find("paint") == std::string::npos)
        k.ns_unit = 1e9 / b->second;
    else if (it != k.counters.end() && it->second > 0)
        k.ns_unit = 1e9 / it->second;
    (min_aggregate ? kept_min : kept)[name].push_back(std::move(k));
}

// Hands out the table itself, not a copy: rows added later show through it, and reset empties it.
const std::vector<Row>& rows() { return table; }

// Clears the filter flag along with the data, so a caller that wants it set must set it after this
// call.
void reset() {
    kept.clear();
    kept_min.clear();
    table.clear();
    filtered = false;
}

// Repetitions win over aggregates and the two are never mixed: kept_min is consulted only when
// kept has nothing under the name. Null means no record at all. The pointer leads into the map, so
// reset ends its life, and a later keep under the same name may move the records it holds.
const std::vector<Record>* runs(const std::string& name) {
    auto it = kept.find(name);
    if (it != kept.end()) return &it->second;
    it = kept_min.find(name);
    return it == kept_min.end() ? nullptr : &it->second;
}

// Compares ns_unit, not the time of an iteration, and passes over failed runs. The result is -1
// when no usable run is found, so callers must test for a negative value before using it.
double fastest(const std::string& name) {
    double best = -1;
    if (const auto* v = runs(name))
        for (const Record& r : *v)
            if (!r.error && r.ns_unit > 0 && (best < 0 || r.ns_unit < best)) best = r.ns_unit;
    return best;
}

// Takes the figure in printf style and adds one finished row. A figure longer than 255 characters
// is cut, not overrun.
void row(const char* name, const char* held_to, Result r, const char* fmt, ...) {
    char figure[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(figure, sizeof figure, fmt, ap);
    va_end(ap);
    table.push_back({name, figure, held_to, r});
}

// The reason goes in as an argument and not as the format, so a percent sign in a benchmark's
// message is printed as it stands.
void unmeasured(const char* name, const char* held_to, const std::string& why) {
    row(name, held_to, Result::unmeasured, "not measured: %s", why.c_str());
}

namespace {

// An error that says the figure cannot be taken on this machine (no
// corpus, a peer not installed), not that it came out wrong.
bool absent(const std::string& msg) {
    // This matches on the wording of the benchmarks' messages. An error reworded so that none of
    // these phrases occurs in it would turn from "not measured" into a missed budget for rows that
    // claim any error.
    for (const char* w : {"no corpus", "no packs", "not installed", "is zip installed"})
        if (msg.find(w) != std::string::npos) return true;
    return false;
}

// The good runs of a benchmark; none, and the row is written already.
// An error counts as this row's budget missed when it names it (names is
// a word of the message; null: any error is this budget's).
std::vector<const Record*> good_runs(const char* bench, const char* name, const char* held_to,
                                     const char* names = nullptr) {
    // The pointers lead into the stored records, so they hold only until the next keep or reset.
    // An empty list tells the caller to stop: a second row for the same budget would otherwise
    // follow.
    std::vector<const Record*> good;
    const auto* v = runs(bench);
    if (!v) {
        unmeasured(name, held_to, filtered ? "not run (filtered out)" : std::string("not run (") + bench + ")");
        return good;
    }
    // When every run failed, the message of the last one stands for all of them.
    std::string msg;
    for (const Record& r : *v) {
        if (!r.error) good.push_back(&r);
        else msg = r.message;
    }
    // One good run is enough: errors in the other repetitions are then dropped without a word in
    // the table.
    if (!good.empty()) return good;
    // Absence is tested first, so a missing corpus never counts as a miss, even when names is
    // null. After that the word decides: with names "a byte", an error that contains it is a miss,
    // and one about something else leaves the row unmeasured.
    if (absent(msg)) unmeasured(name, held_to, msg);
    else if (!names || msg.find(names) != std::string::npos) row(name, held_to, Result::missed, "%s", msg.c_str());
    else unmeasured(name, held_to, "the benchmark ended with \"" + msg + "\"");
    return good;
}

// A counter over the good runs: the least, or the most; -1 when unset.
double least(const std::vector<const Record*>& rs, const char* key) {
    // -1 doubles as "nothing seen yet", which works because the counters read here are sizes,
    // times, counts and ratios, none of them below zero. Runs without the counter are skipped.
    double v = -1;
    for (const Record* r : rs) {
        auto it = r->counters.find(key);
        if (it != r->counters.end() && (v < 0 || it->second < v)) v = it->second;
    }
    return v;
}
double most(const std::vector<const Record*>& rs, const char* key) {
    double v = -1;
    for (const Record* r : rs) {
        auto it = r->counters.find(key);
        if (it != r->counters.end()) v = std::max(v, it->second);
    }
    return v;
}

// A pack listed by bench_pack.cpp: the fastest of its timed runs.
void listing(const char* bench, const char* name, double budget_ms, const char* held_to) {
    // Judges the benchmark's own fastest_ms counter and not its time per iteration. With
    // repetitions at 48, 51 and 55 ms the figure is 48 ms, which holds a budget of 50.
    auto rs = good_runs(bench, name, held_to);
    if (rs.empty()) return;
    double ms = least(rs, "fastest_ms");
    if (ms < 0) return unmeasured(name, held_to, "no fastest_ms counter");
    row(name, held_to, held(ms <= budget_ms), "%.1f ms", ms);
}

// bench_pack_chooser.cpp times an iteration from PATH to the drawn list.
void to_chooser(const char* bench, const char* name, double budget_ms, const char* held_to) {
    auto rs = good_runs(bench, name, held_to);
    if (rs.empty()) return;
    double ns = -1;
    for (const Record* r : rs)
        if (r->ns_iter > 0 && (ns < 0 || r->ns_iter < ns)) ns = r->ns_iter;
    row(name, held_to, held(ns / 1e6 <= budget_ms), "%.1f ms", ns / 1e6);
}

// bench_pack_4000.cpp: a zip of 4,000 members against the same files in a folder.
void zip_vs_folder(const char* bench, const char* name) {
    const char* held_to = "zip <= 1.5x the folder";
    auto rs = good_runs(bench, name, held_to);
    if (rs.empty()) return;
    // The two minima are taken separately and may come from different repetitions. A zip at 30 ms
    // against a folder at 25 ms gives 1.20x, which holds.
    const double zip = least(rs, "zip_ms"), folder = least(rs, "folder_ms");
    if (zip < 0 || folder <= 0) return unmeasured(name, held_to, "no zip_ms and folder_ms counters");
    row(name, held_to, held(zip <= 1.5 * folder), "%.1f ms, the folder %.1f ms: %.2fx", zip, folder, zip / folder);
}

void look_back() {
    const char *name = "look back, a page of 1,000 rows", *held_to = "<= a full paint";
    auto rs = good_runs("look_back/pages_of_1000_rows", name, held_to);
    if (rs.empty()) return;
    // The strictest pairing: the largest page of any run is held against the smallest full paint
    // of any run.
    double worst = most(rs, "worst_page_B"), full = least(rs, "full_paint_B");
    if (worst < 0 || full < 0) return unmeasured(name, held_to, "no byte counters");
    row(name, held_to, held(worst <= full), "%.0f B at most, a full paint %.0f B (rgb)", worst, full);
}

// bench_sweep.cpp: a key waits at most a piece of the sweep and a frame.
void solid_bar_move() {
    const char *name = "bar move, a 40 MB solid 7z", *held_to = "<= 50 ms";
    auto rs = good_runs("pack_sweep/solid_7z_40MB", name, held_to);
    if (rs.empty()) return;
    // The longest step of all runs decides. The time for reading the entry alone is only shown for
    // comparison.
    const double step = most(rs, "worst_step_ms"), alone = least(rs, "alone_ms");
    if (step < 0) return unmeasured(name, held_to, "no worst_step_ms counter");
    constexpr double frame_ms = 1000.0 / 60;  // the terminal takes keys at each frame
    // A frame is about 16.7 ms, so a piece of the sweep may take up to about 33.3 ms. A piece of
    // 12.0 ms is shown as 28.7 ms at most.
    row(name, held_to, held(step + frame_ms <= 50), "%.1f ms at most (a piece %.1f ms, a frame); read alone %.0f ms",
        step + frame_ms, step, alone);
}

// One benchmark can feed several rows here. Each row asks good_runs again with its own word, so
// that an error about one budget is a miss for that row and leaves its neighbours unmeasured.
void render() {
    {
        const char* bench = "render/cells_instructions";
        const char *n1 = "kyx-render --cells, instructions", *h1 = "<= 40 a byte";
        const char *n2 = "kyx-render --cells, each file", *h2 = "fewer than libvterm, all";
        auto rs = good_runs(bench, n1, h1, "a byte");
        if (!rs.empty()) {
            double pb = least(rs, "per_byte"), vpb = least(rs, "libvterm_per_byte");
            if (pb <= 0) unmeasured(n1, h1, "no per_byte counter");
            else row(n1, h1, held(pb <= 40), "%.1f a byte, libvterm %.1f (callgrind, whole process)", pb, vpb);
        }
        rs = good_runs(bench, n2, h2, "libvterm");
        if (!rs.empty()) {
            // Every file must come out fewer: 99 of 100 is a miss. A run without files_fewer
            // yields -1 and is a miss too.
            double fewer = least(rs, "files_fewer"), files = least(rs, "files");
            if (files <= 0) unmeasured(n2, h2, "no files counted");
            else row(n2, h2, held(fewer >= files), "fewer on %.0f of %.0f corpus files", fewer, files);
        }
        const char *n3 = "kyx-render --cells, lower-bound loop", *h3 = "<= 1.5x over the corpus";
        const char *n4 = "kyx-render --cells, bound, each file", *h4 = "<= 2.5x, every file";
        rs = good_runs(bench, n3, h3, "over the corpus");
        if (!rs.empty()) {
            double x = least(rs, "bound_ratio"), pb = least(rs, "bound_per_byte");
            if (x <= 0) unmeasured(n3, h3, "no bound_ratio counter");
            else row(n3, h3, held(x <= 1.5), "%.2fx (the loop %.1f a byte, callgrind, whole process)", x, pb);
        }
        rs = good_runs(bench, n4, h4, "on a file");
        if (!rs.empty()) {
            double x = least(rs, "bound_worst_ratio");
            if (x <= 0) unmeasured(n4, h4, "no bound_worst_ratio counter");
            else row(n4, h4, held(x <= 2.5), "%.2fx at most", x);
        }
    }
    {
        const char *name = "kyx-render --png against ansilove", *held_to = ">= 5x, median file";
        auto rs = good_runs("render/png_vs_ansilove", name, held_to);
        if (!rs.empty()) {
            // The ratio is theirs over ours, so larger is better: 2 ms against 12 ms is 6.0x and
            // holds. Both times must be above zero before the division.
            double ours = least(rs, "kyx_ms"), theirs = least(rs, "ansilove_ms");
            if (ours <= 0 || theirs <= 0) unmeasured(name, held_to, "no times counted");
            else
                row(name, held_to, held(theirs / ours >= 5), "%.2f ms a file, ansilove %.2f ms: %.1fx", ours, theirs,
                    theirs / ours);
        }
        const char *bytes = "kyx-render --png, bytes", *each = "<= ansilove, each file and pack member";
        rs = good_runs("render/png_vs_ansilove", bytes, each);
        if (!rs.empty()) {
            // Only the count of larger files decides, taken from the worst run, so one larger file
            // in one repetition misses the budget. The share is a fraction, printed times 100:
            // 0.85 becomes 85.0%.
            const double larger = most(rs, "larger_files"), other = most(rs, "other_size_files");
            const double files = least(rs, "files"), share = most(rs, "png_bytes_vs_ansilove");
            if (files <= 0) unmeasured(bytes, each, "no files counted");
            else
                row(bytes, each, held(larger == 0),
                    "%.0f of %.0f larger, %.1f%% in all, the closest %.1f%%; %.0f drawn by ansilove at another size",
                    larger, files, 100 * share, 100 * most(rs, "worst_vs_ansilove"), other);
        }
    }
    {
        const char *name = "kyx-render --png, XBin and BIN", *held_to = ">= 5x, median file";
        auto rs = good_runs("render/formats_vs_ansilove", name, held_to);
        if (!rs.empty()) {
            double ours = least(rs, "kyx_ms"), theirs = least(rs, "ansilove_ms");
            if (ours <= 0 || theirs <= 0) unmeasured(name, held_to, "no times counted");
            else
                row(name, held_to, held(theirs / ours >= 5), "%.2f ms a file, ansilove %.2f ms: %.1fx", ours, theirs,
                    theirs / ours);
        }
    }
    {
        const char* bench = "render/png_dir_jobs";
        const char *n1 = "kyx-render --png-dir, -j 8 against -j 1", *h1 = ">= 6x, corpus and packs";
        const char *n2 = "kyx-render --png-dir -j 8, ansilove", *h2 = ">= 30x a loop on one core";
        // Read before the empty check because both rows below use it. With no good runs, or
        // without the counter, it is -1, which counts as fewer than eight free cores.
        auto rs = good_runs(bench, n1, h1, "-j 1");
        // Eight jobs on fewer than eight free cores measure the machine's load, not kyx-render.
        const double free = most(rs, "free_cores");
        char busy[160];
        std::snprintf(busy, sizeof busy, "%.1f cores free of other work during -j 8", free);
        if (!rs.empty()) {
            // A shortfall counts as a miss only if eight cores were free, while a pass counts even
            // on a busy machine. 4000 ms then 800 ms is 5.0x: missed with 8 cores free, not
            // measured with 6.3.
            const double one = least(rs, "one_job_ms"), eight = least(rs, "eight_jobs_ms");
            if (one <= 0 || eight <= 0) unmeasured(n1, h1, "no times counted");
            else if (free < 8 && one / eight < 6) {
                char why[256];
                std::snprintf(why, sizeof why, "%s (%.0f ms, then %.0f ms: %.1fx)", busy, one, eight, one / eight);
                unmeasured(n1, h1, why);
            } else
                row(n1, h1, held(one / eight >= 6), "%.0f ms, then %.0f ms: %.1fx (%.0f PNGs; %.1f cores free)", one, eight,
                    one / eight, least(rs, "pngs"), free);
        }
        rs = good_runs(bench, n2, h2, "ansilove");
        if (!rs.empty()) {
            // The same rule as the row above: too small a ratio on a busy machine is left
            // unmeasured.
            const double loop = least(rs, "ansilove_loop_ms"), eight = least(rs, "eight_jobs_ms");
            if (loop <= 0 || eight <= 0) unmeasured(n2, h2, "no times counted");
            else if (free < 8 && loop / eight < 30) unmeasured(n2, h2, std::string(busy));
            else row(n2, h2, held(loop / eight >= 30), "%.0f ms, ansilove %.0f ms: %.1fx", eight, loop, loop / eight);
        }
    }
    {
        const char *name = "kyx-render memory, 10 MB to 100 MB", *held_to = "constant (within 64 pages)";
        auto rs = good_runs("render/memory", name, held_to);
        if (!rs.empty()) {
            // The peaks are the highest of any run and the slack the smallest. The larger input
            // may exceed the smaller one's peak by the slack and no more.
            const double small = most(rs, "rss_10MB_kB"), big = most(rs, "rss_100MB_kB"), slack = least(rs, "slack_kB");
            if (small <= 0 || big <= 0 || slack <= 0) unmeasured(name, held_to, "no peak counted");
            else row(name, held_to, held(big <= small + slack), "peak %.0f kB, then %.0f kB (the most of 5 runs, cache warm)",
                     small, big);
        }
    }
    {
        const char *name = "kyx-render memory, 1,024-column ANSI", *held_to = "constant, within 64 pages of 80";
        auto rs = good_runs("render/memory", name, held_to);
        if (!rs.empty()) {
            const double small = most(rs, "rss_wide_10MB_kB"), big = most(rs, "rss_wide_100MB_kB");
            // Two tests are joined here: the peak must not grow with the input's size, nor, at 100
            // MB, with the width compared to 80 columns.
            const double narrow = most(rs, "rss_100MB_kB"), slack = least(rs, "slack_kB");
            if (small <= 0 || big <= 0 || narrow <= 0 || slack <= 0) unmeasured(name, held_to, "no peak counted");
            else
                row(name, held_to, held(big <= small + slack && big <= narrow + slack),
                    "peak %.0f kB, then %.0f kB; %.0f kB at 80 columns", small, big, narrow);
        }
    }
}

void wide_memory() {
    const char *name = "kyx-render memory, 1,024-column XBin", *held_to = "fixed (within 64 pages)";
    auto rs = good_runs("render/wide_memory", name, held_to);
    if (rs.empty()) return;
    const double small = most(rs, "rss_16384_rows_kB"), big = most(rs, "rss_65535_rows_kB"), slack = least(rs, "slack_kB");
    // The width check keeps peaks measured on a picture of another width from passing; a missing
    // png_width reads as -1 and fails it as well.
    if (small <= 0 || big <= 0 || slack <= 0 || least(rs, "png_width") != 8192) return unmeasured(name, held_to, "no peak counted");
    row(name, held_to, held(big <= small + slack), "peak %.0f kB at 16,384 rows, %.0f kB at 65,535 (--png, --canvas --cells)",
        small, big);
}

// bench_pixels.cpp: the pixel encoders, at 720 x 400.
void pixels() {
    for (const char* m : {"kitty", "sixel"}) {
        // The names are built for each encoder and must equal those the records were kept under,
        // or the row says "not run".
        std::string bench = std::string("pixels/full_screen/") + m;
        std::string name = std::string("pixel screen from nothing, ") + m;
        auto rs = good_runs(bench.c_str(), name.c_str(), "<= 25 KB, median file");
        if (!rs.empty()) {
            double med = least(rs, "median_B"), most_b = most(rs, "most_B"), text = least(rs, "text_median_B");
            row(name.c_str(), "<= 25 KB, median file", held(med <= 25 * 1024),
                "%.1f KB median, at most %.1f KB; text painter %.1f KB", med / 1024, most_b / 1024, text / 1024);
            std::string tname = std::string("pixel screen encoding, ") + m;
            // The same benchmark gives a second row from its time per iteration, taken from the
            // fastest run and turned from nanoseconds into milliseconds.
            double ns = -1;
            for (const Record* r : rs)
                if (r->ns_iter > 0 && (ns < 0 || r->ns_iter < ns)) ns = r->ns_iter;
            row(tname.c_str(), "<= 2 ms", held(ns / 1e6 <= 2), "%.2f ms a screen", ns / 1e6);
        }
        bench = std::string("pixels/highlight_move/") + m;
        name = std::string("pixel highlight move, ") + m;
        rs = good_runs(bench.c_str(), name.c_str(), "<= 2 KB");
        if (!rs.empty()) {
            // The worst of all runs is judged, and the text painter's bytes are shown beside it
            // without a bearing on the result.
            double worst = most(rs, "worst_B"), text = most(rs, "text_worst_B");
            row(name.c_str(), "<= 2 KB", held(worst <= 2048), "%.0f B at most; text painter %.0f B", worst, text);
        }
        bench = std::string("pixels/buildup/") + m;
        name = std::string("pixel build-up, ") + m;
        rs = good_runs(bench.c_str(), name.c_str(), ">= 30 updates a second");
        if (!rs.empty()) {
            // The best rate of the repetitions decides; the byte figures are only shown.
            double rate = most(rs, "updates_per_s"), bytes = least(rs, "update_B"), most_b = most(rs, "most_B");
            row(name.c_str(), ">= 30 updates a second", held(rate >= 30),
                "%.0f updates a second; %.1f KB an update, at most %.1f KB", rate, bytes / 1024, most_b / 1024);
        }
    }
}

}  // namespace

// Run it once, after the last keep: it adds to the table without clearing it, so a second call
// would repeat every row. The order of the calls is the order of the printed table.
void from_counters() {
    listing("pack/list_zip_1000", "zip of 1,000 members, listed", 50, "<= 50 ms");
    to_chooser("pack_chooser/zip_1000_members", "zip of 1,000 members, to the chooser", 50, "<= 50 ms");
    listing("pack/list_folder_100000", "folder of 100,000 files, listed", 100, "<= 100 ms");
    to_chooser("pack_chooser/folder_100000_files", "folder of 100,000, to the chooser", 100, "<= 100 ms");
    listing("dos/findnext_100000", "folder of 100,000, findfirst/findnext", 100, "<= 100 ms");
    listing("pack/zip_in_solid_7z_bar_move", "a zip in a solid 7z, a bar move", 50, "<= 50 ms");
    zip_vs_folder("pack_4000/listed", "zip of 4,000 members, listed");
    zip_vs_folder("pack_4000/to_the_chooser", "zip of 4,000, to the chooser");
    zip_vs_folder("pack_4000/png_dir", "zip of 4,000, kyx-render --png-dir");
    look_back();
    solid_bar_move();
    render();
    wide_memory();
    pixels();
}

// Returns the number of missed budgets. Unmeasured ones are marked "--" and do not count towards
// it.
int print() {
    std::printf("\nBudgets (ok, MISSED, or -- not measured)\n");
    std::printf("  %-7s %-38s %-28s %s\n", "result", "budget", "held to", "figure");
    int missed = 0;
    for (const Row& r : table) {
        const char* mark = r.result == Result::ok ? "ok" : r.result == Result::missed ? "MISSED" : "--";
        std::printf("  %-7s %-38s %-28s %s\n", mark, r.name.c_str(), r.held_to.c_str(), r.figure.c_str());
        missed += r.result == Result::missed;
    }
    int unknown = int(std::count_if(table.begin(), table.end(), [](const Row& r) { return r.result == Result::unmeasured; }));
    // A miss takes the closing line for itself, so the number of unmeasured budgets is told only
    // when nothing was missed.
    if (missed) std::printf("\n%d of %zu budgets MISSED\n", missed, table.size());
    else if (unknown) std::printf("\nevery budget measured holds; %d not measured\n", unknown);
    else std::printf("\nevery budget holds\n");
    return missed;
}

}  // namespace budgets
