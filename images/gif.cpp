// GIF through giflib: its first frame on the logical screen, the rest of
// an animation left unread. Pixels the frame leaves out, and those of its
// transparent index, are transparent.
#include <gif_lib.h>

#include <cstring>

#include "stream.h"

namespace images::detail {

namespace {

// giflib hands back as UserData the Stream that was given to DGifOpen. A count below n is how it
// learns that the input ended or failed, and a negative n is turned away before the cast would
// make it a huge size_t.
int on_read(GifFileType* g, GifByteType* buf, int n) {
    Stream* s = static_cast<Stream*>(g->UserData);
    return n <= 0 ? 0 : int(s->read(buf, size_t(n)));
}

void close(GifFileType* g) {
    int err = 0;
    DGifCloseFile(g, &err);
}

const char* text(int err) {
    const char* t = GifErrorString(err);
    return t ? t : "unknown error";
}

// Where each interlaced pass starts and how far apart its rows are.
constexpr int pass_start[] = {0, 4, 2, 1}, pass_step[] = {8, 8, 4, 2};

}  // namespace

// Walks the records up to the first image descriptor. With a null img it stops there, once the
// size is known and checked. From DGifOpen on, each way out closes g, and g->Error has to be read
// before that, since closing frees g.
bool gif(Stream& s, Info& info, Image* img) {
    info.format = Format::gif;
    int err = 0;
    GifFileType* g = DGifOpen(&s, on_read, &err);
    if (!g) {
        say(info.why, "damaged GIF", text(err));
        return false;
    }
    int transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(g, &type) != GIF_OK) break;
        if (type == TERMINATE_RECORD_TYPE) {
            say(info.why, "GIF", "no picture in it");
            close(g);
            return false;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(g, &code, &ext) != GIF_OK) break;
            // ext[0] is the block's length and its data starts at ext[1], so ext[4] exists only
            // when the length is at least 4. Bit 0 of the flags says whether the index counts; -1
            // matches no pixel, and a later control block replaces an earlier one.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) transparent = ext[1] & 1 ? ext[4] : -1;
            // The sub-blocks must be read through to the null that ends them, or the next record
            // would be looked for in the middle of this one.
            while (ext)
                if (DGifGetExtensionNext(g, &ext) != GIF_OK) goto failed;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(g) != GIF_OK) break;
        const GifImageDesc& f = g->Image;
        if (f.Left < 0 || f.Top < 0 || f.Width <= 0 || f.Height <= 0) {
            say(info.why, "damaged GIF", "a frame of no size");
            close(g);
            return false;
        }
        // A first frame past the logical screen widens it, as browsers do.
        info.w = uint32_t(g->SWidth > f.Left + f.Width ? g->SWidth : f.Left + f.Width);
        info.h = uint32_t(g->SHeight > f.Top + f.Height ? g->SHeight : f.Top + f.Height);
        if (!size_ok(Format::gif, info.w, info.h, info.why) || !img) {
            close(g);
            return img == nullptr && !info.why[0];
        }
        const ColorMapObject* map = f.ColorMap ? f.ColorMap : g->SColorMap;
        if (!map) {
            say(info.why, "damaged GIF", "no colour table");
            close(g);
            return false;
        }
        img->w = info.w;
        img->h = info.h;
        // The store may still hold an earlier picture, and pixels skipped below are never written,
        // so their alpha must already be 0.
        std::memset(img->rgba.data(), 0, size_t(img->w) * img->h * 4);
        // GIF stores widths in 16 bits, so a row of up to 65535 indices fits. Being static, it
        // allows one decode at a time.
        static GifPixelType line[65536];
        const int passes = f.Interlace ? 4 : 1;
        int got = 0;
        for (int pass = 0; pass < passes; ++pass) {
            // A frame 10 rows high and interlaced arrives as rows 0, 8, then 4, then 2, 6, then 1,
            // 3, 5, 7, 9.
            for (int y = f.Interlace ? pass_start[pass] : 0; y < f.Height; y += f.Interlace ? pass_step[pass] : 1) {
                if (DGifGetLine(g, line, f.Width) != GIF_OK) {
                    say(info.why, got ? "damaged GIF, shown as far as it could be read" : "damaged GIF",
                        text(g->Error));
                    close(g);
                    return got > 0;
                }
                ++got;
                // On a screen 100 wide, a frame at Left 10, Top 5 starts at byte (5 * 100 + 10) *
                // 4 = 2040.
                uint8_t* row = img->rgba.data() + (size_t(f.Top + y) * img->w + size_t(f.Left)) * 4;
                for (int x = 0; x < f.Width; ++x) {
                    const int i = line[x];
                    if (i == transparent || i >= map->ColorCount) continue;
                    row[x * 4] = map->Colors[i].Red;
                    row[x * 4 + 1] = map->Colors[i].Green;
                    row[x * 4 + 2] = map->Colors[i].Blue;
                    row[x * 4 + 3] = 255;
                }
            }
        }
        close(g);
        return true;
    }
failed:
    say(info.why, "damaged GIF", text(g->Error));
    close(g);
    return false;
}

}  // namespace images::detail
