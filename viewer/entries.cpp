#include "entries.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bar.h"
#include "formats.h"
#include "options.h"

namespace kyx::entries {

namespace {

Entry table[max_files];    // in the order listed
int16_t order[max_files];  // table indices in the order shown
int16_t by_form[max_files];  // order indices sorted by what they show, to find look-alikes
List state;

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

bool art_name(const char* name) { return formats::by_name(name) != formats::Kind::none; }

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
    t.art = formats::Kind::ansi;
    t.hints = formats::Hints{};
    t.art_width = 0;
    t.own_font = false;
    t.title[0] = t.author[0] = t.group[0] = t.date[0] = t.why[0] = 0;
    order[state.n] = int16_t(state.n);
    ++state.n;
    return true;
}

void shorten(const char* name, char m, int number, char out[13]) {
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

void sort() {
    const int n = state.n;
    std::sort(order, order + n, before);
    for (int i = 0; i < n; ++i) shorten(table[order[i]].name, mark(table[order[i]]), 0, filenames[i]);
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
