// An archive's files read through in stored order, a piece at a time, for
// their first bytes (what they are) and their last (their SAUCE) and size.
// In a solid archive reading one member costs all those before it; one
// sweep costs the archive once, and stops between pieces whenever its
// caller likes. Only archives that libarchive walks are swept: a folder
// and a plain zip reach each file where it is.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pack.h"
#include "sauce.h"

namespace pack {

inline constexpr size_t sweep_head = 4096;
// What a step between keys reads: a few milliseconds of the slowest methods.
inline constexpr size_t sweep_piece = 256 * 1024;

struct Sweep {
    Lister l;
    bool on = false;         // started and not at its end
    bool in_member = false;  // e's data is being read
    Entry e{};               // the file being read, or read through
    uint8_t head[sweep_head]{};
    size_t head_n = 0;
    uint8_t tail[sauce::tail_max]{};  // its last bytes, a ring while reading
    size_t tail_pos = 0;
    uint64_t size = 0;       // bytes read of it (up to read_cap)
    bool failed = false;     // its data could not be read
    uint8_t buf[65536]{};
};

// Starts at the first member; false when p is not inside an archive that
// libarchive walks.
bool start(Sweep& s, const Place& p);

// Reads on for about budget bytes. 1: a file was read through (s.e, its
// head, its tail by tail_of, s.size; s.failed when it could not be); 0:
// more to do; -1: the end (or an archive that breaks off).
int step(Sweep& s, size_t budget);

// The last bytes of the file read through, in order: n of them into out.
void tail_of(const Sweep& s, uint8_t* out, size_t& n);

void stop(Sweep& s);

}  // namespace pack
