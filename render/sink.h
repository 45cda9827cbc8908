// Buffered output to a file descriptor that remembers its first failure,
// so a full disk or a closed stream is reported once, at the end.
#pragma once
#include <cstddef>

namespace render {

struct Sink {
    int fd = 1;
    int err = 0;  // errno of the first failed write, 0 while all is well
    size_t n = 0;
    char buf[1 << 16];
};

void put(Sink& s, const void* p, size_t len);
inline void put(Sink& s, const char* str);
bool flush(Sink& s);  // false once any write has failed

}  // namespace render

#include <cstring>
inline void render::put(Sink& s, const char* str) { put(s, str, std::strlen(str)); }
