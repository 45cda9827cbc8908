/*
 * Writes row 25 of the active console straight into its cells, as an entry's details, a sign for a
 * slow opening or a search being typed. Each form blanks the row, then appends pieces through a
 * Line, which moves right until it meets its margin. Text for the right edge has a Line of its
 * own, and the left one ends where that begins.
 */
#include "status.h"

#include <cstdio>
#include <cstring>

#include "console.h"
#include "formats.h"
#include "images.h"
#include "options.h"
#include "sauce.h"

namespace kyx {

namespace {

constexpr int y = 25;
// The low four bits are the foreground and the high ones the background, so all of these stand on
// black.
constexpr uint8_t name_attr = 0x0F, text_attr = 0x07, dim_attr = 0x08, title_attr = 0x0B, warn_attr = 0x0E,
                  fault_attr = 0x0C;

// Cells written left to right on row 25, up to a right margin.
struct Line {
    con::Cell* row;
    int x = 0, end = con::cols;
    bool cut = false;  // something did not fit
};

// Bytes as glyphs: a name's control bytes are shown, never acted on.
void put(Line& l, const char* s, uint8_t attr) {
    // Text that fits exactly leaves cut alone; one byte more sets it, and later pieces do not
    // clear it.
    for (; *s && l.x < l.end; ++s) l.row[l.x++] = con::Cell{uint8_t(*s), attr};
    if (*s) l.cut = true;
}

void gap(Line& l) { put(l, "  ", text_attr); }

void date(Line& l, const char* d) {
    char s[sauce::date_text_max];
    put(l, sauce::date_text(d, s), dim_attr);
}

}  // namespace

// note must not be null, since its first byte is read. pos counts from 0 and is shown from 1.
void status(const entries::Entry* e, int pos, int n, const char* note) {
    con::Console& c = con::active();
    con::Cell* row = con::row(c, y);
    for (int x = 0; x < con::cols; ++x) row[x] = con::Cell{' ', text_attr};
    con::clear_rgb(c, 1, con::cols, y);

    char where[24] = "";
    if (e) std::snprintf(where, sizeof where, " %d/%d", pos + 1, n);
    const int wlen = int(std::strlen(where));
    Line l{row};
    // The position is measured first to keep its room: " 3/120" takes 6 cells, so the details end
    // after 74 of 80.
    l.end = con::cols - wlen;
    Line right{row};
    right.x = con::cols - wlen;
    put(right, where, text_attr);

    if (!e) {
        put(l, note[0] ? note : "nothing to show here", note[0] ? fault_attr : text_attr);
        return;
    }
    put(l, e->name, name_attr);
    if (e->kind == pack::Kind::folder) put(l, "/", name_attr);
    if (e->kind == pack::Kind::archive) {
        gap(l);
        put(l, "archive", dim_attr);
    }
    if (e->why[0]) {
        gap(l);
        put(l, e->why, fault_attr);
    }
    if (note[0]) {
        gap(l);
        put(l, note, fault_attr);
    }
    if (e->image != images::Format::none && e->image_w > 0 && !e->why[0]) {
        char f[64];
        std::snprintf(f, sizeof f, "%s image, %u x %u", images::name_of(e->image), unsigned(e->image_w),
                      unsigned(e->image_h));
        gap(l);
        put(l, f, dim_attr);
    }
    if (formats::drawn_here(e->art)) {
        char f[64];
        gap(l);
        put(l, formats::name_of(e->art), dim_attr);
        // A picture is cut, not rewrapped: 200 columns with --columns 132 reads "200 columns, the
        // first 132 shown".
        const int shown = con::clamp_width(options().columns ? options().columns : e->art_width);
        if (e->art_width > shown) {
            std::snprintf(f, sizeof f, " %d columns, the first %d shown", e->art_width, shown);
            put(l, f, warn_attr);
        } else if (e->art_width > con::cols) {
            std::snprintf(f, sizeof f, " %d columns", e->art_width);
            put(l, f, dim_attr);
        }
        if (e->own_font) put(l, ", own font drawn as CP437", warn_attr);
    }
    const int at = con::clamp_width(options().columns ? options().columns : e->width);
    // An entry of at most 80 columns is mentioned only when --columns changes its width: 40 with
    // --columns 80 reads "40 columns, shown at 80".
    if (e->width > con::cols || (e->width > 0 && options().columns && at != e->width)) {
        char w[48];
        if (at == e->width) std::snprintf(w, sizeof w, "%d columns", e->width);
        else std::snprintf(w, sizeof w, "%d columns, shown at %d", e->width, at);
        gap(l);
        put(l, w, at == e->width ? dim_attr : warn_attr);
    }
    if (e->title[0]) {
        gap(l);
        put(l, e->title, title_attr);
    }
    if (e->author[0]) {
        put(l, e->title[0] ? " by " : "  by ", dim_attr);
        put(l, e->author, text_attr);
    }
    if (e->group[0]) {
        // The separator depends on what came before: "Title by Author/Group", "Title/Group", or
        // two blanks when the group stands alone.
        put(l, e->title[0] || e->author[0] ? "/" : "  ", dim_attr);
        put(l, e->group, text_attr);
    }
    if (e->date[0]) {
        gap(l);
        date(l, e->date);
    }
    // A line cut short says so in its last cell.
    if (l.cut && l.end > 0) row[l.end - 1] = con::Cell{'~', dim_attr};
}

void busy_line(char turn) {
    con::Console& c = con::active();
    con::Cell* row = con::row(c, y);
    for (int x = 0; x < con::cols; ++x) row[x] = con::Cell{' ', text_attr};
    Line l{row};
    // A turn of 0 would end the string early and show just "[".
    const char sign[] = {'[', turn, ']', ' ', 0};
    put(l, sign, warn_attr);
    put(l, "opening: the archive is read up to it", text_attr);
}

void search_line(const char* text, bool found) {
    con::Console& c = con::active();
    con::Cell* row = con::row(c, y);
    for (int x = 0; x < con::cols; ++x) row[x] = con::Cell{' ', text_attr};
    con::clear_rgb(c, 1, con::cols, y);
    Line l{row};
    // The key hint is 23 characters, so 24 cells leave a blank at the edge. The search text and
    // the failure message share the other 56.
    l.end = con::cols - 24;
    put(l, "/", name_attr);
    put(l, text, name_attr);
    if (!found) put(l, "  no name holds it", fault_attr);
    Line right{row};
    right.x = con::cols - 24;
    put(right, "  Enter keeps, Esc back", dim_attr);
}

}  // namespace kyx
