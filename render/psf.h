// PSF console fonts (PSF1 and PSF2, gzipped or not), as the Linux console
// loads them: glyphs in code page order, 8 pixels wide, one byte a row.
#pragma once
#include <array>
#include <cstdint>

namespace psf {

inline constexpr int max_height = 32;

struct Font {
    int height = 0;
    std::array<std::array<uint8_t, max_height>, 256> glyphs{};  // row bits, MSB left
};

// False with a reason in why (a short phrase) when the file cannot be used.
bool load(const char* path, Font& f, const char*& why);

}  // namespace psf
