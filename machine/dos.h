// The DOS services the viewer uses: directory search, text-mode file
// reading, standard output through the ANSI driver, and program exit.
#pragma once
#include <array>
#include <cstdint>
#include "ansi.h"
#include "console.h"
#include "source.h"

namespace dos {

// Search record. Only ff_name is the caller's; the rest is the search.
struct ffblk {
    char ff_name[13];
    int fd = -1;                          // the directory being read
    char dir[256];                        // its path, with "/" separators
    std::array<char, 11> pattern{};       // blank-padded 8 + 3, '?' matching any
    alignas(8) std::array<uint8_t, 4096> ents{};  // directory entries read ahead
    int ents_len = 0, ents_pos = 0;
};

// 0 and the name in ff_name for a match; -1 for no (further) match. Only
// ordinary files are found: no directories, devices, FIFOs or sockets, no
// hidden (dot) files, and no names that are not 8.3 names.
int findfirst(const char* pattern, ffblk* ff, int attrib);
int findnext(ffblk* ff);

// DOS 8.3 wildcard match, without regard to case. pattern is split into its
// name and extension as the DOS search did: "*" fills the rest of its part.
bool match83(const char* pattern, const char* name);
bool valid83(const char* name);

// A text-mode stream: CR bytes are dropped and Ctrl-Z ends the file.
struct FILE {
    int fd = -1;
    bool eof = false;
    std::array<uint8_t, 4096> buf{};
    int len = 0, pos = 0;
    Source src;                  // a supplier's file (src.read set), else fd's
    uint64_t left = UINT64_MAX;  // raw bytes still to be read before the limit
};
FILE* fopen(const char* name, const char* mode);
// A supplier's file in the same text mode, at most limit raw bytes of it;
// nullptr when every handle is in use (the source is then not closed).
FILE* fopen(const Source& src, uint64_t limit);
bool handle_free();  // whether an fopen would find a handle
int fgetc(FILE* fp);  // EOF (-1) at the end
// Up to n bytes as fgetc gives them, in one call; 0 at the end.
int fread(FILE* fp, uint8_t* buf, int n);
int fclose(FILE* fp);

// What the kernel keeps for standard output: the driver's state and its own
// column count for expanding TAB.
struct Stdout {
    ansi::State ansi;
    int column = 0;
};
Stdout& out();
void reset_out();

// One byte of the program's standard output, LF as CR LF, onto c's screen.
void putbyte(con::Console& c, Stdout& o, uint8_t b);
void write(con::Console& c, Stdout& o, const uint8_t* p, int n);

int printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int printf(const char* fmt, int arg);  // the same, for one int: "%c" straight through
[[noreturn]] void exit(int code);

}  // namespace dos
