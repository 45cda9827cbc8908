#include "entries.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bar.h"
#include "options.h"

namespace kyx::entries {

namespace {

Entry table[max_files];    // in the order listed
int16_t order[max_files];  // table indices in the order shown
int16_t by_form[max_files];  // order indices sorted by what they show, to find look-alikes
List state;

constexpr const char* art_ext[] = {"ANS", "ASC", "ICE", "NFO", "DIZ", "TXT", "KYX",
                                   "LIT", "CIA", "DRK", "MEM", "LGO", "GFX"};

uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }

int compare_nocase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        uint8_t x = upper(uint8_t(*a)), y = upper(uint8_t(*b));
        if (x != y || !x) return int(x) - int(y);
    }
}

bool file_id(const char* name) { return compare_nocase(name, "FILE_ID.DIZ") == 0; }

bool before(int16_t i, int16_t j) {
    const Entry& a = table[i];
    const Entry& b = table[j];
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

List& list() { return state; }

void clear() { state = List{}; }

bool art_name(const char* name) {
    const char* dot = std::strrchr(name, '.');
    if (!dot || dot == name) return true;  // no extension (a leading dot is not one)
    for (const char* ext : art_ext)
        if (compare_nocase(dot + 1, ext) == 0) return true;
    return false;
}

bool add(const pack::Entry& e, uint8_t from) {
    if (state.n == max_files) {
        state.cut = true;
        return false;
    }
    Entry& t = table[state.n];
    std::memcpy(t.name, e.name, sizeof t.name);
    t.name[pack::name_max] = 0;
    t.kind = e.kind;
    t.old_zip = e.old_zip;
    t.from = from;
    t.size = e.size;
    t.sauce = Sauce::unread;
    t.ice = false;
    t.width = 0;
    t.art_len = e.size;
    t.title[0] = t.author[0] = t.group[0] = t.date[0] = t.why[0] = 0;
    order[state.n] = int16_t(state.n);
    ++state.n;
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
    int head = room - 1 - numlen - tail;
    if (head > len - tail) head = len - tail;
    if (head < 0) head = 0;
    int n = 0;
    if (number == 0 && differs >= head && differs < len) {
        // The start is shared with a neighbour: what differs is shown instead.
        const int left = room - 1;
        if (len - differs <= left) {
            out[n++] = '~';
            std::memcpy(out + n, name + len - left, size_t(left));
            n += left;
        } else {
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
    while (a[i] && upper(uint8_t(a[i])) == upper(uint8_t(b[i]))) ++i;
    return i;
}
}  // namespace

void sort() {
    const int n = state.n;
    std::sort(order, order + n, before);
    for (int i = 0; i < n; ++i) {
        const char* name = table[order[i]].name;
        int differs = 0;
        if (i > 0) differs = shared_start(name, table[order[i - 1]].name);
        if (i + 1 < n) differs = std::max(differs, shared_start(name, table[order[i + 1]].name));
        shorten(name, mark(table[order[i]]), 0, filenames[i], differs);
    }
    // Names that show alike get numbers, in list order.
    for (int i = 0; i < n; ++i) by_form[i] = int16_t(i);
    // std::sort, not stable_sort: that one takes a buffer from the heap.
    std::sort(by_form, by_form + n, [](int16_t a, int16_t b) {
        int c = std::strcmp(filenames[a], filenames[b]);
        return c != 0 ? c < 0 : a < b;
    });
    for (int i = 0; i < n;) {
        int j = i + 1;
        while (j < n && std::strcmp(filenames[by_form[i]], filenames[by_form[j]]) == 0) ++j;
        if (j - i > 1)
            for (int k = i; k < j; ++k) {
                const Entry& e = table[order[by_form[k]]];
                shorten(e.name, mark(e), k - i + 1, filenames[by_form[k]]);
            }
        i = j;
    }
}

Entry& at(int i) { return table[order[i]]; }

}  // namespace kyx::entries
