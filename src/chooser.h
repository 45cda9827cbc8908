// The chooser with PATH: every PATH's entries in one list, folders and
// archives opened in place, the highlighted entry told of on row 25.
#pragma once

namespace kyx {

void choose();

}  // namespace kyx
