/*
 * Holds one place's entries in static tables and makes the 12-column names the chooser draws.
 * add() appends in arrival order; sort() then moves only the indices in order, so listed() still
 * gives the arrival order while at() gives the shown one. sort() also fills the shared filenames
 * through shorten(), a second time where names come out alike. A new list needs clear(), the adds,
 * then sort(), since add() leaves filenames alone.
 */
#include "entries.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ascii.h"
#include "bar.h"
#include "formats.h"
#include "options.h"

namespace kyx::entries {

namespace {

struct Table {
    Entry entries[max_files];  // in the order listed
    int16_t order[max_files]{};  // indices into entries in the order shown
    int16_t by_form[max_files]{};  // order indices sorted by what they show, to find look-alikes
    List list;
};
Table& self() {
    static constinit Table t;
    return t;
}

using ascii::compare_nocase;

bool file_id(const char* name) { return compare_nocase(name, "FILE_ID.DIZ") == 0; }

// The last test, by index, leaves no two entries equal, so the unstable std::sort gives the same
// list each time.
bool before(int16_t i, int16_t j) {
    const Entry& a = self().entries[i];
    const Entry& b = self().entries[j];
    bool da = a.kind == pack::Kind::folder, db = b.kind == pack::Kind::folder;
    if (da != db) return da;
    bool fa = file_id(a.name), fb = file_id(b.name);
    if (fa != fb) return fa;
    if (int c = compare_nocase(a.name, b.name)) return c < 0;
    if (int c = std::strcmp(a.name, b.name)) return c < 0;  // case twins: a fixed order
    return i < j;
}

char mark(const Entry& e) {
    return e.kind == pack::Kind::folder ? '/' : e.kind == pack::Kind::archive ? '\\' : 0;
}

}  // namespace

List& list() { return self().list; }

// Only the count and the cut flag go back; old entries stay in the table until add() writes over
// them.
void clear() { self().list = List{}; }

bool add(const pack::Entry& e, uint8_t from) {
    Table& tab = self();
    if (tab.list.n == max_files) {
        tab.list.cut = true;
        return false;
    }
    Entry& t = tab.entries[tab.list.n];
    std::memcpy(t.name, e.name, sizeof t.name);
    t.name[pack::name_max] = 0;
    t.kind = e.kind;
    t.old_zip = e.old_zip;
    t.from = from;
    t.size = e.size;
    t.key = e.key;
    t.sauce = Sauce::unread;
    t.ice = false;
    t.width = 0;
    t.art_len = e.size;
    t.art = formats::Kind::ansi;
    t.hints = formats::Hints{};
    t.art_width = 0;
    t.height = 0;
    t.own_font = false;
    t.title[0] = t.author[0] = t.group[0] = t.date[0] = t.why[0] = 0;
    tab.order[tab.list.n] = int16_t(tab.list.n);
    ++tab.list.n;
    return true;
}

void shorten(const char* name, char m, int number, char out[13], int differs) {
    const int len = int(std::strlen(name));
    const int room = m ? 11 : 12;
    if (len <= room && number == 0) {
        std::memcpy(out, name, size_t(len));
        int n = len;
        if (m) out[n++] = m;
        out[n] = 0;
        return;
    }
    char num[12] = "";
    if (number > 0) std::snprintf(num, sizeof num, "%d", number);
    const int numlen = int(std::strlen(num));
    // The end keeps the extension; the start what tells most names apart.
    int tail = len < 4 ? len : 4;
    // '~', the number and the tail take their room first: LONGFILENAME.ANS without a number keeps
    // 7 bytes here and shows as LONGFIL~.ANS.
    int head = room - 1 - numlen - tail;
    // Head and tail must not overlap in a short name that only needs a number: A.ANS with number 1
    // gets head 1 and shows as A~1.ANS.
    if (head > len - tail) head = len - tail;
    if (head < 0) head = 0;
    int n = 0;
    if (number == 0 && differs >= head && differs < len) {
        // The start is shared with a neighbour: what differs is shown instead.
        const int left = room - 1;
        // moonreef-part1.ans beside moonreef-part2.ans differs at 13 of 18 bytes; the 5 left fit,
        // so it shows as ~f-part1.ans.
        if (len - differs <= left) {
            out[n++] = '~';
            std::memcpy(out + n, name + len - left, size_t(left));
            n += left;
        } else {
            // Without a mark this is 6 bytes from the difference, then the last 4, each after a
            // '~'. More than room - 1 bytes are left from there, so the two pieces cannot overlap.
            const int mid = room - 2 - tail;
            out[n++] = '~';
            std::memcpy(out + n, name + differs, size_t(mid));
            n += mid;
            out[n++] = '~';
            std::memcpy(out + n, name + len - tail, size_t(tail));
            n += tail;
        }
        if (m) out[n++] = m;
        out[n] = 0;
        return;
    }
    std::memcpy(out + n, name, size_t(head));
    n += head;
    out[n++] = '~';
    std::memcpy(out + n, num, size_t(numlen));
    n += numlen;
    std::memcpy(out + n, name + len - tail, size_t(tail));
    n += tail;
    if (m) out[n++] = m;
    out[n] = 0;
}

namespace {
// Bytes two names share at their start, without regard to case.
int shared_start(const char* a, const char* b) {
    int i = 0;
    while (a[i] && ascii::upper(uint8_t(a[i])) == ascii::upper(uint8_t(b[i]))) ++i;
    return i;
}
}  // namespace

void sort() {
    Table& tab = self();
    const int n = tab.list.n;
    std::sort(tab.order, tab.order + n, before);
    for (int i = 0; i < n; ++i) {
        const Entry& e = tab.entries[tab.order[i]];
        int differs = 0;
        if (i > 0) differs = shared_start(e.name, tab.entries[tab.order[i - 1]].name);
        if (i + 1 < n) differs = std::max(differs, shared_start(e.name, tab.entries[tab.order[i + 1]].name));
        shorten(e.name, mark(e), 0, filenames[i], differs);
    }
    // Names that show alike get numbers, in list order.
    for (int i = 0; i < n; ++i) tab.by_form[i] = int16_t(i);
    // std::sort, not stable_sort: that one takes a buffer from the heap.
    std::sort(tab.by_form, tab.by_form + n, [](int16_t a, int16_t b) {
        // Ties go by list position, so the numbers in a run of equal forms follow the list.
        int c = std::strcmp(filenames[a], filenames[b]);
        return c != 0 ? c < 0 : a < b;
    });
    for (int i = 0; i < n;) {
        int j = i + 1;
        while (j < n && std::strcmp(filenames[tab.by_form[i]], filenames[tab.by_form[j]]) == 0) ++j;
        // The run's end is found before its names are rewritten, because the comparison reads the
        // same filenames.
        if (j - i > 1)
            for (int k = i; k < j; ++k) {
                const Entry& e = tab.entries[tab.order[tab.by_form[k]]];
                shorten(e.name, mark(e), k - i + 1, filenames[tab.by_form[k]]);
            }
        i = j;
    }
}

// i runs from 0 to list().n - 1; until sort() has run, this is the arrival order too.
Entry& at(int i) { return self().entries[self().order[i]]; }

Entry& listed(int i) { return self().entries[i]; }

}  // namespace kyx::entries
