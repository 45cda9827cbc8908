#include "chooser.h"

#include <cstdio>
#include <cstring>

#include "ascii.h"
#include "bar.h"
#include "entries.h"
#include "kyx-pakv.h"
#include "dos_pack.h"
#include "options.h"
#include "pack.h"
#include "platform.h"
#include "sauce.h"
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

// Everything the chooser keeps between keys.
struct Chooser {
    Root roots[max_paths];
    Level levels[max_depth + 1];  // [0] is the top, all the PATHs together
    int depth = 0;
    pack::Lister lister;
    con::History history;  // the rows of the file being shown that left the screen
    char note[pack::why_max + 1] = "";  // about the list as a whole, for row 25
    uint8_t tail[sauce::tail_max]{};
    sauce::Record record;
    char screen[4096]{};  // the list's screen, under the file being shown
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
        if (r < 0) copy(ch.note, sizeof ch.note, why);
        if (r <= 0) break;
        if (e.kind == pack::Kind::file && !options().all && !entries::art_name(e.name)) continue;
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
void read_sauce(entries::Entry& e) {
    Chooser& ch = self();
    if (e.kind != pack::Kind::file || e.sauce != entries::Sauce::unread) return;
    size_t n = 0;
    uint64_t size = 0;
    char why[pack::why_max + 1] = "";
    if (!pack::tail(place_of(e), e.name, ch.tail, sizeof ch.tail, n, size, why)) {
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

void show_status(const Bar& b, bool look) {
    Chooser& ch = self();
    if (b.numf == 0) {
        status(nullptr, 0, 0, ch.note);
        return;
    }
    entries::Entry& e = entries::at(b.count);
    if (look) read_sauce(e);
    status(&e, b.count, b.numf, ch.note);
}

// Shows a file over the whole screen, then fades it and puts the list back.
void view(entries::Entry& e) {
    Chooser& ch = self();
    con::Console& c = con::active();
    read_sauce(e);
    window(1, 1, 80, 25);
    gettext(1, 1, 80, 25, ch.screen);
    char why[pack::why_max + 1] = "";
    FILE* fp = dos::fopen(place_of(e), e.name, e.sauce == entries::Sauce::read ? e.art_len : dos::whole, why);
    if (!fp && !e.why[0]) copy(e.why, sizeof e.why, why);
    const unsigned cost = c.byte_cost_us;  // the line speed is the file's, not the exit screen's
    look_for(e.name, e.ice);
    c.history = &ch.history;
    show(fp, e.name, 1, true);
    fade();
    puttext(1, 1, 80, 25, ch.screen);
    c.byte_cost_us = cost;
    c.ice = false;
    dos::out().ansi.ice_codes = false;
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

}  // namespace

bool prepare(char* why, int cap) {
    Chooser& ch = self();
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
    return true;
}

void choose() {
    Chooser& ch = self();
    directvideo = 1;
    _setcursortype(0);
    textbackground(BLACK);
    ch.depth = 0;
    window(35, 6, 46, 17);
    load();
    Bar b;
    relist(b, int16_t(entries::list().n), 0, 1);
    for (;;) {
        if (b.numf > 0) draw_bar(b);
        // The SAUCE is read only once no key is waiting: held keys stay quick.
        show_status(b, !con::kbhit(con::active()));

        int key = getch();
        if (key == 27) break;
        int scan = -1;
        if (key == 0) scan = getch();
        if (key == 8) {
            back_up(b);
            continue;
        }
        if (b.numf == 0) continue;

        if (key == 13) {
            entries::Entry& e = entries::at(b.count);
            if (e.kind == pack::Kind::file) view(e);
            else open_entry(b);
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
        } else if (key > ' ' && key < 0x7F) {
            jump(b, starting_with(b, key));
        }
    }
    window(1, 1, 80, 25);
}

}  // namespace kyx
