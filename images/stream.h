// What the decoders share: the bytes through a buffer (the sniffed start
// read again), and the checks every header goes through.
#pragma once
#include <cstddef>
#include <cstdint>

#include "images.h"

namespace images::detail {

struct Stream {
    Input in;
    uint8_t buf[65536];
    size_t n = 0, at = 0;
    uint64_t taken = 0;  // bytes given to the decoder so far
    bool ended = false;  // the input is at its end (or failed)
    bool failed = false; // it failed

    // Up to len bytes into out; fewer only at the end.
    size_t read(uint8_t* out, size_t len);
    // One byte, or -1 at the end.
    int byte() {
        if (at == n && !refill()) return -1;
        ++taken;
        return buf[at++];
    }
    bool skip(uint64_t len);
    bool refill();
};

// The stream set up for one file: its first bytes read to tell the format.
void start(Stream& s, Input in);

// A header's size checked: no pixels, or more than max_pixels, is why.
bool size_ok(Format f, uint32_t w, uint32_t h, char* why);

// why as "PREFIX: text", cut to a line, its bytes kept printable.
void say(char* why, const char* prefix, const char* text);

// Each fills info from the header and, with img, decodes into it (img->w,
// img->h and the pixels). False when nothing can be shown.
bool png(Stream& s, Info& info, Image* img);
bool jpeg(Stream& s, Info& info, Image* img);
bool gif(Stream& s, Info& info, Image* img);
bool bmp(Stream& s, Info& info, Image* img);

}  // namespace images::detail
