// Small images the tests make themselves: PNG through libpng, JPEG through
// libjpeg, GIF through giflib, BMP byte by byte.
#pragma once
#include <gif_lib.h>
#include <png.h>

#include <cstdio>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace th {

// Pixels lie row by row from the top left, four bytes each in the order R, G, B, A. A new picture
// is all zero, which is transparent black. The encoders below read it through at and rgb and leave
// it unchanged.
struct Rgba {
    int w = 0, h = 0;
    std::vector<uint8_t> px;  // w * h * 4
    Rgba(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * size_t(h_) * 4) {}
    // No bounds check: x must be below w and y below h. In a picture 4 wide, (1, 2) is byte (2 * 4
    // + 1) * 4 = 36.
    uint8_t* at(int x, int y) { return px.data() + (size_t(y) * size_t(w) + size_t(x)) * 4; }
    const uint8_t* at(int x, int y) const { return px.data() + (size_t(y) * size_t(w) + size_t(x)) * 4; }
    // Packs as 0xRRGGBB and drops alpha, so pixels differing only in alpha share one palette key
    // in gif and bmp.
    uint32_t rgb(int x, int y) const { return uint32_t(at(x, y)[0]) << 16 | uint32_t(at(x, y)[1]) << 8 | at(x, y)[2]; }
};

// A picture of a few flat colours, each pixel its own by (x, y): enough to
// see rows and columns in their places.
inline Rgba pattern(int w, int h, bool alpha = false) {
    static constexpr uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0xFFFFFF, 0x804020};
    Rgba p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A step right moves one colour on and a step down three, so neighbours always differ:
            // (1, 0) is green, (0, 1) yellow.
            const uint32_t c = colours[size_t((x + 3 * y) % 8)];
            uint8_t* q = p.at(x, y);
            q[0] = uint8_t(c >> 16), q[1] = uint8_t(c >> 8), q[2] = uint8_t(c);
            // With alpha, every fifth diagonal is fully transparent, (0, 0), (4, 1) and (5, 0)
            // among them; those pixels keep their colour bytes.
            q[3] = alpha && (x + y) % 5 == 0 ? 0 : 255;
        }
    return p;
}

// libpng hands over the file in pieces, so each is appended to the string given to
// png_set_write_fn.
inline void png_to_string(png_structp p, png_bytep d, size_t n) {
    static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(d), n);
}

inline std::string png(const Rgba& img, bool interlaced = false) {
    std::string out;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    png_set_write_fn(p, &out, png_to_string, nullptr);
    png_set_IHDR(p, info, png_uint_32(img.w), png_uint_32(img.h), 8, PNG_COLOR_TYPE_RGBA,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(p, info);
    std::vector<png_bytep> rows(size_t(img.h));
    // The rows point straight into img without a copy. libpng's row type is not const, hence the
    // cast.
    for (int y = 0; y < img.h; ++y) rows[size_t(y)] = const_cast<png_bytep>(img.at(0, y));
    // Takes the whole picture at once, so libpng runs the Adam7 passes itself when interlaced.
    png_write_image(p, rows.data());
    png_write_end(p, nullptr);
    png_destroy_write_struct(&p, &info);
    return out;
}

inline std::string jpeg(const Rgba& img, int quality = 95) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error handler must be in place before jpeg_create_compress, which may already report
    // through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long len = 0;
    // Starting from a null buffer, libjpeg allocates and grows one itself; mem and len are final
    // only after jpeg_finish_compress, and the buffer is then the caller's to free.
    jpeg_mem_dest(&c, &mem, &len);
    c.image_width = JDIMENSION(img.w);
    c.image_height = JDIMENSION(img.h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // Needs in_color_space set already, and resets the quality and sampling factors, so both are
    // set after it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    // No chroma subsampling: flat colours stay near what they were.
    for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(img.w) * 3);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop. Each row is
    // repacked from four bytes a pixel to three, without alpha.
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < img.w; ++x) std::memcpy(&row[size_t(x) * 3], img.at(x, int(c.next_scanline)), 3);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string out(reinterpret_cast<char*>(mem), len);
    free(mem);
    return out;
}

// giflib takes a returned count other than n as a failed write.
inline int gif_to_string(GifFileType* g, const GifByteType* d, int n) {
    static_cast<std::string*>(g->UserData)->append(reinterpret_cast<const char*>(d), size_t(n));
    return n;
}

