// What a kyx-bench run measured, kept as the reporter sees it, and the one
// table of budgets the run ends with. kyx-bench.cpp adds the rows it works
// out itself; the rows for the packs, the look back and kyx-render come
// from the counters their own benchmarks set.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace budgets {

// One run (a repetition, or a "min" aggregate) of one benchmark.
struct Record {
    double ns_unit = 0;  // a byte or an item where the benchmark counts them, else an iteration
    double ns_iter = 0;
    std::map<std::string, double> counters;
    bool error = false;
    std::string message;
};

// Keeps every run, by the benchmark's registered name, and shows only the
// aggregates of repeated ones.
struct Keep : benchmark::ConsoleReporter {
    Keep();
    void ReportRuns(const std::vector<Run>& runs) override;
};

extern bool filtered;  // --benchmark_filter given: a missing figure is not a fault

const std::vector<Record>* runs(const std::string& name);

// The fastest run (nothing else on a shared machine in its way, taken
// alike for us and for the peers), -1 when there is none.
double fastest(const std::string& name);

enum class Result { ok, missed, unmeasured };

void row(const char* name, const char* held_to, Result r, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
inline Result held(bool ok) { return ok ? Result::ok : Result::missed; }

// Why a row has no figure: the benchmark filtered out, or what it said.
void unmeasured(const char* name, const char* held_to, const std::string& why);

// The rows read from bench_pack*, bench_look_back and bench_render.
void from_counters();

// The table; returns how many budgets measured are missed.
int print();

}  // namespace budgets
