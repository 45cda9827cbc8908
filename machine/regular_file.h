// Opening a file only when it is an ordinary one: non-blocking until that
// is known, so a FIFO or a device put in its place cannot hang the open.
#pragma once
#include <cstdint>

namespace files {

enum class Refused : uint8_t { none, error, folder, other };  // other: a FIFO, a device, a socket

// A descriptor open for reading, blocking again; -1 when it cannot be
// opened (Refused::error, errno says why) or is no ordinary file. path is
// taken relative to dirfd (AT_FDCWD: the current folder).
int open_regular(int dirfd, const char* path, Refused* why = nullptr);

}  // namespace files
