// Any pattern against any name: the match terminates, and whatever passes
// as a DOS name fits the 13-byte name field.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char pat[64] = {}, name[300] = {};
    size_t cut = size ? data[0] % 32 : 0;
    size_t i = size ? 1 : 0;
    for (size_t k = 0; k < cut && i < size && k < sizeof pat - 1; ++k, ++i) pat[k] = char(data[i]);
    for (size_t k = 0; i < size && k < sizeof name - 1; ++k, ++i) name[k] = char(data[i]);
    dos::match83(pat, name);
    if (dos::valid83(name) && std::strlen(name) > 12) std::abort();
    return 0;
}
