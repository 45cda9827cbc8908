// Where a text-mode file's bytes come from when it is not a path on disk:
// the supplier's reader behind two calls. The DOS layer knows nothing of
// packs; a pack (pack/dos_pack.h) hands its readers over through this.
#pragma once
#include <cstddef>
#include <cstdint>

namespace dos {

struct Source {
    void* self = nullptr;                                      // the supplier's reader
    long (*read)(void* self, uint8_t* buf, size_t n) = nullptr;  // bytes; 0 at the end; -1 an error
    void (*close)(void* self) = nullptr;                       // once, at fclose
};

}  // namespace dos
