// A pack read in place, like a drive the DOS services look at: a folder on
// disk, an archive (zip, rar, 7z, lha ... by content, through libarchive),
// an archive inside one (up to nest_max deep), or a folder inside any of
// them. Entries are listed one at a time and a file is opened as a stream
// of bytes; nothing is ever unpacked to disk: an archive inside another is
// read once into memory (up to read_cap) and kept there for a while. Members
// in the old zip methods libarchive refuses (PKZIP 1.x shrink, reduce,
// implode) are read through Info-ZIP's `unzip -p` when it is installed.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include "pack_limits.h"
#include "zipdir.h"

struct archive;

namespace pack {

enum class Kind : uint8_t { none, file, folder, archive };

inline constexpr int nest_max = 4;  // archives inside the one on disk, one in another

// Where a listing is: a folder on disk, or a folder inside an archive,
// which may be inside others.
struct Place {
    char disk[path_max + 1] = "";   // the folder, or the archive, on disk
    char inner[path_max + 1] = "";  // inside the innermost archive: "" its top, else "DIR/SUB/"
    bool in_archive = false;
    // The archives inside the one on disk that lead here, outermost first:
    // each one's whole path in the archive before it, the paths one after
    // another in chain, each ended by a NUL, starting at at[i]; and each
    // one's key there.
    int depth = 0;
    char chain[path_max + 1] = "";
    uint16_t at[nest_max] = {};
    uint64_t keys[nest_max] = {};
};
// The path of archive i of p's chain in the one before it (0: in the archive on disk).
inline const char* nested(const Place& p, int i) { return p.chain + p.at[i]; }

struct Entry {
    char name[name_max + 1];  // the last part of its path, bytes as stored
    Kind kind = Kind::none;   // file, folder, or an archive that can be opened as a folder
    uint64_t size = 0;        // as an archive stores it; 0 on disk (see tail for the size)
    bool old_zip = false;     // readable only through unzip
    bool encrypted = false;   // needs a password: listed, never readable here
    bool link = false;        // on disk: a symbolic link (to what kind says)
    uint64_t key = 0;         // in an archive: which member of that name it is (0: the first)
};

// What a file of this name is taken for: an archive by its extension, else a file.
Kind kind_by_name(const char* name);

// Art by its name: the picture formats' extensions and names without one,
// any case.
bool art_name(const char* name);

// What path on the command line names; Kind::none with why when it cannot be read.
Kind kind_of(const char* path, char* why);

// p moved into the folder or archive e listed there (e.key picks which
// of two members of its name); false (why) when e is neither, or an
// archive past nest_max inside others, or the path would be too long.
bool enter(Place& p, const Entry& e, char* why);
// p moved to the place that lists it (out of an archive inside another,
// to the folder that lists it); false at the file system's root.
bool up(Place& p);

// Lists the entries directly in a place, each once, in stored order; or,
// deep (set before open, archives only), every file anywhere below it.
struct Lister {
    Place place;
    bool deep = false;
    bool libarchive_only = false;   // set before open: walk even a plain zip (to compare the two ways)
    bool read_through = false;      // members' data read to their end, not skipped: its next one is read
    char path[path_max + 1] = "";   // deep: the last file's path below the place
    int fd = -1;                    // the folder on disk, or the archive file
    ::archive* ar = nullptr;        // the archive, walked by libarchive
    bool by_hand = false;           // a zip, listed from its central directory
    zip::Cursor zip;
    zip::Record rec;
    alignas(8) std::array<uint8_t, 32768> ents{};  // directory entries read ahead
    int ents_len = 0, ents_pos = 0;
    // Hashes of the archive's folders already given (many zips only imply
    // them), open addressing; past max_seen, as many as a list holds, the
    // rest are left out.
    static constexpr int max_seen = 16384;
    std::array<uint64_t, 2 * max_seen> seen{};
    int nseen = 0;
    int failures = 0;               // headers in a row libarchive could not read
    uint64_t headers = 0;           // libarchive's headers read so far
    int left_out = 0;               // members not listed: a path too long, or folders past max_seen
};
bool open(Lister& l, const Place& p, char* why);
// 1 an entry, 0 no more, -1 an error (why says what); at the end, why
// says how many were left out when any were (left_out).
int next(Lister& l, Entry& e, char* why);
void close(Lister& l);

// One file opened for reading, from disk, an archive or unzip's pipe.
struct Reader {
    int fd = -1;              // the file on disk, the archive file, or the pipe from unzip
    pid_t child = -1;         // unzip
    ::archive* ar = nullptr;  // positioned at the member
    zip::OneMember one;       // a zip's member, read from its own record
    uint64_t got = 0;         // bytes given so far
    bool capped = false;      // stopped at read_cap
    char why[why_max + 1] = "";  // why it could not be opened or read on
    // A new field gets its start in fresh() too.
};
// r as a new Reader is, for the next open, in place: its member's 25 kB of
// buffers are left as they are (open sets what of them it reads), where
// r = Reader{} would clear a whole Reader and copy it in, for every file.
inline void fresh(Reader& r) {
    r.fd = -1;
    r.child = -1;
    r.ar = nullptr;
    r.one.fd = -1;
    r.one.split = r.one.size = r.one.pos = 0;
    r.one.dir_len = 0;
    r.got = 0;
    r.capped = false;
    r.why[0] = 0;
}
// key: the entry's, from the listing (0: the first of that name).
bool open(Reader& r, const Place& p, const char* name, uint64_t key = 0);
long read(Reader& r, uint8_t* buf, size_t n);  // bytes; 0 at the end (or the cap); -1 an error
void close(Reader& r);

// Told now and then while an archive is read (at each block of its file),
// so that a caller can show it is busy, or look for keys.
struct Watch {
    void (*tick)(void* ctx) = nullptr;
    void* ctx = nullptr;
};
Watch& watch();

// The last bytes of a file (at most cap of them) and its whole size, for
// its SAUCE record; an archive member is read through to its end (or the cap).
bool tail(const Place& p, const char* name, uint8_t* buf, size_t cap, size_t& n, uint64_t& size,
          char* why, uint64_t key = 0);

}  // namespace pack
