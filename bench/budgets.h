// What a kyx-bench run measured, kept as the reporter sees it, and the one
// table of budgets the run ends with. kyx-bench.cpp adds the rows it works
// out itself; the rows for the packs, the look back and kyx-render come
// from the counters their own benchmarks set.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace budgets {

// One run (a repetition, or a "min" aggregate) of one benchmark.
struct Record {
    double ns_iter = 0;
    std::map<std::string, double> counters;  // rates as Google Benchmark gives them, a second of CPU
    bool error = false;
    std::string message;
    double ns_unit = 0;  // a byte or an item where it counts them, else an iteration: set by keep
};

// Keeps a run under the benchmark's registered name. A "min" aggregate is
// only a stand-in for when the repetitions are not shown: its rates are
// the least, so the slowest run's.
void keep(const std::string& name, bool min_aggregate, Record r);

extern bool filtered;  // --benchmark_filter given: a missing figure is not a fault

const std::vector<Record>* runs(const std::string& name);

// The fastest run (nothing else on a shared machine in its way, taken
// alike for us and for the peers), -1 when there is none.
double fastest(const std::string& name);

enum class Result { ok, missed, unmeasured };

struct Row {
    std::string name, figure, held_to;
    Result result;
};
const std::vector<Row>& rows();
void reset();  // nothing kept, no rows

void row(const char* name, const char* held_to, Result r, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
inline Result held(bool ok) { return ok ? Result::ok : Result::missed; }

// Why a row has no figure: the benchmark filtered out, or what it said.
void unmeasured(const char* name, const char* held_to, const std::string& why);

// The rows read from bench_pack*, bench_look_back and bench_render.
void from_counters();

// The table; returns how many budgets measured are missed.
int print();

}  // namespace budgets
