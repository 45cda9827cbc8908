// The file chooser: lists a directory's art files and shows the chosen ones.
#pragma once

namespace kyx {

// Names the chooser can hold; far more than any real pack has, so every
// file stays reachable by scrolling and paging.
inline constexpr int max_files = 16384;

void do_dir(const char* path);

// Why the last do_dir found nothing because its folder could not be read
// ("" when it could); the program also writes it to standard error on its way out.
const char* list_failure();

}  // namespace kyx
