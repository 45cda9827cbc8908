// How a member's stored name becomes the path the pack gives: shared by
// libarchive's headers and the zip directory read by hand, so a name is
// the same whichever way it was found.
#pragma once
#include <cstdint>

namespace pack {

// UTF-8 as code page 437, '?' for what it lacks; at most cap bytes.
void from_utf8(const char* u, char* out, int cap);
// Whether s is all UTF-8 (ASCII included).
bool is_utf8(const char* s, int len);

// raw's parts joined by "/": empty and "." parts dropped, a part longer
// than a name cut to name_max bytes (its extension kept after a "~"), no
// slash at the end. 1 done, 0 when
// nothing is left, -1 when it is longer than path_max.
int normal_path(const char* raw, int len, char* out);

// FNV-1a, never 0.
uint64_t hash(const char* s);

// why as one line of printable ASCII, the parts one after another, cut to fit.
void say(char* why, const char* a, const char* b = "", const char* c = "", const char* d = "");

}  // namespace pack
