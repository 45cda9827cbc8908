// The file chooser: lists a directory's art files and shows the chosen ones.
#pragma once

namespace kyx {

// Names the chooser can hold; far more than any real pack has, so every
// file stays reachable by scrolling and paging.
inline constexpr int max_files = 16384;

void do_dir(const char* path);

}  // namespace kyx
