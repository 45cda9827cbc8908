// A file of a pack read whole for the picture formats: its bytes up to its
// SAUCE record (or a cap), the kind it is, and what its SAUCE tells them.
// The viewer and kyx-render both read a picture so.
#pragma once
#include <cstddef>
#include <cstdint>

#include "formats.h"
#include "pack.h"
#include "sauce.h"

namespace display {

inline constexpr size_t art_bytes_max = size_t(16) << 20;  // past an XBin of the most cells, with its font
inline constexpr size_t head_bytes = 4096;                  // enough to tell the kinds apart

struct ArtFile {
    uint8_t bytes[art_bytes_max]{};
    size_t n = 0;
    bool capped = false;  // more than cap bytes before the record
};

formats::Hints hints(const sauce::Record& r);

// The first min(limit, cap) bytes of name in p (the key-th member of that
// name in an archive); false with why.
bool read_bytes(const pack::Place& p, const char* name, uint64_t limit, size_t cap, ArtFile& f, char* why,
                uint64_t key = 0);

// For a list: a file on disk whose name says no picture format, yet whose
// first bytes (an XBin, TundraDraw or iCE Draw header) or SAUCE DataType
// say it is one. Members of archives go by their names alone: looking
// inside would unpack each one.
bool picture_inside(const pack::Place& p, const char* name);

// The kind of name in p from its first bytes (into f) and its SAUCE.
// Kind::none with why when it cannot be read.
formats::Kind kind_of(const pack::Place& p, const char* name, uint64_t limit, const formats::Hints& h, ArtFile& f,
                      char* why, uint64_t key = 0);

// The whole picture, read into art: false with why (a line) when nothing
// can be drawn; true, with art.why saying what was wrong, when damaged.
bool read_picture(const pack::Place& p, const char* name, uint64_t limit, formats::Kind kind, const formats::Hints& h,
                  ArtFile& f, formats::Picture& art, char* why, uint64_t key = 0);

}  // namespace display
