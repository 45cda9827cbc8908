// The VGA card's character ROM: its three sets in code page 437, and an
// 8x16 ISO-8859-1 set in their style (vga_fonts.cpp, made by
// scripts/make-vga-fonts.py). The terminal host draws pixels with it,
// kyx-render its PNGs.
#pragma once
#include <array>
#include <cstdint>

namespace vga {

extern const std::array<uint8_t, 256 * 16> rom_8x16;
extern const std::array<uint8_t, 256 * 14> rom_8x14;
extern const std::array<uint8_t, 256 * 8> rom_8x8;
extern const std::array<uint8_t, 256 * 16> latin1_8x16;

}  // namespace vga
