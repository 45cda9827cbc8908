#include "chooser.h"

#include <cstdio>
#include <cstring>

#include "art_file.h"
#include "ascii.h"
#include "bar.h"
#include "bintext.h"
#include "entries.h"
#include "formats.h"
#include "keyhelp.h"
#include "kyx-pakv.h"
#include "dos_pack.h"
#include "options.h"
#include "pack.h"
#include "platform.h"
#include "sauce.h"
#include "scrollback.h"
#include "status.h"

namespace kyx {

namespace {

// What each PATH names: a folder or archive lists its entries at the top,
// a file stands there itself (its folder in root, its name in file).
struct Root {
    pack::Kind kind = pack::Kind::none;
    pack::Place place;
    char file[pack::name_max + 1] = "";
};

// The places opened below the top, and where the bar stood in each one's
// parent, to stand there again on the way back.
constexpr int max_depth = 32;
struct Level {
    pack::Place place;
    int16_t count = 0, where = 1;
};

// The search typed after "/", kept for n and N.
constexpr int search_max = 40;
struct Search {
    char text[search_max + 1] = "";
    int len = 0;
};

// Everything the chooser keeps between keys.
struct Chooser {
    Root roots[max_paths];
    Level levels[max_depth + 1];  // [0] is the top, all the PATHs together
    int depth = 0;
    pack::Lister lister;
    con::History history;  // the rows of the file being shown that left the screen
    char note[pack::why_max + 1] = "";  // about the list as a whole, for row 25
    bool drawn_said = false;  // how the screen is drawn (text or pixels, and why) was on row 25
    uint8_t tail[sauce::tail_max]{};
    sauce::Record record;
    display::ArtFile art_file;  // a file of a picture format, read whole
    formats::Picture art;       // and drawn from here
    char screen[4096]{};  // the list's screen, under the file being shown
    // A FILE given alone: shown at once, then its folder's list with it highlighted.
    char alone[pack::name_max + 1] = "";
    Search search;
};
Chooser& self() {
    static constinit Chooser c;
    return c;
}

void copy(char* to, size_t cap, const char* from) { std::snprintf(to, cap, "%s", from); }

void list_place(const pack::Place& p, uint8_t from) {
    Chooser& ch = self();
    char why[pack::why_max + 1] = "";
    if (!pack::open(ch.lister, p, why)) {
        copy(ch.note, sizeof ch.note, why);
        return;
    }
    pack::Entry e;
    for (;;) {
        int r = pack::next(ch.lister, e, why);
        if (r < 0 || (r == 0 && ch.lister.left_out > 0)) copy(ch.note, sizeof ch.note, why);
        if (r <= 0) break;
        if (e.kind == pack::Kind::file && !options().all && !entries::art_name(e.name) &&
            !display::picture_inside(p, e.name) && std::strcmp(e.name, ch.alone) != 0)
            continue;
        if (!entries::add(e, from)) break;  // full: the rest is not even looked at
        if (e.encrypted) {
            entries::Entry& t = entries::at(entries::list().n - 1);
            copy(t.why, sizeof t.why, "encrypted: needs a password");
        }
    }
    pack::close(ch.lister);
}

// The entries of the current level into the list, sorted.
void load() {
    Chooser& ch = self();
    entries::clear();
    ch.note[0] = 0;
    if (ch.depth > 0) {
        list_place(ch.levels[ch.depth].place, 0);
    } else {
        for (int i = 0; i < options().npaths; ++i) {
            const Root& r = ch.roots[i];
            if (r.kind == pack::Kind::file) {
                pack::Entry e;
                copy(e.name, sizeof e.name, r.file);
                e.kind = pack::Kind::file;
                entries::add(e, uint8_t(i));
            } else {
                list_place(r.place, uint8_t(i));
            }
            if (entries::list().cut) break;
        }
    }
    if (entries::list().cut) {
        char cut[64];
        std::snprintf(cut, sizeof cut, "list cut at %d entries", max_files);
        copy(ch.note, sizeof ch.note, cut);
    }
    entries::sort();
}

const pack::Place& place_of(const entries::Entry& e) {
    Chooser& ch = self();
    return ch.depth > 0 ? ch.levels[ch.depth].place : ch.roots[e.from].place;
}

// SAUCE of a file, read once, when the bar first lands on it.
void read_record(entries::Entry& e) {
    Chooser& ch = self();
    size_t n = 0;
    uint64_t size = 0;
    char why[pack::why_max + 1] = "";
    ch.record = sauce::Record{};
    if (!pack::tail(place_of(e), e.name, ch.tail, sizeof ch.tail, n, size, why, e.key)) {
        e.sauce = entries::Sauce::failed;
        if (!e.why[0]) copy(e.why, sizeof e.why, why);  // an old zip without unzip says what to install
        return;
    }
    if (size >= pack::read_cap) copy(e.why, sizeof e.why, "shown up to its first 64 MiB");
    e.art_len = size;
    if (!sauce::parse(ch.tail, n, size, ch.record)) {
        e.sauce = entries::Sauce::none;
        return;
    }
    e.sauce = entries::Sauce::read;
    copy(e.title, sizeof e.title, ch.record.title);
    copy(e.author, sizeof e.author, ch.record.author);
    copy(e.group, sizeof e.group, ch.record.group);
    copy(e.date, sizeof e.date, ch.record.date);
    e.ice = sauce::ice(ch.record);
    int w = sauce::width(ch.record);
    e.width = uint16_t(w > 0 && w < 65536 ? w : 0);
    e.art_len = ch.record.art_len;
}

// Then what its first bytes say: which picture format, if any.
void read_sauce(entries::Entry& e) {
    if (e.kind != pack::Kind::file || e.sauce != entries::Sauce::unread) return;
    read_record(e);
    if (e.sauce == entries::Sauce::failed) return;
    Chooser& ch = self();
    char why[pack::why_max + 1];
    const formats::Hints h = display::hints(ch.record);
    e.hints = h;
    e.art = display::kind_of(place_of(e), e.name, e.art_len, h, ch.art_file, why);
    if (e.art == formats::Kind::none && !e.why[0]) copy(e.why, sizeof e.why, why[0] ? why : "not a picture");
    const uint8_t* d = ch.art_file.bytes;
    const size_t n = ch.art_file.n;
    switch (e.art) {
    case formats::Kind::xbin:
        if (n >= 11) e.art_width = uint16_t(d[5] | d[6] << 8), e.own_font = d[10] & 2;
        break;
    case formats::Kind::bintext: e.art_width = uint16_t(formats::bintext_width(h)); break;
    case formats::Kind::idf:
        if (n >= 12) e.art_width = uint16_t((d[8] | d[9] << 8) - (d[4] | d[5] << 8) + 1);
        e.own_font = true;
        break;
    case formats::Kind::adf: e.own_font = true; break;
    default: break;
    }
    if (formats::drawn_here(e.art)) e.width = 0;  // not wrapped: the first 80 columns are shown
}

// How the screen is drawn is said once, on the first row 25 without a
// note of its own.
void show_status(const Bar& b, bool look) {
    Chooser& ch = self();
    const char* n = ch.note;
    const char* drawn = options().drawn_note;
    if (!ch.drawn_said && !ch.note[0] && drawn && drawn[0]) {
        n = drawn;
        ch.drawn_said = true;
    }
    if (b.numf == 0) {
        status(nullptr, 0, 0, n);
        return;
    }
    entries::Entry& e = entries::at(b.count);
    if (look) read_sauce(e);
    status(&e, b.count, b.numf, n);
}

// Shows a file over the whole screen, then fades it and puts the list back.
void view(entries::Entry& e) {
    Chooser& ch = self();
    con::Console& c = con::active();
    read_sauce(e);
    char why[pack::why_max + 1] = "";
    if (e.art == formats::Kind::none) return;  // row 25 says why
    // Read before the screen is touched: a picture that cannot be drawn leaves the list as it is.
    if (formats::drawn_here(e.art) &&
        !display::read_picture(place_of(e), e.name, e.art_len, e.art, e.hints, ch.art_file, ch.art, why)) {
        copy(e.why, sizeof e.why, why);
        return;
    }
    window(1, 1, 80, 25);
    gettext(1, 1, 80, 25, ch.screen);
    const unsigned cost = c.byte_cost_us;  // the line speed is the file's, not the exit screen's
    c.history = &ch.history;
    if (formats::drawn_here(e.art)) {
        if (ch.art.why[0] && !e.why[0]) copy(e.why, sizeof e.why, ch.art.why);
        look_for(e.name, ch.art.ice);
        show_art(ch.art);
    } else {
        FILE* fp = dos::fopen(place_of(e), e.name, e.sauce == entries::Sauce::read ? e.art_len : dos::whole, why, e.key);
        if (!fp && !e.why[0]) copy(e.why, sizeof e.why, why);
        look_for(e.name, e.ice);
        show(fp, e.name, 1, true);
    }
    fade();
    puttext(1, 1, 80, 25, ch.screen);
    c.byte_cost_us = cost;
    c.ice = false;
    dos::out().ansi.ice_codes = false;
    // A file's 24-bit colours end with it, as the screen it drew does.
    dos::out().ansi.rgb_codes = false;
    dos::out().ansi.fg_rgb = dos::out().ansi.bg_rgb = 0;
    window(35, 6, 46, 17);
}

// Opens a folder or an archive of the list as a level of its own.
void open_entry(Bar& b) {
    Chooser& ch = self();
    entries::Entry& e = entries::at(b.count);
    if (ch.depth == max_depth) {
        copy(e.why, sizeof e.why, "folders nested too deep");
        return;
    }
    pack::Place p = place_of(e);
    pack::Entry pe;
    copy(pe.name, sizeof pe.name, e.name);
    pe.kind = e.kind;
    char why[pack::why_max + 1] = "";
    if (!pack::enter(p, pe, why)) {
        copy(e.why, sizeof e.why, why);
        return;
    }
    ch.levels[ch.depth].count = b.count;
    ch.levels[ch.depth].where = b.where;
    ++ch.depth;
    ch.levels[ch.depth].place = p;
    load();
    relist(b, int16_t(entries::list().n), 0, 1);
}

void back_up(Bar& b) {
    Chooser& ch = self();
    if (ch.depth == 0) return;
    --ch.depth;
    load();
    relist(b, int16_t(entries::list().n), ch.levels[ch.depth].count, ch.levels[ch.depth].where);
}

// The next name after the bar's that starts with key, round to the top.
int16_t starting_with(const Bar& b, int key) {
    for (int k = 1; k <= b.numf; ++k) {
        int16_t i = int16_t((b.count + k) % b.numf);
        if (ascii::upper(uint8_t(entries::at(i).name[0])) == ascii::upper(uint8_t(key))) return i;
    }
    return -1;
}

bool holds(const char* name, const char* text) {
    for (; *name; ++name) {
        int i = 0;
        while (text[i] && ascii::upper(uint8_t(name[i])) == ascii::upper(uint8_t(text[i]))) ++i;
        if (!text[i]) return true;
    }
    return !*text;
}

// The first name holding the search text from the bar's on in the
// direction step (1 on, -1 back), round the list; with from_next the
// bar's own name comes last.
int16_t find(const Bar& b, int step, bool from_next) {
    const Search& search = self().search;
    if (search.len == 0) return -1;
    for (int k = from_next ? 1 : 0; k <= b.numf; ++k) {
        int16_t i = int16_t(((b.count + step * k) % b.numf + b.numf) % b.numf);
        if (holds(entries::at(i).name, search.text)) return i;
    }
    return -1;
}

// "/" then text: the bar follows the first name holding it, Enter keeps
// it there, Esc (or Backspace past the start) puts it back.
void search_keys(Bar& b) {
    const int16_t origin = b.count;
    Search& search = self().search;
    search = Search{};
    bool found = true;
    for (;;) {
        if (b.numf > 0) draw_bar(b);
        search_line(search.text, found);
        int key = getch();
        if (key == 0) {
            getch();
            continue;
        }
        if (key == 13) return;
        if (key == 27 || (key == 8 && search.len == 0)) {
            jump(b, origin);
            return;
        }
        if (key == 8) {
            search.text[--search.len] = 0;
        } else if (key >= ' ' && key != 0x7F && search.len < search_max) {
            search.text[search.len++] = char(key);
            search.text[search.len] = 0;
        } else {
            continue;
        }
        if (b.numf == 0) continue;
        // From the name the bar stood on, so that a longer text keeps its match.
        Bar from = b;
        from.count = origin;
        int16_t i = find(from, 1, true);
        found = i >= 0 || search.len == 0;
        jump(b, i >= 0 ? i : origin);
    }
}

void show_keys() {
    static constexpr const char* lines[] = {
        "Up Down PgUp PgDn Home End   move the bar",
        "Enter Right  show a file, open a folder or archive",
        "Backspace Left  up a level",
        "Esc          up a level; at the top, leave",
        "q            leave",
        "/            find a name holding what you type",
        "n N          the next or the last name holding it",
        "a letter     the next name starting with it",
        "mouse        click: choose; double click: open;",
        "             wheel: move the bar",
        "? F1         these keys",
    };
    display::key_help(con::active(), "Keys of the list", lines, int(sizeof lines / sizeof *lines));
}

// The entry under a list row the mouse pressed (1-11), -1 for none.
int16_t under(const Bar& b, int list_row) {
    if (list_row < 1 || list_row > 11) return -1;
    int i = b.count - (b.where - 1) + list_row - 1;
    return i < b.numf ? int16_t(i) : int16_t(-1);
}

void open_or_view(Bar& b) {
    entries::Entry& e = entries::at(b.count);
    if (e.kind == pack::Kind::file) view(e);
    else open_entry(b);
}

}  // namespace

bool prepare(char* why, int cap) {
    Chooser& ch = self();
    ch.alone[0] = 0;
    for (int i = 0; i < options().npaths; ++i) {
        const char* path = options().paths[size_t(i)];
        Root& r = ch.roots[i];
        r = Root{};
        char reason[pack::why_max + 1] = "";
        r.kind = pack::kind_of(path, reason);
        if (r.kind == pack::Kind::none) {
            std::snprintf(why, size_t(cap), "%s", reason);
            return false;
        }
        if (std::strlen(path) > size_t(pack::path_max)) {
            std::snprintf(why, size_t(cap), "path too long: %.60s...", path);
            return false;
        }
        std::strcpy(r.place.disk, path);
        r.place.in_archive = r.kind == pack::Kind::archive;
        if (r.kind == pack::Kind::file) {
            // Its folder is where it is read from; its name is its entry.
            char* slash = std::strrchr(r.place.disk, '/');
            const char* name = slash ? slash + 1 : r.place.disk;
            copy(r.file, sizeof r.file, name);
            if (!slash) std::strcpy(r.place.disk, ".");
            else if (slash == r.place.disk) slash[1] = 0;
            else *slash = 0;
        }
    }
    if (options().npaths == 1 && ch.roots[0].kind == pack::Kind::file) {
        copy(ch.alone, sizeof ch.alone, ch.roots[0].file);
        ch.roots[0].kind = pack::Kind::folder;
    }
    return true;
}

bool file_alone() { return self().alone[0] != 0; }

void choose() {
    Chooser& ch = self();
    directvideo = 1;
    _setcursortype(0);
    textbackground(BLACK);
    ch.depth = 0;
    ch.search = Search{};
    window(35, 6, 46, 17);
    load();
    Bar b;
    relist(b, int16_t(entries::list().n), 0, 1);
    if (ch.alone[0]) {
        for (int16_t i = 0; i < b.numf; ++i) {
            if (std::strcmp(entries::at(i).name, ch.alone) != 0) continue;
            relist(b, b.numf, i, int16_t(b.numf <= 11 || i < 5 ? i + 1 : 6));
            draw_bar(b);
            view(entries::at(i));
            break;
        }
    }
    for (;;) {
        if (b.numf > 0) draw_bar(b);
        // The SAUCE is read only once no key is waiting: held keys stay quick.
        show_status(b, !con::kbhit(con::active()));

        int key = getch();
        int scan = -1;
        if (key == 0) scan = getch();
        if (key == 27) {
            if (ch.depth == 0) break;
            back_up(b);
            continue;
        }
        if (key == 'q') break;
        if (key == 8 || scan == 75) {
            back_up(b);
            continue;
        }
        if (key == '?' || scan == 59) {
            show_keys();
            continue;
        }
        if (key == '/') {
            search_keys(b);
            continue;
        }
        if (b.numf == 0) continue;

        if (key == 13 || scan == 77) {
            open_or_view(b);
        } else if (scan == 72) {
            bar_up(b);
        } else if (scan == 80) {
            bar_down(b);
        } else if (scan == 73) {
            page_up(b);
        } else if (scan == 81) {
            page_down(b);
        } else if (scan == 71) {
            jump(b, 0);
        } else if (scan == 79) {
            jump(b, int16_t(b.numf - 1));
        } else if (scan == display::mouse::wheel_up) {
            jump(b, int16_t(b.count > 3 ? b.count - 3 : 0));
        } else if (scan == display::mouse::wheel_down) {
            jump(b, int16_t(b.count + 3 < b.numf ? b.count + 3 : b.numf - 1));
        } else if (scan > 0 && display::mouse::row_of(scan)) {
            int16_t i = under(b, display::mouse::row_of(scan) - 5);  // the list's rows are screen rows 6-16
            if (i < 0) continue;
            jump(b, i);
            if (display::mouse::is_double(scan)) {
                draw_bar(b);
                open_or_view(b);
            }
        } else if ((key == 'n' || key == 'N') && ch.search.len > 0) {
            jump(b, find(b, key == 'n' ? 1 : -1, true));
        } else if (key > ' ' && key < 0x7F) {
            jump(b, starting_with(b, key));
        }
    }
    window(1, 1, 80, 25);
}

}  // namespace kyx
