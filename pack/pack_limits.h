// The pack's bounds, on which every buffer of it is sized.
#pragma once
#include <cstdint>

namespace pack {

inline constexpr int name_max = 255;   // bytes of one entry's name
inline constexpr int path_max = 4095;  // bytes of a path on disk or inside an archive
inline constexpr uint64_t read_cap = uint64_t(64) << 20;  // the most read of one file
inline constexpr int why_max = 127;    // a one-line reason, for row 25 or standard error

}  // namespace pack
