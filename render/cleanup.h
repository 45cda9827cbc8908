// What a signal that ends kyx-render undoes first: the temporary PNG being
// written is removed and the worker processes are given the same signal.
// Then the program dies of that signal, as it would have without this.
#pragma once
#include <sys/types.h>

namespace render::cleanup {

constexpr int max_children = 64;

void install();  // once, before any file is written; signals already ignored stay so

// The file a signal removes, or none (nullptr). Signals wait while it changes,
// so begin with the file's creation inside them: block, create, hold, unblock.
void block();
void unblock();
void hold(const char* tmp_path);

void children(const pid_t* pids, int n);  // the workers a signal is passed on to

}  // namespace render::cleanup
