// Images that packs carry beside their art (PNG, JPEG, GIF, BMP), decoded
// into one fixed RGBA store. The decoders are the libraries every Debian
// system has (libpng, libjpeg-turbo, giflib) and a BMP reader of our own;
// each reads its header first and refuses a picture of more than max_pixels
// before it decodes a row, so that a small file that claims a huge picture
// costs nothing. The bytes come from a reader the caller supplies.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace images {

inline constexpr uint32_t max_pixels = uint32_t(1) << 24;  // 16 megapixels, 4096 x 4096
inline constexpr int why_max = 95;                          // one line

enum class Format : uint8_t { none, png, jpeg, gif, bmp };

// By extension, for lists: none for any other name.
Format by_name(const char* name);
// By the first bytes (at least 2; 8 tell them all apart): none for others.
Format sniff(const uint8_t* d, size_t n);
const char* name_of(Format f);  // "PNG", "JPEG" ...

// Where the bytes come from: read gives up to n bytes, 0 at the end, -1 on
// an error.
struct Input {
    long (*read)(void* ctx, uint8_t* buf, size_t n) = nullptr;
    void* ctx = nullptr;
};

// What a header says.
struct Info {
    Format format = Format::none;
    uint32_t w = 0, h = 0;
    char why[why_max + 1] = "";  // why it cannot be shown; "" when it can
};

// The picture: w x h pixels, 4 bytes each (R, G, B, A, not premultiplied),
// rows top first. A damaged file keeps the rows read and says so in why;
// pixels not reached are transparent.
struct Image {
    Format format = Format::none;
    uint32_t w = 0, h = 0;
    char why[why_max + 1] = "";
    std::array<uint8_t, size_t(max_pixels) * 4> rgba{};
};

// The header only: format, size, and why[] when the file is no image of
// these, damaged before its size, or over max_pixels.
Info probe(Input in);

// The whole picture into img. False, with why, when nothing can be shown
// (no image, a header that cannot be read, over the cap); true when there
// is something to show, with why set if the file was damaged past its
// header.
bool decode(Input in, Image& img);

// A byte buffer as an Input, for tests and files read whole.
struct Bytes {
    const uint8_t* d = nullptr;
    size_t n = 0, at = 0;
};
Input from_bytes(Bytes& b);

}  // namespace images
