#include "chooser.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "art_file.h"
#include "ascii.h"
#include "bar.h"
#include "bintext.h"
#include "entries.h"
#include "formats.h"
#include "image_view.h"
#include "images.h"
#include "keyhelp.h"
#include "kyx-pakv.h"
#include "listview.h"
#include "ansi.h"
#include "on_console.h"
#include "dos_pack.h"
#include "options.h"
#include "pack.h"
#include "platform.h"
#include "sauce.h"
#include "scrollback.h"
#include "status.h"
#include "sweep.h"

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
    char note[pack::why_max + 1] = "";  // about the list as a whole, for row 25
    bool drawn_said = false;  // how the screen is drawn (text or pixels, and why) was on row 25
    uint8_t tail[sauce::tail_max]{};
    sauce::Record record;
    char screen[4096]{};  // the list's screen, under the file being shown
    // A FILE given alone: shown at once, then its folder's list with it highlighted.
    char alone[pack::name_max + 1] = "";
    Search search;
    // The current level's archive read through between keys: at the top,
    // each PATH that is one in turn (root), below it the level's place.
    pack::Sweep sweep;
    int sweep_root = -1;
    int sweep_at = 0;  // the listed entry it has reached
    bool swept = false;  // the level's archives are read through, or were never to be
    // Which archives libarchive walks (where reading one member means
    // reading all before it): at the top each PATH, below it the level.
    bool walked[max_paths]{};
    bool level_walked = false;
    // Tab: the list view over the whole terminal, the chooser's screen kept
    // under it. Beside the list on a wide terminal, else above it where it
    // leaves rows: the pack's FILE_ID.DIZ and the highlighted picture's
    // first screen.
    con::Console preview{};
    const entries::Entry* previewed = nullptr;
    bool listing = false;
    listview::View lv;
    char chooser_screen[4096]{};
    // Opening a member: when it began, and whether row 25 says so.
    uint64_t busy_since_us = 0;
    int busy_turn = -1;  // -1: not shown yet
};
Chooser& self() {
    static constinit Chooser c;
    return c;
}
// The chooser's pictures, all zero until used: apart from the rest, whose
// defaults are not, they take no room in the program's file.
struct Pictures {
    con::History history;  // the rows of the file being shown that left the screen
    con::Above above;      // and those of them a tall terminal shows at a prompt
    display::ArtFile art_file;  // a file of a picture format, read whole
    formats::Picture art;       // and drawn from here
};
Pictures& pictures() {
    static constinit Pictures p;
    return p;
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
            images::by_name(e.name) == images::Format::none && !display::picture_inside(p, e.name) &&
            std::strcmp(e.name, ch.alone) != 0)
            continue;
        if (!entries::add(e, from)) break;  // full: the rest is not even looked at
        if (e.encrypted) {
            entries::Entry& t = entries::at(entries::list().n - 1);
            copy(t.why, sizeof t.why, "encrypted: needs a password");
        }
    }
    pack::close(ch.lister);
}

void start_sweep();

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
    self().previewed = nullptr;
    self().sweep_root = -1;
    start_sweep();
}

const pack::Place& place_of(const entries::Entry& e) {
    Chooser& ch = self();
    return ch.depth > 0 ? ch.levels[ch.depth].place : ch.roots[e.from].place;
}

