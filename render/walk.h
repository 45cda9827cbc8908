// What kyx-render makes pictures of: each FILE of the command line, and
// every art file of a pack (a folder or an archive) in order, each folder
// where its name falls. The walk stays inside what was named: a link out
// of the tree is left out, and no folder is walked twice, so a link loop
// ends. An archive is listed in one pass, however many folders it has; an
// archive inside one is walked where its name falls, up to pack::nest_max
// inside one another.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pack.h"

namespace render {

// One picture to make: a file named on the command line, a pipe, or a
// member of a pack.
struct Item {
    enum class From : uint8_t { disk, pipe, pack } from = From::disk;
    std::string path;  // disk: the name as given; pipe: the name, or "-" for standard input
    int place = -1;    // pack: into Plan::places
    std::string name;  // pack: the entry's name in its place
    uint64_t key = 0;  // pack: which member of that name
    std::string told;  // how messages name it
    std::string png;   // the PNG's name in --png-dir, before it is made safe
    bool walked = false;  // found in a pack rather than named: no picture is skipped, not a failure
};

// A place of a pack, as pack::Place has it.
struct Where {
    std::string disk, inner;
    bool in_archive = false;
    std::string chain;  // the archives inside the one on disk, as pack::Place keeps them
    int depth = 0;
    std::array<uint16_t, pack::nest_max> at{};
    std::array<uint64_t, pack::nest_max> keys{};
};

struct Plan {
    std::vector<Item> items;
    std::vector<Where> places;
    int failed = 0;  // arguments or parts of them that could not be read (each told on standard error)
};

inline constexpr int max_depth = 16;  // folders inside folders, as deep as a pack is walked

// Adds what arg names: "-", a pipe, a file, a folder, an archive, or
// ARCHIVE::MEMBER (or ARCHIVE/MEMBER), a member or a folder in it, where
// MEMBER may be INNER.ZIP::MEMBER again, an archive inside.
void add(Plan& plan, const char* arg);

// The place of a pack's item.
void place_of(const Plan& plan, const Item& it, pack::Place& out);

}  // namespace render
