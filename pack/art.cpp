// Which of a pack's files are art, by name alone.
#include <cstring>

#include "ascii.h"
#include "pack.h"

namespace pack {

namespace {
constexpr const char* art_ext[] = {"ANS", "ASC", "ICE", "NFO", "DIZ", "TXT", "KYX",
                                   "LIT", "CIA", "DRK", "MEM", "LGO", "GFX"};
}  // namespace

bool art_name(const char* name) {
    const char* dot = std::strrchr(name, '.');
    if (!dot || dot == name) return true;  // no extension (a leading dot is not one)
    for (const char* ext : art_ext)
        if (ascii::compare_nocase(dot + 1, ext) == 0) return true;
    return false;
}

}  // namespace pack
