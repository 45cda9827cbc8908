/*
 * Opens first and asks fstat about the descriptor afterwards, so the type checked belongs to the
 * very file returned, even if the path is replaced meanwhile.
 */
#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace files {

int open_regular(int dirfd, const char* path, Refused* why) {
    Refused r = Refused::none;
    int fd = ::openat(dirfd, path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st{};
    if (fd < 0) {
        r = Refused::error;
    } else if (::fstat(fd, &st) != 0) {
        r = Refused::error;
    } else if (!S_ISREG(st.st_mode)) {
        r = S_ISDIR(st.st_mode) ? Refused::folder : Refused::other;
    }
    if (r != Refused::none && fd >= 0) {
        // Taken before close, which may overwrite errno; a folder reports EISDIR, other kinds
        // EINVAL.
        const int e = r == Refused::error ? errno : r == Refused::folder ? EISDIR : EINVAL;
        ::close(fd);
        fd = -1;
        errno = e;
    }
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (why) *why = r;
    return fd;
}

}  // namespace files
