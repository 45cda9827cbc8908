// The chooser with PATH: every PATH's entries in one list, folders and
// archives opened in place, the highlighted entry told of on row 25.
#pragma once

namespace kyx {

// Looks at every PATH of the options; false, with one line in why, when
// one cannot be read. Before the terminal is touched.
bool prepare(char* why, int cap);
void choose();
// One FILE and nothing else was given: it is shown before the list.
bool file_alone();

}  // namespace kyx
