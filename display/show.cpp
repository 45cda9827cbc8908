#include "show.h"

#include <cstring>

#include "console.h"
#include "host.h"
#include "keyhelp.h"
#include "on_console.h"
#include "scrollback.h"

namespace display {

namespace {

// Standard output, a run of bytes at a time: the same as a printf("%c") a byte.
// While browsing a key typed meanwhile is looked for every few milliseconds
// of drawing, and makes the rest up to the next prompt cost nothing.
void out(State& s, const uint8_t* p, int n) {
    con::Console& c = con::active();
    if (!s.browsing) {
        dos::write(c, dos::out(), p, n);
        return;
    }
    while (n > 0) {
        constexpr unsigned look_us = 16'000;  // a frame
        int piece = c.byte_cost_us ? int(look_us / c.byte_cost_us) + 1 : n;
        if (piece > n) piece = n;
        dos::write(c, dos::out(), p, piece);
        p += piece;
        n -= piece;
        if (c.byte_cost_us && con::kbhit(c) && key_word(c) != mouse::resized << 8) {
            s.skipping = true;
            s.skipped_cost_us = c.byte_cost_us;
            c.byte_cost_us = 0;
        }
    }
}

// The line speed as it was before a skip.
void end_skip(State& s) {
    if (s.skipping) con::active().byte_cost_us = s.skipped_cost_us;
    s.skipping = false;
}

bool kyx_name(const char* name) {
    const char* dot = std::strrchr(name, '.');
    return dot && (dot[1] | 0x20) == 'k' && (dot[2] | 0x20) == 'y' && (dot[3] | 0x20) == 'x' && !dot[4];
}

}  // namespace

void look_for(const Options& o, const char* name, bool ice, int width) {
    con::Console& c = con::active();
    if (o.modern) {
        const int w = con::clamp_width(o.columns ? o.columns : width);
        if (w != c.width) con::set_width(c, w);
    }
    const bool kyx = kyx_name(name);
    c.ice = o.ice == Ice::on || (o.ice == Ice::by_file && !kyx && ice);
    dos::out().ansi.ice_codes = o.ice == Ice::by_file && !kyx;
    dos::out().ansi.rgb_codes = o.modern;
    if (o.instant) c.byte_cost_us = 0;
    else if (o.byte_cost_us) c.byte_cost_us = o.byte_cost_us;
}

bool printfile(State& s, const Options& o, const char* name, int wait) {
    return show(s, o, dos::fopen(name, "r"), name, wait, false);
}

bool show(State& s, const Options& o, dos::FILE* fp, const char* name, int wait, bool from_chooser) {
    con::gotoxy(1, 1);
    con::clrscr();
    s.left = false;
    s.browsing = from_chooser && o.modern;
    con::Console& c = con::active();
    if (o.modern && c.history) con::clear(*c.history);
    const bool pauses =
        !o.modern || o.pause == Pause::always || (o.pause == Pause::by_name && kyx_name(name));
    // Big enough that the driver's set-up for each block is lost in it.
    uint8_t buf[8192];
    int n;
    while (!s.left && (n = dos::fread(fp, buf, int(sizeof buf))) > 0) {
        int from = 0;
        // "%" is rare: looked for with memchr, not a byte at a time.
        while (pauses && !s.left) {
            const void* mark = std::memchr(buf + from, '%', size_t(n - from));
            if (!mark) break;
            const int i = int(static_cast<const uint8_t*>(mark) - buf);
            out(s, buf + from, i - from);
            pause(s);
            from = i + 1;
        }
        if (!s.left) out(s, buf + from, n - from);
    }
    if (wait && !s.left) pause(s);
    end_skip(s);
    dos::fclose(fp);
    s.browsing = false;
    return !s.left;
}

bool show_art(State& s, const Options& o, const formats::Picture& p) {
    s.left = false;
    s.browsing = o.modern;
    con::Console& c = con::active();
    const bool ice = c.ice;
    formats::draw_on(c, p);
    c.ice = ice;  // as look_for set it: the file's flag, or the options' word
    pause(s);
    s.browsing = false;
    return !s.left;
}

void pause(State& s) {
    char pause[35];
    std::strcpy(pause, "\x1b[255D\x1b[0;1m[P\x1b[0mAU\x1b[1;30mSE]\x1b[0m");
    con::_setcursortype(0);
    dos::printf("%s", pause);
    if (!s.browsing) {
        con::getch();
    } else {
        static constexpr const char* keys[] = {
            "Up Down PgUp PgDn  look back through the picture",
            "Home End           its first and its last screen",
            "mouse wheel        three rows back or on",
            "Left Right         the columns out of sight",
            "Esc                back to the list",
            "any other key      on with the picture",
            "? F1               these keys",
        };
        constexpr int sideways = 3;  // the line of Left and Right, for a picture that fits
        con::Console& c = con::active();
        end_skip(s);
        // Where the view is goes on the prompt's row, and goes again with it.
        const int y = c.y;
        static con::WideRow row;
        const size_t row_bytes = size_t(c.width) * sizeof(con::Cell);
        std::memcpy(row.data(), con::row(c, y), row_bytes);
        static std::array<con::Rgb, con::max_cols> row_rgb;
        const bool had_rgb = c.rgb;
        if (had_rgb) std::memcpy(row_rgb.data(), con::rgb_row(c, y), size_t(c.width) * sizeof(con::Rgb));
        int key;
        // A taller terminal shows more of the picture while it waits here.
        fill_above(c, prompt_first(c, y));
        for (;;) {
            std::memcpy(con::row(c, y), row.data(), row_bytes);  // the line moves when the view pans
            if (had_rgb && c.rgb) std::memcpy(con::rgb_row(c, y), row_rgb.data(), size_t(c.width) * sizeof(con::Rgb));
            where_line(c, prompt_first(c, y), y);
            key = key_word(c);
            if ((key & 0xFF) == 0 && pans(c, key >> 8)) {
                pan(c, key >> 8);
                continue;
            }
            if (key == mouse::resized << 8) continue;
            if ((key & 0xFF) == 0 && scrolls(key >> 8)) key = look_back(c, key >> 8);
            if (key != '?' && key != 59 << 8) break;
            const char* shown[sizeof keys / sizeof *keys];
            int n = 0;
            for (int i = 0; i < int(sizeof keys / sizeof *keys); ++i)
                if (i != sideways || con::host::columns(c) < c.width) shown[n++] = keys[i];
            key_help(c, "Keys at the prompt", shown, n);
        }
        empty_above(c);
        std::memcpy(con::row(c, y), row.data(), row_bytes);
        if (had_rgb && c.rgb) std::memcpy(con::rgb_row(c, y), row_rgb.data(), size_t(c.width) * sizeof(con::Rgb));
        s.left = key == 27;
    }
    for (int i = 0; i < 33; ++i) dos::printf("\b");
}

void fade() {
    for (int pass = 0; pass < 25; ++pass) {
        for (int c = 1; c <= 79; c += 2) {
            con::window(c, 1, c, 25);
            con::insline();
            con::window(c + 1, 1, c + 1, 25);
            con::delline();
        }
    }
    con::window(1, 1, 80, 25);
}

}  // namespace display
