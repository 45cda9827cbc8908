// The IBM VGA ROM's three character sets as reference: $KYX_FONTS, else
// ../shared/fonts beside the source tree; tests that need them skip with
// one line where they are absent.
#pragma once
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace th {

inline std::filesystem::path rom_fonts_dir() {
    if (const char* e = std::getenv("KYX_FONTS"); e && *e) return e;
    return (std::filesystem::path(KYX_SOURCE_DIR) / ".." / "shared" / "fonts").lexically_normal();
}

// The set of height rows a glyph (16, 14 or 8), 256 * height bytes; empty when absent.
inline std::string rom_set(int height) {
    const auto p = rom_fonts_dir() / ("IBM_VGA_8x" + std::to_string(height) + ".bin");
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

#define NEED_ROM_FONTS()                                                                       \
    do {                                                                                       \
        if (th::rom_set(16).size() != 4096)                                                    \
            GTEST_SKIP() << "IBM VGA ROM fonts not found (set KYX_FONTS or put them at "       \
                            "../shared/fonts): skipped";                                       \
    } while (0)

// A PNG as 0xRRGGBB pixels.
struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    bool indexed = false;
    uint32_t at(int x, int y) const {
        const uint8_t* p = &rgb[size_t((y * w + x) * 3)];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

inline bool decode(const std::string& path, Image& img, std::string& why) {
    png_image pi{};
    pi.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&pi, path.c_str())) return why = pi.message, false;
    img.indexed = (pi.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    pi.format = PNG_FORMAT_RGB;
    img.w = int(pi.width);
    img.h = int(pi.height);
    img.rgb.resize(PNG_IMAGE_SIZE(pi));
    if (!png_image_finish_read(&pi, nullptr, img.rgb.data(), 0, nullptr)) return why = pi.message, false;
    return true;
}

// Whether pixel x (0-8) of a glyph row is set in a cell cw pixels wide, as
// the VGA's text mode draws it: the ninth column repeats the eighth for the
// line glyphs 0xC0-0xDF, and is blank for the rest.
inline bool vga_pixel(uint8_t bits, uint8_t ch, int x, bool runs_on = true) {
    if (x < 8) return (bits >> (7 - x)) & 1;
    return runs_on && ch >= 0xC0 && ch <= 0xDF && (bits & 1);
}

}  // namespace th
