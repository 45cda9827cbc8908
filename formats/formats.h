// The picture formats beside ANSI: which one a file is, and reading it.
// A file is known by its content first (XBin, TundraDraw and iCE Draw have
// a signature), then by its SAUCE DataType and FileType, then by its name.
#pragma once
#include "art.h"

namespace formats {

// ansi and text are drawn by the console's ANSI driver; none is no picture.
Kind detect(const uint8_t* d, size_t n, const Hints& h, const char* name);

// A signature of its own at the start: XBin, TundraDraw, iCE Draw.
bool is_signed(const uint8_t* d, size_t n);

// Kind by name alone, for lists: none for a name of no picture format.
Kind by_name(const char* name);

// Reads d (the file up to its SAUCE record) as kind into p. False, with
// p.why, when nothing can be drawn; true with p.why set when the file was
// damaged and what could be read is there.
bool read(Kind kind, const uint8_t* d, size_t n, const Hints& h, Picture& p);

// Where the cells of a binary format end: before the Ctrl-Z (and the NULs
// some tools pad it with) that comes before a SAUCE record.
size_t art_end(Kind kind, const uint8_t* d, size_t n, const Hints& h);

const char* name_of(Kind kind);  // "XBin", "BinaryText" ...
bool drawn_here(Kind kind);      // read by read(), not by the ANSI driver

// Each of the 16 attribute colours of p as the nearest of the VGA's, for a
// screen that shows only those.
std::array<uint8_t, 16> nearest_vga(const Picture& p);

}  // namespace formats
