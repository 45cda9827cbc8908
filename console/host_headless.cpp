/*
 * Runs the console without a screen, keyboard or clock: waits, sleeps and the exit code go into
 * one shared Record, which reset prepares for another run.
 */
#include <cstdlib>

#include "headless.h"
#include "host.h"

namespace con::headless {
namespace {
Record rec;
}
std::jmp_buf* exit_jump = nullptr;
Record& record() { return rec; }
void reset() {
    rec.waits = 0;
    rec.sleeps = 0;
    rec.slept_ms = 0;
    rec.exit_code = -1;
    exit_jump = nullptr;
}
}  // namespace con::headless

namespace con::host {

bool wait_key(Console& c) {
    auto& r = headless::record();
    if (r.waits < headless::max_snaps) {
        r.snaps[r.waits] = c.cells;
        r.cursor_x[r.waits] = c.x;
        r.cursor_y[r.waits] = c.y;
    }
    r.last = c.cells;
    ++r.waits;
    // An empty queue gets an Escape, so a wait always leaves a key to take.
    if (c.keys.count == 0) push_key(c.keys, 27);
    return true;
}

void sleep_ms(Console&, unsigned ms) {
    ++headless::record().sleeps;
    headless::record().slept_ms += ms;
}

void spend(Console&, unsigned) {}

void quit(Console&, int code) {
    headless::record().exit_code = code;
    // Back to the caller's setjmp if one is set; otherwise the process ends.
    if (headless::exit_jump) std::longjmp(*headless::exit_jump, 1);
    std::exit(code);
}

}  // namespace con::host
