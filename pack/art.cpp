// Which of a pack's files are art, by name alone.
#include "formats.h"
#include "pack.h"

namespace pack {

bool art_name(const char* name) { return formats::by_name(name) != formats::Kind::none; }

}  // namespace pack
