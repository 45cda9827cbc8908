// A directory entry as the kernel's getdents64 gives it: folders are read
// into fixed buffers with it, so listing one allocates nothing.
#pragma once
#include <cstdint>

struct linux_dirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};
