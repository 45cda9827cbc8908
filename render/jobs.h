// Items of work shared out among forked worker processes. Each worker takes
// the next item not yet taken; what an item writes to standard output and
// standard error comes back through the worker's pipe and is passed on in
// the order of the items, as one process doing them in turn would write it.
// Processes rather than threads: the console, the DOS layer and the pack
// reader each keep their state in one place per process.
#pragma once
#include "sink.h"

namespace render::jobs {

constexpr int max_jobs = 64;

enum class Outcome : unsigned char { done, failed, stop };  // stop: no item after this one

struct Work {
    // Makes item i, its output to out, its messages to standard error.
    Outcome (*make)(int i, Sink& out, void* ctx);
    // In the process that passes the output on, before item i's.
    void (*before)(int i, void* ctx);
    void* ctx;
};

struct Tally {
    int failed = 0;
    bool stopped = false;  // an item asked to stop, or out could not be written
};

// Items 0 to n-1 in up to jobs workers (none when jobs or n is 1: here, in turn).
Tally run(int n, int jobs, const Work& w, Sink& out);

int cores();  // the processors this process may run on

}  // namespace render::jobs
