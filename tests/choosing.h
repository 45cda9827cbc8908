// Running the pack chooser headless: PATHs as options, keys typed ahead,
// and what the screen shows of the list and row 25.
#pragma once
#include <string>
#include <vector>

#include "chooser.h"
#include "console.h"
#include "harness.h"
#include "options.h"
#include "screens.h"

namespace th {

// A run with these PATHs (and options), the options put back afterwards.
struct Paths {
    std::vector<std::string> paths;
    explicit Paths(std::vector<std::string> p, bool all = false) : paths(std::move(p)) {
        kyx::options() = {};
        kyx::options().modern = true;
        kyx::options().all = all;
        for (auto& s : paths) kyx::options().paths[size_t(kyx::options().npaths++)] = s.c_str();
        char why[256];
        ok = kyx::prepare(why, int(sizeof why));
        this->why = why;
    }
    ~Paths() { kyx::options() = {}; }
    bool ok;
    std::string why;
};

// Runs the chooser over the main screen with keys typed ahead; headless,
// Esc is typed once they run out, until it ends. The screen once they ran out.
inline con::Screen choose(const std::vector<uint16_t>& ks) {
    auto& c = fresh();
    con::puttext(c, 1, 1, 80, 24, IMAGEDATA.data());
    for (auto k : ks) con::push_key(c.keys, k);
    kyx::choose();
    return con::headless::record().snaps[0];
}

inline std::vector<std::string> listed(const con::Screen& s) {
    std::vector<std::string> v;
    for (int y = 6; y <= 16; ++y) {
        std::string n = row(s, y, 35, 46);
        n.erase(n.find_last_not_of(' ') + 1);
        if (!n.empty()) v.push_back(n);
    }
    return v;
}

// The list row the bar is on (1-11), 0 for none.
inline int bar_row(const con::Screen& s) {
    for (int y = 6; y <= 16; ++y)
        if (attr(s, 35, y) == 0x1F) return y - 5;
    return 0;
}
inline std::string barred(const con::Screen& s) {
    int r = bar_row(s);
    if (!r) return "";
    std::string n = row(s, r + 5, 35, 46);
    return n.erase(n.find_last_not_of(' ') + 1);
}

inline std::string status(const con::Screen& s) {
    std::string r = row(s, 25);
    return r.erase(r.find_last_not_of(' ') + 1);
}

// A SAUCE record (with its SUB) for the end of a file.
inline std::string sauce(const std::string& title, const std::string& author, const std::string& group,
                  const std::string& date, uint16_t width, uint8_t flags) {
    std::string r = "\x1a" "SAUCE00";
    auto field = [&](const std::string& v, size_t n) { r += (v + std::string(n, ' ')).substr(0, n); };
    field(title, 35);
    field(author, 20);
    field(group, 20);
    field(date, 8);
    r += std::string(4, '\0');              // FileSize
    r += '\x01';                            // DataType: character
    r += '\x01';                            // FileType: ANSi
    r += char(width & 0xFF);                // TInfo1: width
    r += char(width >> 8);
    r += std::string("\x19\0", 2);          // TInfo2: 25 rows
    r += std::string(4, '\0');              // TInfo3, TInfo4
    r += '\0';                              // comments
    r += char(flags);
    r += std::string(22, '\0');             // TInfoS
    return r;
}

// A picture 160 columns wide of 90 rows, each its number at the left,
// digits across and "END" in its last three columns; with colours, each
// row in a bright one of its own. Its SAUCE says 160 columns.
inline std::string numbered_wide_rows(bool colours = false) {
    std::string art;
    for (int y = 1; y <= 90; ++y) {
        std::string line;
        for (int x = 1; x <= 160; ++x) line += char('0' + x % 10);
        line.replace(0, 7, "row " + std::to_string(y) + (y < 10 ? "  " : " "));
        line.replace(157, 3, "END");
        art += colours ? "\x1b[1;3" + std::to_string(1 + y % 7) + "m" + line : line;
    }
    return art + (colours ? "\x1b[0m" : "") + sauce("Wide", "", "", "", 160, 0);
}

}  // namespace th
