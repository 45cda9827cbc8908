// The fonts kyx-render carries: the IBM VGA ROM's three sets in code page
// 437, and an 8x16 ISO-8859-1 set in their style (vga_fonts.cpp, made by
// scripts/make-vga-fonts.py).
#pragma once
#include <array>
#include <cstdint>

namespace render::vga {

extern const std::array<uint8_t, 256 * 16> rom_8x16;
extern const std::array<uint8_t, 256 * 14> rom_8x14;
extern const std::array<uint8_t, 256 * 8> rom_8x8;
extern const std::array<uint8_t, 256 * 16> latin1_8x16;

}  // namespace render::vga
