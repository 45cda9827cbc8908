// Text-mode files over a pack's files: the DOS file services reading a
// folder's or an archive's file as they read one by name, through the
// source the DOS layer takes (source.h).
#pragma once
#include <cstdint>

#include "dos.h"
#include "pack.h"

namespace dos {

// A file of a pack, in the same text mode: at most limit raw bytes of it
// (the art before its SAUCE record, which may be none), else all of it up
// to pack::read_cap. nullptr, with why when given, when it cannot be opened.
inline constexpr uint64_t whole = UINT64_MAX;
FILE* fopen(const pack::Place& p, const char* name, uint64_t limit = whole, char* why = nullptr);

// The reader under a pack's file (its capped and why say how it ended);
// nullptr for a file opened by name.
const pack::Reader* reader(const FILE* fp);

}  // namespace dos