// Transparent pixels (alpha 0) become the colour table's last index.
inline std::string gif(const Rgba& img, bool interlaced = false) {
    std::map<uint32_t, int> index;
    std::vector<GifColorType> colours;
    bool clear = false;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            if (img.at(x, y)[3] == 0) {
                clear = true;
                continue;
            }
            // emplace succeeds only for a colour not yet seen, so each index matches its place in
            // colours: red, green, red gives 0, 1 and no third entry.
            if (index.emplace(img.rgb(x, y), int(colours.size())).second)
                colours.push_back({img.at(x, y)[0], img.at(x, y)[1], img.at(x, y)[2]});
        }
    // The first slot after the colours in use: eight colours make it 8. It is taken before the
    // table is padded to 256 entries.
    const int transparent = int(colours.size());
    colours.resize(256);
    std::string out;
    int err = 0;
    GifFileType* g = EGifOpen(&out, gif_to_string, &err);
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    // Selects GIF89a, which the transparency extension needs; it must come before the screen
    // descriptor, when the signature is written.
    EGifSetGifVersion(g, true);
    EGifPutScreenDesc(g, img.w, img.h, 8, 0, map);
    if (clear) {
        // Flag 1 turns transparency on, the two zeros are the delay, and the last byte is the
        // transparent index. The block applies to the image that follows, so it goes out before
        // the image descriptor.
        GifByteType gce[4] = {1, 0, 0, GifByteType(transparent)};
        EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, gce);
    }
    EGifPutImageDesc(g, 0, 0, img.w, img.h, interlaced, nullptr);
    std::vector<int> order;
    if (interlaced) {
        // giflib writes lines in the order given, so the four interlace passes are laid out here:
        // a height of 8 gives rows 0, 4, 2, 6, 1, 3, 5, 7.
        static constexpr int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < img.h; y += step[pass]) order.push_back(y);
    } else {
        for (int y = 0; y < img.h; ++y) order.push_back(y);
    }
    std::vector<GifPixelType> line(size_t(img.w));
    for (int y : order) {
        for (int x = 0; x < img.w; ++x)
            line[size_t(x)] = GifPixelType(img.at(x, y)[3] == 0 ? transparent : index[img.rgb(x, y)]);
        EGifPutLine(g, line.data(), img.w);
    }
    EGifCloseFile(g, &err);
    GifFreeMapObject(map);
    return out;
}

// Appends the low n bytes of v, lowest first: 0x0118 in two bytes is 18 01. n may be at most 4,
// the width of v.
inline void le(std::string& s, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) s += char(v >> (8 * i));
}

// 24 bits a pixel bottom up, 32 with bit fields (alpha too) top down, or
// 8 bits from a palette of the picture's colours (at most 256).
inline std::string bmp(const Rgba& img, int bpp, bool top_down = false) {
    // Filled only at 8 bits; otherwise pal stays empty and adds nothing to the offset or the
    // colour count.
    std::map<uint32_t, int> index;
    std::vector<uint32_t> pal;
    if (bpp == 8)
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x)
                if (index.emplace(img.rgb(x, y), int(pal.size())).second) pal.push_back(img.rgb(x, y));
    const uint32_t header = bpp == 32 ? 108 : 40;
    // Rows are padded to a multiple of four bytes: 3 pixels at 24 bits are 9 bytes, stored as 12.
    const uint32_t row = (uint32_t(img.w) * uint32_t(bpp) + 31) / 32 * 4;
    const uint32_t off = 14 + header + uint32_t(pal.size()) * 4;
    std::string s = "BM";
    le(s, off + row * uint32_t(img.h), 4);
    le(s, 0, 4);
    le(s, off, 4);
    le(s, header, 4);
    le(s, uint32_t(img.w), 4);
    // A negative height, in two's complement, marks the rows as stored top down.
    le(s, top_down ? uint32_t(-img.h) : uint32_t(img.h), 4);
    le(s, 1, 2);
    le(s, uint32_t(bpp), 2);
    le(s, bpp == 32 ? 3 : 0, 4);
    le(s, row * uint32_t(img.h), 4);
    le(s, 2835, 4);
    le(s, 2835, 4);
    le(s, uint32_t(pal.size()), 4);
    le(s, 0, 4);
    if (bpp == 32) {
        le(s, 0x00FF0000, 4), le(s, 0x0000FF00, 4), le(s, 0x000000FF, 4), le(s, 0xFF000000, 4);
        // The 40 header bytes and four masks make 56; zeros fill the rest of the 108 that the
        // header size announces.
        s += std::string(108 - 56, '\0');
    }
    for (uint32_t c : pal) le(s, c, 4);  // B, G, R, 0 in the file: 0x00RRGGBB little-endian
    for (int i = 0; i < img.h; ++i) {
        // Bottom up, a height of 3 writes rows 2, 1, 0.
        const int y = top_down ? i : img.h - 1 - i;
        std::string r;
        for (int x = 0; x < img.w; ++x) {
            const uint8_t* q = img.at(x, y);
            if (bpp == 8) r += char(index[img.rgb(x, y)]);
            else if (bpp == 24) r += char(q[2]), r += char(q[1]), r += char(q[0]);
            else r += char(q[2]), r += char(q[1]), r += char(q[0]), r += char(q[3]);
        }
        r.resize(row, '\0');
        s += r;
    }
    return s;
}

}  // namespace th
