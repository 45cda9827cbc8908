// Any tail, claimed to end a file of any size: the parser stays inside the
// bytes it is given, the art never ends past the file, and every field it
// fills is a string that ends inside its array.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "sauce.h"

namespace {
sauce::Record r;

void check(const char* s, size_t cap) {
    if (std::memchr(s, 0, cap) == nullptr) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte says how the claimed size relates to the tail: equal,
    // shorter (a caller's slip), or longer (only the file's end was read).
    if (size == 0) return 0;
    uint8_t how = data[0];
    const uint8_t* tail = data + 1;
    size_t n = size - 1;
    uint64_t file_size = n;
    if (how % 3 == 1) file_size = n > how ? n - how : 0;
    if (how % 3 == 2) file_size = n + (uint64_t(how) << 24);
    bool found = sauce::parse(tail, n, file_size, r);
    if (found != r.present) std::abort();
    if (r.art_len > file_size) std::abort();
    if (r.ncomments < 0 || r.ncomments > sauce::max_comments) std::abort();
    if (!found && (r.art_len != file_size || r.ncomments != 0)) std::abort();
    check(r.title, sizeof r.title);
    check(r.author, sizeof r.author);
    check(r.group, sizeof r.group);
    check(r.date, sizeof r.date);
    check(r.font, sizeof r.font);
    for (int i = 0; i < r.ncomments; ++i) check(r.comments[i], sizeof r.comments[i]);
    if (sauce::width(r) < 0 || sauce::width(r) > 0xFFFF) std::abort();
    return 0;
}
