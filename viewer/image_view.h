// Images of a pack in the chooser: their header read for row 25, and the
// whole picture shown over the list until a key.
#pragma once
#include <cstdint>

#include "images.h"
#include "pack.h"

namespace kyx {

// The header of name in p: format, size, or why it cannot be shown.
images::Info image_header(const pack::Place& p, const char* name, uint64_t key);

// Decodes name and shows it in place of the screen until a key is pressed;
// false, with why, when there was nothing to show. A damaged file that
// could be shown in part says so in why too.
bool show_image(const pack::Place& p, const char* name, uint64_t key, char* why, int cap);

}  // namespace kyx