// What a file's last bytes say: its SAUCE, into the entry and ch.record.
void take_record(entries::Entry& e, const uint8_t* tail, size_t n, uint64_t size) {
    Chooser& ch = self();
    ch.record = sauce::Record{};
    if (e.size == 0) e.size = size;  // a folder's files are sized here
    if (size >= pack::read_cap) copy(e.why, sizeof e.why, "shown up to its first 64 MiB");
    e.art_len = size;
    if (!sauce::parse(tail, n, size, ch.record)) {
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
    if (ch.record.data_type == 1) e.height = ch.record.tinfo[1];  // character art: its lines
    e.art_len = ch.record.art_len;
}

// An image has no SAUCE: its header says what it is.
void read_image(entries::Entry& e, images::Format by) {
    e.sauce = entries::Sauce::none;
    e.art = formats::Kind::none;
    const images::Info info = image_header(place_of(e), e.name, e.key);
    e.image = info.format != images::Format::none ? info.format : by;
    e.image_w = info.w;
    e.image_h = info.h;
    if (info.why[0] && !e.why[0]) copy(e.why, sizeof e.why, info.why);
}

// Then what its first bytes say (d, n of them, up to its SAUCE): which
// picture format it is, its width and whether it has a font.
void take_kind(entries::Entry& e, formats::Kind kind, const char* why, const uint8_t* d, size_t n) {
    e.art = kind;
    if (e.art == formats::Kind::none && !e.why[0]) copy(e.why, sizeof e.why, why[0] ? why : "not a picture");
    const formats::Hints& h = e.hints;
    switch (e.art) {
    case formats::Kind::xbin:
        if (n >= 11) e.art_width = uint16_t(d[5] | d[6] << 8), e.height = uint16_t(d[7] | d[8] << 8), e.own_font = d[10] & 2;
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

// SAUCE and kind of a file, read once, when the bar first lands on it
// (where no sweep reads them) or it is opened.
void read_sauce(entries::Entry& e) {
    Pictures& pic = pictures();
    if (e.kind != pack::Kind::file || e.sauce != entries::Sauce::unread) return;
    if (const images::Format by = images::by_name(e.name); by != images::Format::none) {
        read_image(e, by);
        return;
    }
    Chooser& ch = self();
    size_t n = 0;
    uint64_t size = 0;
    char why[pack::why_max + 1] = "";
    if (!pack::tail(place_of(e), e.name, ch.tail, sizeof ch.tail, n, size, why, e.key)) {
        e.sauce = entries::Sauce::failed;
        if (!e.why[0]) copy(e.why, sizeof e.why, why);  // an old zip without unzip says what to install
        return;
    }
    take_record(e, ch.tail, n, size);
    e.hints = display::hints(ch.record);
    const formats::Kind kind = display::kind_of(place_of(e), e.name, e.art_len, e.hints, pic.art_file, why, e.key);
    // An image under another name (a JPEG called .ANS, any name with
    // --all), known by its first bytes.
    if (kind == formats::Kind::none && !why[0]) {
        if (const images::Format f = images::sniff(pic.art_file.bytes, pic.art_file.n); f != images::Format::none) {
            read_image(e, f);
            return;
        }
    }
    take_kind(e, kind, why, pic.art_file.bytes, pic.art_file.n);
}

uint64_t now_us() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1'000'000 + uint64_t(ts.tv_nsec) / 1000;
}

// Row 25 while a member takes long to open: after 150 ms, a turning sign.
constexpr uint64_t busy_after_us = 150'000;
void busy_tick(void*) {
    Chooser& ch = self();
    const uint64_t t = now_us() - ch.busy_since_us;
    if (t < busy_after_us) return;
    const int turn = int(t / 100'000) % 4;
    if (turn == ch.busy_turn) return;
    ch.busy_turn = turn;
    busy_line("|/-\\"[turn]);
    con::poll(con::active());
}

void busy_begin() {
    Chooser& ch = self();
    ch.busy_since_us = now_us();
    ch.busy_turn = -1;
    pack::watch() = pack::Watch{busy_tick, nullptr};
}
void busy_end() { pack::watch() = pack::Watch{}; }

// The level's archives, read through from the first.
void start_sweep() {
    Chooser& ch = self();
    ch.sweep_at = 0;
    ch.swept = true;
    pack::stop(ch.sweep);
    if (ch.depth > 0) {
        ch.sweep_root = 0;
        ch.swept = !pack::start(ch.sweep, ch.levels[ch.depth].place);
        ch.level_walked = !ch.swept;
        return;
    }
    for (int i = ch.sweep_root + 1; i < options().npaths; ++i) {
        ch.walked[i] = false;
        if (ch.roots[i].kind != pack::Kind::archive) continue;
        ch.sweep_root = i;
        if (pack::start(ch.sweep, ch.roots[i].place)) {
            ch.walked[i] = true;
            ch.swept = false;
            return;
        }
    }
}

// Whether the level's files in e's place are read by the sweep, not one by one.
bool sweeping(const entries::Entry& e) {
    Chooser& ch = self();
    if (ch.swept) return false;
    return ch.depth > 0 || (ch.roots[e.from].kind == pack::Kind::archive && e.from >= ch.sweep_root);
}

// The file the sweep read through, into its entry if it is listed: that
// entry, or null.
const entries::Entry* take_swept() {
    Chooser& ch = self();
    const pack::Sweep& s = ch.sweep;
    const int n = entries::list().n;
    const int from = ch.depth > 0 ? 0 : ch.sweep_root;
    for (; ch.sweep_at < n; ++ch.sweep_at) {
        entries::Entry& e = entries::listed(ch.sweep_at);
        if (e.from < from || e.kind != pack::Kind::file) continue;
        if (e.from > from || e.key > s.e.key) return nullptr;
        if (e.key == s.e.key && std::strcmp(e.name, s.e.name) == 0) break;
    }
    if (ch.sweep_at >= n) return nullptr;
    entries::Entry& e = entries::listed(ch.sweep_at++);
    if (e.sauce != entries::Sauce::unread) return nullptr;
    if (s.failed) return nullptr;  // left for the bar to read, and say why
    // An image's header is read by the bar's own look, as on disk.
    if (images::by_name(e.name) != images::Format::none || images::sniff(s.head, s.head_n) != images::Format::none)
        return nullptr;
    size_t tn = 0;
    pack::tail_of(s, ch.tail, tn);
    take_record(e, ch.tail, tn, s.size);
    e.hints = display::hints(ch.record);
    const size_t hn = s.head_n < e.art_len ? s.head_n : size_t(e.art_len);
    take_kind(e, formats::detect(s.head, hn, e.hints, e.name), "", s.head, hn);
    return &e;
}

void show_status(const Bar& b, bool look);

// The bar where it is: on the chooser's list, or the list view drawn anew.
void fill_preview(Bar& b);

// The list view's frame as the host is now: the console as wide as its
// layout, the rows above as many.
void lay_out(const Bar& b) {
    Chooser& ch = self();
    con::Console& c = con::active();
    const listview::Layout l = listview::layout(c.view_rows, c.view_cols, b.numf);
    if (c.width != l.width) {
        con::set_width(c, l.width);
        window(35, 6, 46, 17);
        ch.previewed = nullptr;  // its rows were in the history the width clears
    }
    pictures().above.width = c.width;
    pictures().above.n = l.lines - con::rows;
    ch.lv.l = l;
}

void redraw(Bar& b) {
    Chooser& ch = self();
    con::active().lays_out = ch.listing;
    if (ch.listing) {
        lay_out(b);
        listview::draw(ch.lv, pictures().above, b.count, b.numf);
        fill_preview(b);
        return;
    }
    pictures().above.n = 0;
    ch.previewed = nullptr;
    if (b.numf > 0) draw_bar(b);
}

// Whether e lies in an archive where reading it costs all before it.
bool walked(const entries::Entry& e) {
    Chooser& ch = self();
    return ch.depth > 0 ? ch.level_walked : ch.walked[e.from];
}

constexpr int preview_rows = con::rows;
constexpr size_t preview_bytes = 16384;  // a first screen, and more

// The first screen of a picture: its bytes through a console of its own,
// whose rows that scrolled off go to the history, then the rows from the
// top. False when it cannot be read (or costs a walk through an archive).
bool render_preview(entries::Entry& e) {
    Chooser& ch = self();
    Pictures& pic = pictures();
    con::Console& p = ch.preview;
    con::reset(p);
    con::clear(pic.history);
    p.history = &pic.history;
    p.byte_cost_us = 0;
    if (e.kind != pack::Kind::file || walked(e)) return false;
    read_sauce(e);
    if (e.art == formats::Kind::none) return false;
    char why[pack::why_max + 1];
    if (formats::drawn_here(e.art)) {
        if (!display::read_picture(place_of(e), e.name, e.art_len, e.art, e.hints, pic.art_file, pic.art, why))
            return false;
        formats::draw_on(p, pic.art);
        return true;
    }
    if (!display::read_bytes(place_of(e), e.name, e.art_len, preview_bytes, pic.art_file, why)) return false;
    // As the DOS layer writes a text-mode file: no CR, LF as CR LF, Ctrl-Z its end.
    ansi::State st;
    static constexpr uint8_t crlf[] = {'\r', '\n'};
    const char* dot = std::strrchr(e.name, '.');
    const bool marks = dot && ascii::compare_nocase(dot, ".KYX") == 0;  // "%" a pause, never shown
    for (size_t i = 0; i < pic.art_file.n && pic.history.count < preview_rows; ++i) {
        const uint8_t b = pic.art_file.bytes[i];
        if (b == 0x1A) break;
        if (b == '\r' || (marks && b == '%')) continue;
        if (b == '\n') ansi::write(p, st, crlf, 2);
        else ansi::put(p, st, b);
    }
    return true;
}

// A line of text as cells, control bytes as glyphs, cut to w.
void text_row(con::Cell* r, const uint8_t* s, size_t n, int w) {
    for (int x = 0; x < w && x < int(n); ++x) r[x] = con::Cell{s[x], 0x07};
}

// The DIZ and the preview: beside the list, the DIZ from the top and the
// picture's first screen under it where preview_min rows are left; above
// it, as much of that screen as there is room for and the DIZ over it
// where the screen leaves rows.
void fill_preview(Bar& b) {
    Chooser& ch = self();
    Pictures& pic = pictures();
    con::Console& c = con::active();
    const listview::Layout& l = ch.lv.l;
    const int rows = l.side ? l.lines - 1 : l.head - 1;
    const int x0 = l.side ? listview::side_x - 1 : 0;  // 0-based
    const int w = l.side ? l.width - x0 : con::cols;
    auto at = [&](int y) { return listview::frame_row(c, pic.above, l, 1 + y) + x0; };
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < w; ++x) at(y)[x] = con::Cell{' ', 0x07};
    if (rows < 1 || b.numf == 0) {
        ch.previewed = nullptr;
        return;
    }
    entries::Entry& e = entries::at(b.count);
    if (ch.previewed != &e) {
        ch.previewed = &e;
        if (!render_preview(e)) con::reset(ch.preview);
    }
    int n = 0;
    // The DIZ: the first entry after the folders, where the list has one.
    int diz_rows = l.side ? rows : rows - preview_rows;
    for (int i = 0; i < b.numf && diz_rows > 0; ++i) {
        entries::Entry& d = entries::at(i);
        if (d.kind == pack::Kind::folder) continue;
        if (ascii::compare_nocase(d.name, "FILE_ID.DIZ") != 0 || walked(d)) break;
        // Its own bytes: the preview's are in the chooser's art file.
        static pack::Reader r;
        static uint8_t diz[4096];
        size_t got = 0;
        if (pack::open(r, place_of(d), d.name, d.key)) {
            for (long k; got < sizeof diz && (k = pack::read(r, diz + got, sizeof diz - got)) > 0;) got += size_t(k);
            pack::close(r);
        }
        size_t from = 0;
        for (size_t j = 0; j <= got && n < diz_rows; ++j) {
            if (j < got && diz[j] != '\n' && diz[j] != 0x1A) continue;
            size_t len = j - from;
            if (len > 0 && diz[from + len - 1] == '\r') --len;
            text_row(at(n++), diz + from, len, w);
            from = j + 1;
            if (j < got && diz[j] == 0x1A) break;
        }
        break;
    }
    if (n > 0) ++n;  // a blank row between
    if (rows - n < listview::preview_min) return;
    const int kept = pic.history.count;
    const size_t cut = size_t(w < con::cols ? w : con::cols) * sizeof(con::Cell);
    for (int y = 0; y < preview_rows && n < rows; ++y, ++n) {
        const con::Cell* from = y < kept ? con::row(pic.history, y) : con::row(ch.preview, y - kept + 1);
        std::memcpy(at(n), from, cut);
    }
}

// The list view's rows in sight, read where no sweep reads them, until a key comes.
void read_in_sight(Bar& b) {
    Chooser& ch = self();
    if (!ch.listing) return;
    con::Console& c = con::active();
    for (int r = 0; r < ch.lv.l.rows() && !con::kbhit(c); ++r) {
        const int i = ch.lv.top + r;
        if (i >= b.numf) break;
        entries::Entry& e = entries::at(i);
        if (e.kind != pack::Kind::file || e.sauce != entries::Sauce::unread || sweeping(e)) continue;
        read_sauce(e);
        listview::draw(ch.lv, pictures().above, b.count, b.numf);
        if (con::poll(c)) break;
    }
}

// Between keys: the sweep reads on, a piece at a time, until a key comes.
void read_ahead(Bar& b) {
    Chooser& ch = self();
    con::Console& c = con::active();
    while (!ch.swept && !con::poll(c)) {
        const int r = pack::step(ch.sweep, pack::sweep_piece);
        if (r == 0) continue;
        if (r > 0) {
            const entries::Entry* e = take_swept();
            if (e && b.numf > 0 && e == &entries::at(b.count)) show_status(b, false);
            if (e && ch.listing) listview::draw(ch.lv, pictures().above, b.count, b.numf);
            continue;
        }
        ch.swept = true;
        if (ch.depth == 0) start_sweep();  // the next PATH that is an archive
        if (ch.swept) show_status(b, !con::kbhit(c));  // what the sweep left out is read where the bar is
    }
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
    if (look && !sweeping(e)) read_sauce(e);
    status(&e, b.count, b.numf, n);
}

// Shows a file over the whole screen, then fades it and puts the list back.
void view(entries::Entry& e) {
    Chooser& ch = self();
    Pictures& pic = pictures();
    con::Console& c = con::active();
    // The preview's rows go: the picture is built up on the screen alone.
    pic.above.n = 0;
    ch.previewed = nullptr;
    busy_begin();
    read_sauce(e);
    char why[pack::why_max + 1] = "";
    if (e.image != images::Format::none) {
        busy_end();
        // Shown over the list, which stays beneath: no fade, nothing to put back.
        show_image(place_of(e), e.name, e.key, why, int(sizeof why));
        if (why[0]) copy(e.why, sizeof e.why, why);
        return;
    }
    if (e.art == formats::Kind::none) {
        busy_end();
        return;  // row 25 says why
    }
    // Read before the screen is touched: a picture that cannot be drawn leaves the list as it is.
    if (formats::drawn_here(e.art) &&
        !display::read_picture(place_of(e), e.name, e.art_len, e.art, e.hints, pic.art_file, pic.art, why, e.key)) {
        busy_end();
        copy(e.why, sizeof e.why, why);
        return;
    }
    // The list view fades from its 80 columns at the left.
    c.lays_out = false;
    if (c.width != con::cols) con::set_width(c, con::cols);
    window(1, 1, 80, 25);
    gettext(1, 1, 80, 25, ch.screen);
    const unsigned cost = c.byte_cost_us;  // the line speed is the file's, not the exit screen's
    c.history = &pic.history;
    c.above = &pic.above;
    if (formats::drawn_here(e.art)) {
        busy_end();
        if (pic.art.why[0] && !e.why[0]) copy(e.why, sizeof e.why, pic.art.why);
        look_for(e.name, pic.art.ice, pic.art.width);
        show_art(pic.art);
    } else {
        FILE* fp = dos::fopen(place_of(e), e.name, e.sauce == entries::Sauce::read ? e.art_len : dos::whole, why, e.key);
        busy_end();
        if (!fp && !e.why[0]) copy(e.why, sizeof e.why, why);
        look_for(e.name, e.ice, e.width);
        show(fp, e.name, 1, true);
    }
    // The list is 80 columns: a wider picture fades from the 80 in sight at the left.
    if (c.width != con::cols) con::set_width(c, con::cols, c.pan + 1);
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
    pe.key = e.key;  // of two inner archives of one name, this one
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
        redraw(b);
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
        "Tab          the list view: titles, authors, groups",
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

// Tab: into the list view, the chooser's screen kept; back, the chooser
// as it was with the bar where the list view left it.
void toggle_view(Bar& b) {
    Chooser& ch = self();
    window(1, 1, 80, 25);
    if (!ch.listing) {
        gettext(1, 1, 80, 25, ch.chooser_screen);
        ch.listing = true;
        window(35, 6, 46, 17);
        return;
    }
    ch.listing = false;
    pictures().above.n = 0;
    if (con::active().width != con::cols) con::set_width(con::active(), con::cols);
    puttext(1, 1, 80, 25, ch.chooser_screen);
    window(35, 6, 46, 17);
    relist(b, b.numf, b.count, b.where);
}

// The keys that move the bar differently in the list view: a row, its
// pages, the mouse on its rows. False for the rest, which act as in the
// chooser.
bool list_keys(Bar& b, int scan) {
    Chooser& ch = self();
    const int page = ch.lv.l.rows() - 1;
    const int last = b.numf - 1;
    switch (scan) {
    case 72: jump(b, int16_t(b.count > 0 ? b.count - 1 : 0)); return true;
    case 80: jump(b, int16_t(b.count < last ? b.count + 1 : last)); return true;
    case 73: jump(b, int16_t(b.count > page ? b.count - page : 0)); return true;
    case 81: jump(b, int16_t(b.count + page < last ? b.count + page : last)); return true;
    default: break;
    }
    if (scan > 0 && (display::mouse::row_of(scan) || display::mouse::above(scan))) {
        const int y = display::mouse::above(scan) ? 1 - con::active().click_above : display::mouse::row_of(scan);
        const int i = listview::entry_at(ch.lv, y, b.numf);
        if (i < 0) return true;
        jump(b, int16_t(i));
        if (display::mouse::is_double(scan)) {
            redraw(b);
            open_or_view(b);
        }
        return true;
    }
    return false;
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
    Pictures& pic = pictures();
    directvideo = 1;
    _setcursortype(0);
    textbackground(BLACK);
    ch.depth = 0;
    ch.search = Search{};
    ch.listing = false;
    ch.lv = listview::View{};
    ch.previewed = nullptr;
    pic.above.n = 0;
    con::active().above = &pic.above;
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
        redraw(b);
        // The SAUCE is read only once no key is waiting: held keys stay quick.
        show_status(b, !con::kbhit(con::active()));
        read_in_sight(b);
        read_ahead(b);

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
        if (key == 9) {
            toggle_view(b);
            continue;
        }
        if (b.numf == 0) continue;
        if (ch.listing && list_keys(b, scan)) continue;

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
    // Left from the list view: what comes after is on the 80 x 25 screen.
    pic.above.n = 0;
    con::active().lays_out = false;
    if (con::active().width != con::cols) con::set_width(con::active(), con::cols);
    window(1, 1, 80, 25);
}

}  // namespace kyx
