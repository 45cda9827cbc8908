#include "terminfo.h"

#include <cstring>

// Last: its capability macros (bell, lines, columns...) would rewrite names above.
#include <ncursesw/term.h>

namespace terminfo {

namespace {

// tputs' output: the capability with its padding taken out.
struct Out {
    char* p = nullptr;
    int left = 0;
};
Out& out() {
    static constinit Out o;
    return o;
}
int out_byte(int ch) {
    Out& o = out();
    if (o.left > 1) {
        *o.p++ = char(ch);
        --o.left;
    }
    return ch;
}

// A string capability into buf, empty when absent or too long to keep.
void string_cap(const char* name, std::array<char, 64>& buf) {
    buf[0] = 0;
    char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return;
    if (std::strlen(s) >= buf.size()) return;
    Out& o = out();
    o.p = buf.data();
    o.left = int(buf.size());
    tputs(s, 1, out_byte);
    *o.p = 0;
    if (o.left <= 1) buf[0] = 0;
}

bool flag(const char* name) { return tigetflag(name) > 0; }

}  // namespace

Caps probe(const char* term, int fd) {
    Caps caps;
    int err = 0;
    // Without an error pointer a missing entry would print and exit.
    if (setupterm(term, fd, &err) != 0 || err != 1) return caps;
    char* cup = tigetstr("cup");
    caps.found = cup != nullptr && cup != reinterpret_cast<char*>(-1) && !flag("hc");
    caps.colors = tigetnum("colors");
    caps.rgb = flag("RGB") || flag("Tc") || tigetnum("RGB") > 0;
    string_cap("smcup", caps.smcup);
    string_cap("rmcup", caps.rmcup);
    del_curterm(cur_term);
    cur_term = nullptr;
    return caps;
}

paint::Colors colours(const Caps& caps, const char* colorterm) {
    if (caps.colors < 8) return paint::Colors::mono;
    bool direct = paint::truecolor(colorterm);
    if (direct || caps.rgb || caps.colors >= (1 << 24)) return paint::Colors::rgb;
    if (caps.colors >= 256) return paint::Colors::c256;
    return paint::Colors::c16;
}

}  // namespace terminfo
