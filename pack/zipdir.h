// A zip's central directory, read by hand: each member's name, kind and
// place in the file at once, without libarchive's walk through every local
// header (and its time conversions). Only what libarchive reads in its own
// seekable way is taken: one disk, no zip64 end records, the end record in
// the last 16 KiB. A member is then decompressed by libarchive from a
// directory of one record made up for it (OneMember), so any member opens
// at once.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>

#include "pack_limits.h"

namespace pack::zip {

inline constexpr int one_max = 8192;  // bytes of a made-up directory: its record and end record

// Where the central directory is.
struct End {
    uint64_t cd_pos = 0;   // where it is in the file
    uint64_t cd_len = 0;
    uint64_t stated = 0;   // where the end record says it is (less any bytes before the zip)
    uint32_t count = 0;
};
// False when fd holds no zip read this way.
bool find_end(int fd, End& e);

// One record of the directory.
struct Record {
    char path[path_max + 1] = "";  // as the pack gives it: see names.h; "" when none
    bool too_long = false;    // the path does not fit
    bool folder = false, link = false, other = false;  // else a file
    bool encrypted = false, old_method = false;
    uint64_t size = 0;        // uncompressed
    uint64_t at = 0;          // where the record starts
    uint32_t len = 0;         // its bytes, without its comment
};

// Reads the records in order, through a window of the file.
struct Cursor {
    int fd = -1;
    End end;
    uint64_t pos = 0;  // the next record, from the directory's start
    uint32_t seen = 0;  // records given
    std::array<uint8_t, 65536 + 64> win{};
    uint64_t win_at = 0;  // file offset of win[0]
    uint32_t win_len = 0;
};
void start(Cursor& c, int fd, const End& e);
int next(Cursor& c, Record& r);               // 1 a record, 0 the end, -1 damaged
bool read_at(Cursor& c, uint64_t at, Record& r);  // the record at at, if one starts there

// A member decompressed by libarchive from the zip's bytes up to its
// directory, then a directory holding that member's record alone.
struct OneMember {
    int fd = -1;
    uint64_t split = 0;  // real bytes before it, the made-up directory after
    uint64_t size = 0;
    uint64_t pos = 0;
    std::array<uint8_t, one_max> dir{};
    uint32_t dir_len = 0;
    std::array<uint8_t, 16384> buf{};
};
// Makes the directory for record r of the zip in c; false when it does not fit.
bool make_one(Cursor& c, const Record& r, OneMember& m);

// The callbacks libarchive reads a OneMember through.
long one_read(void* m, const void** out);
int64_t one_seek(void* m, int64_t off, int whence);
int64_t one_skip(void* m, int64_t n);

// A zip's end record and its members by path, for opening one by its
// name: kept for the zip most recently opened (in each thread), the
// members hashed the first time one is looked up by name alone.
inline constexpr int max_members = 65535;  // a zip without zip64 records holds no more
// All zeros until reset: a thread_local one then lies in zeroed memory
// rather than being copied into place (a megabyte) as every process starts.
struct Index {
    bool of_file = false;  // reset has made it some file's
    dev_t dev = 0;
    ino_t ino = 0;
    int64_t size = 0, mtime_s = 0, mtime_ns = 0;
    End end;
    bool hashed = false;
    int n = 0;
    struct Slot {
        uint64_t hash, at;
    };
    std::array<Slot, max_members> slots{};  // by hash, then by place in the directory
};
// Whether ix is of the file st describes, as it is now.
bool same_file(const Index& ix, const struct stat& st);
void reset(Index& ix, const struct stat& st, const End& e);
// The record of the first file at path; 0 when none.
uint64_t find(Cursor& c, Index& ix, const char* path);

}  // namespace pack::zip
