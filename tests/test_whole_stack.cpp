// The whole program in tmux against kyx-render: at the closing prompt of a
// view, every glyph and colour the user's terminal shows is the console's
// cell, in each colour mode of the back-end. Only the prompt's own seven
// cells are left out, since kyx-render stops before the prompt.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console.h"
#include "cp437.h"
#include "harness.h"
#include "tempdir.h"
#include "tmux.h"

namespace fs = std::filesystem;

namespace {

struct Art {
    const char* file;  // in its folder
    const char* as;    // its name in the pack
};

// Taller than the screen (355 rows); blink and tall; blink with iCE colours
// and a control glyph; six "%" pauses, control glyphs and bare line feeds;
// NULs as glyphs.
const std::vector<Art> corpus_arts = {
    {"TI-NEX7.ANS", "TI-NEX7.KYX"},
    {"BOTEEL.ANS", "BOTEEL.KYX"},
    {"US-CIA.LGO", "US-CIA.KYX"},
    {"MSGLIST.ANS", "MSGLIST.KYX"},
    {"ANDYH-AL.ANS", "ANDYH-AL.KYX"},
};

// What the repository holds, for a clone without the corpus: scrolls with
// three pauses; cursor moves, 2J and blink; save and restore; a Ctrl-Z with
// junk after it; every drawable glyph; and the fixture of lines that wrap at
// column 80, tabs and control glyphs.
const std::vector<Art> own_arts = {
    {"demo/TOWER.KYX", "TOWER.KYX"},
    {"demo/NEON.KYX", "NEON.KYX"},
    {"demo/CRT.KYX", "CRT.KYX"},
    {"demo/NOTE.KYX", "NOTE.KYX"},
    {"demo/CHARSET.KYX", "CHARSET.KYX"},
    {"tests/fixtures/art/EDGES.KYX", "EDGES.KYX"},
};

enum class Mode { rgb, c256, c16 };

struct Case {
    const char* name;
    const char* env;  // COLORTERM and TERM pick the mode; the test's own must not leak in
    Mode mode;
    int w, h;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The last, larger than the screen, puts it in the middle.
const Case cases[] = {
    {"Rgb", "env COLORTERM=truecolor TERM=xterm-256color", Mode::rgb, 80, 25},
    {"Xterm256", "env -u COLORTERM TERM=xterm-256color", Mode::c256, 80, 25},
    {"Ansi16", "env -u COLORTERM TERM=xterm", Mode::c16, 80, 25},
    {"RgbCentred", "env COLORTERM=24bit TERM=xterm-256color", Mode::rgb, 91, 30},
};

// A colour as tmux holds it: its own default, one of 16, an xterm-256 entry, or RGB.
enum class Kind : uint8_t { none, c16, c256, rgb };
struct Colour {
    Kind k = Kind::none;
    uint32_t v = 0;
    bool operator==(const Colour&) const = default;
};

// Everything but colours that an SGR can set; the back-end sets none of it.
enum : unsigned { bold = 1, dim = 2, italic = 4, under = 8, blinking = 16, reverse = 32, hidden = 64, strike = 128, odd = 256 };

struct Shown {
    std::string g;  // one glyph, UTF-8
    Colour fg, bg;
    unsigned flags = 0;
};

struct Capture {
    int w = 0, h = 0;
    std::vector<Shown> cells;  // missing cells stay empty
    std::string junk;          // anything but SGR and glyphs
    const Shown& at(int x, int y) const { return cells[size_t(y * w + x)]; }
};

void apply_sgr(const std::string& params, Shown& pen, std::string& junk) {
    std::vector<int> p;
    std::stringstream s(params);
    std::string part;
    while (std::getline(s, part, ';')) p.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
    if (p.empty()) p.push_back(0);
    for (size_t i = 0; i < p.size(); ++i) {
        int n = p[i];
        auto extended = [&](Colour& c) {
            if (i + 2 < p.size() && p[i + 1] == 5) {
                c = {Kind::c256, uint32_t(p[i + 2])};
                i += 2;
            } else if (i + 4 < p.size() && p[i + 1] == 2) {
                c = {Kind::rgb, uint32_t(p[i + 2] << 16 | p[i + 3] << 8 | p[i + 4])};
                i += 4;
            } else {
                junk += "SGR " + params + "; ";
                i = p.size();
            }
        };
        if (n == 0) pen = Shown{};
        else if (n == 1) pen.flags |= bold;
        else if (n == 2) pen.flags |= dim;
        else if (n == 3) pen.flags |= italic;
        else if (n == 4) pen.flags |= under;
        else if (n == 5) pen.flags |= blinking;
        else if (n == 7) pen.flags |= reverse;
        else if (n == 8) pen.flags |= hidden;
        else if (n == 9) pen.flags |= strike;
        else if (n == 22) pen.flags &= ~unsigned(bold | dim);
        else if (n == 23) pen.flags &= ~unsigned(italic);
        else if (n == 24) pen.flags &= ~unsigned(under);
        else if (n == 25) pen.flags &= ~unsigned(blinking);
        else if (n == 27) pen.flags &= ~unsigned(reverse);
        else if (n == 28) pen.flags &= ~unsigned(hidden);
        else if (n == 29) pen.flags &= ~unsigned(strike);
        else if (n >= 30 && n <= 37) pen.fg = {Kind::c16, uint32_t(n - 30)};
        else if (n == 38) extended(pen.fg);
        else if (n == 39) pen.fg = {};
        else if (n >= 40 && n <= 47) pen.bg = {Kind::c16, uint32_t(n - 40)};
        else if (n == 48) extended(pen.bg);
        else if (n == 49) pen.bg = {};
        else if (n >= 90 && n <= 97) pen.fg = {Kind::c16, uint32_t(n - 90 + 8)};
        else if (n >= 100 && n <= 107) pen.bg = {Kind::c16, uint32_t(n - 100 + 8)};
        else pen.flags |= odd;
    }
}

// capture-pane -p -e -N: a line of cells a row, SGR where the pen changes,
// the pen carried from one line to the next.
Capture parse(const std::string& text, int w, int h) {
    Capture c;
    c.w = w;
    c.h = h;
    c.cells.resize(size_t(w * h));
    Shown pen;
    int x = 0, y = 0;
    for (size_t i = 0; i < text.size() && y < h;) {
        unsigned char b = uint8_t(text[i]);
        if (b == '\n') {
            ++y;
            x = 0;
            ++i;
        } else if (b == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
            size_t j = i + 2;
            while (j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == ';' || text[j] == ':')) ++j;
            if (j < text.size() && text[j] == 'm') apply_sgr(text.substr(i + 2, j - i - 2), pen, c.junk);
            else c.junk += "CSI " + text.substr(i + 1, j - i) + "; ";
            i = j + 1;
        } else if (b < 0x20 || b == 0x7f) {
            c.junk += "control " + std::to_string(b) + "; ";
            ++i;
        } else {
            size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            if (x < w) {
                Shown s = pen;
                s.g = text.substr(i, len);
                c.cells[size_t(y * w + x)] = s;
            } else {
                c.junk += "past the last column on line " + std::to_string(y + 1) + "; ";
            }
            ++x;
            i += len;
        }
    }
    return c;
}

std::string utf8(uint8_t ch) {
    char u[4];
    return std::string(u, size_t(cp437::utf8(cp437::glyph[ch], u)));
}

bool blank(uint8_t ch) { return ch == 0x00 || ch == 0x20 || ch == 0xFF; }

// The colour a VGA colour is sent as in each mode.
Colour sent(Mode m, int vga, bool bg) {
    switch (m) {
    case Mode::rgb:
        return {Kind::rgb, cp437::vga_rgb[size_t(vga)]};
    case Mode::c256:
        return {Kind::c256, cp437::xterm256[size_t(vga)]};
    case Mode::c16:
        break;
    }
    // Backgrounds have eight colours; bright foregrounds are 90-97, never bold.
    return {Kind::c16, uint32_t(cp437::ansi_of_vga[size_t(vga & 7)] + (!bg && vga >= 8 ? 8 : 0))};
}

// Does s show cell c? Blink is drawn by the back-end: in its off half a
// blinking cell's foreground is its background. A blank's foreground is
// never seen, so only its background counts.
bool shows(Mode m, const Shown& s, con::Cell c, bool blink_off) {
    int fg = c.attr & 0x0F, bg = (c.attr >> 4) & 0x07;
    if ((c.attr & 0x80) && blink_off) fg = bg;
    if (s.flags != 0 || !(s.bg == sent(m, bg, true))) return false;
    if (blank(c.ch)) return s.g == " ";
    return s.g == utf8(c.ch) && s.fg == sent(m, fg, false);
}

constexpr const char prompt_text[] = "[PAUSE]";
constexpr uint8_t prompt_attr[7] = {0x0F, 0x0F, 0x07, 0x07, 0x08, 0x08, 0x08};

struct Verdict {
    int prompt_row = 0;  // 1-based, 0 when the closing prompt is not to be seen
    int wrong = 0;       // cells that show neither blink phase
    bool on = true, off = true;  // every cell matches in that blink phase
};

// Compares a capture with the console's screen at offset (ox, oy); cells
// around the 80 x 25 screen must be empty.
Verdict judge(Mode m, const Capture& cap, const con::Screen& want, int ox, int oy, std::vector<bool>* bad = nullptr) {
    Verdict v;
    int rows_with_prompt = 0;
    for (int y = 1; y <= con::rows; ++y) {
        bool shown = true, held = true;
        for (int i = 0; i < 7; ++i) {
            con::Cell p{uint8_t(prompt_text[i]), prompt_attr[i]};
            shown = shown && shows(m, cap.at(ox + i, oy + y - 1), p, false);
            con::Cell w = want[con::at(i + 1, y)];
            held = held && w.ch == p.ch && w.attr == p.attr;
        }
        if (shown && !held) {
            v.prompt_row = y;
            ++rows_with_prompt;
        }
    }
    if (rows_with_prompt != 1) v.prompt_row = 0;
    if (bad) bad->assign(size_t(cap.w * cap.h), false);
    for (int ty = 0; ty < cap.h; ++ty)
        for (int tx = 0; tx < cap.w; ++tx) {
            const Shown& s = cap.at(tx, ty);
            int x = tx - ox + 1, y = ty - oy + 1;
            bool inside = x >= 1 && x <= con::cols && y >= 1 && y <= con::rows;
            if (inside && y == v.prompt_row && x <= 7) continue;
            bool on, off;
            if (inside) {
                on = shows(m, s, want[con::at(x, y)], false);
                off = shows(m, s, want[con::at(x, y)], true);
            } else {
                // tmux leaves out what was never written or was erased
                on = off = (s.g.empty() || s.g == " ") && s.bg == Colour{} && s.flags == 0;
            }
            v.on = v.on && on;
            v.off = v.off && off;
            if (!on && !off) {
                ++v.wrong;
                if (bad) (*bad)[size_t(ty * cap.w + tx)] = true;
            }
        }
    return v;
}

bool matches(const Verdict& v) { return v.prompt_row > 0 && (v.on || v.off); }

std::string describe(const Colour& c) {
    char b[32];
    switch (c.k) {
    case Kind::none:
        return "default";
    case Kind::c16:
        std::snprintf(b, sizeof b, "16:%u", c.v);
        break;
    case Kind::c256:
        std::snprintf(b, sizeof b, "256:%u", c.v);
        break;
    case Kind::rgb:
        std::snprintf(b, sizeof b, "#%06X", c.v);
        break;
    }
    return b;
}

std::string describe(const Shown& s) {
    std::string r = s.g.empty() ? "nothing" : "'" + s.g + "' on " + describe(s.bg) + " in " + describe(s.fg);
    if (s.flags) r += " with SGR attributes " + std::to_string(s.flags);
    return r;
}

std::string describe(Mode m, con::Cell c) {
    char b[48];
    std::snprintf(b, sizeof b, "%02X/%02X '", c.ch, c.attr);
    std::string r = b + utf8(c.ch) + "' on " + describe(sent(m, (c.attr >> 4) & 7, true)) + " in " +
                    describe(sent(m, c.attr & 15, false));
    if (c.attr & 0x80) r += " (blinking: or in " + describe(sent(m, (c.attr >> 4) & 7, false)) + ")";
    return r;
}

// What tmux shows and what the console holds side by side, "^" under every
// cell that is wrong, then the first of those cells in words.
std::string report(Mode m, const Capture& cap, const con::Screen& want, int ox, int oy) {
    std::vector<bool> bad;
    Verdict v = judge(m, cap, want, ox, oy, &bad);
    std::ostringstream o;
    o << v.wrong << " cells wrong; closing prompt "
      << (v.prompt_row ? "on row " + std::to_string(v.prompt_row) : std::string("not found")) << "\n    tmux"
      << std::string(size_t(cap.w - 4), ' ') << "   kyx-render\n";
    for (int ty = 0; ty < cap.h; ++ty) {
        std::string left, right, marks;
        bool any = false;
        for (int tx = 0; tx < cap.w; ++tx) {
            const std::string& g = cap.at(tx, ty).g;
            left += g.empty() ? "?" : g;
            marks += bad[size_t(ty * cap.w + tx)] ? '^' : ' ';
            any = any || bad[size_t(ty * cap.w + tx)];
        }
        int y = ty - oy + 1;
        for (int x = 1; x <= con::cols; ++x) right += y >= 1 && y <= con::rows ? utf8(want[con::at(x, y)].ch) : " ";
        char num[16];
        std::snprintf(num, sizeof num, "%3d ", ty + 1);
        o << num << '|' << left << "| |" << right << "|\n";
        if (any) o << "     " << marks << '\n';
    }
    int listed = 0;
    for (int ty = 0; ty < cap.h && listed < 20; ++ty)
        for (int tx = 0; tx < cap.w && listed < 20; ++tx) {
            if (!bad[size_t(ty * cap.w + tx)]) continue;
            int x = tx - ox + 1, y = ty - oy + 1;
            bool inside = x >= 1 && x <= con::cols && y >= 1 && y <= con::rows;
            o << "terminal column " << tx + 1 << " row " << ty + 1 << ": shows " << describe(cap.at(tx, ty))
              << ", console " << (inside ? describe(m, want[con::at(x, y)]) : std::string("none (outside)")) << '\n';
            ++listed;
        }
    if (!cap.junk.empty()) o << "not cells: " << cap.junk << '\n';
    return o.str();
}

// kyx-render --cells: the console's screen after the file's last byte.
bool render(const fs::path& file, con::Screen& s, std::string& err) {
    const std::string tool = std::string(KYX_BINARY_DIR) + "/kyx-render";
    // The pack names every file .KYX, so "%" pauses there whatever the file's own name.
    const std::string out = th::run(th::quote(tool) + " " + th::quote(file.string()) + " --cells --pause");
    if (out.size() != sizeof s) {
        err = "kyx-render gave " + std::to_string(out.size()) + " bytes for " + file.string();
        return false;
    }
    for (int i = 0; i < con::cells_n; ++i) s[size_t(i)] = con::Cell{uint8_t(out[size_t(2 * i)]), uint8_t(out[size_t(2 * i + 1)])};
    return true;
}

bool visible_blink(const con::Screen& s) {
    for (con::Cell c : s)
        if ((c.attr & 0x80) && !blank(c.ch) && (c.attr & 0x0F) != ((c.attr >> 4) & 0x07)) return true;
    return false;
}

// "%" bytes in the text, which ends at the first SUB.
int pauses(const fs::path& file) {
    std::ifstream f(file, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    s = s.substr(0, s.find('\x1a'));
    return int(std::count(s.begin(), s.end(), '%'));
}

// The names in the chooser, top down: the order of the directory.
std::vector<std::string> listed(const th::Tmux& t, int ox, int oy, int n) {
    std::vector<std::string> names;
    std::istringstream s(t.screen());
    std::string line;
    for (int ty = 0; std::getline(s, line); ++ty) {
        if (ty < oy + 5 || ty >= oy + 5 + n) continue;
        // the list sits at column 35 after 34 cells of the main screen's glyphs
        size_t at = 0;
        for (int cells = 0; cells < ox + 34 && at < line.size(); ++cells)
            at += uint8_t(line[at]) < 0x80 ? 1 : uint8_t(line[at]) >= 0xF0 ? 4 : uint8_t(line[at]) >= 0xE0 ? 3 : 2;
        std::string name = line.substr(at, 12);
        name.erase(name.find_last_not_of(' ') + 1);
        names.push_back(name);
    }
    return names;
}

// Every file of arts, from folder from, viewed in turn in a pack of them all.
void view_all(const Case& k, const fs::path& from, const std::vector<Art>& arts) {
    th::TempDir d;
    for (const Art& a : arts) {
        ASSERT_TRUE(fs::is_regular_file(from / a.file)) << a.file << " is missing from " << from;
        fs::copy_file(from / a.file, d.p / a.as);
    }
    const int ox = (k.w - con::cols) / 2, oy = (k.h - con::rows) / 2;
    th::Tmux t(d.p.string(), th::program(), k.w, k.h, k.env);
    ASSERT_TRUE(t.wait_for("[PAUSE]")) << t.screen();
    t.keys("Space");
    ASSERT_TRUE(t.wait_for("ESC=QUIT")) << t.screen();
    auto known = [&](const std::string& n) {
        return std::any_of(arts.begin(), arts.end(), [&](const Art& a) { return n == a.as; });
    };
    std::vector<std::string> order;
    for (int i = 0; i < 100; ++i) {
        order = listed(t, ox, oy, int(arts.size()));
        if (std::all_of(order.begin(), order.end(), known)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(order.size() == arts.size() && std::all_of(order.begin(), order.end(), known)) << t.screen();
    for (size_t i = 0; i < order.size(); ++i) {
        auto a = std::find_if(arts.begin(), arts.end(), [&](const Art& x) { return order[i] == x.as; });
        SCOPED_TRACE(a->file);
        con::Screen want;
        std::string err;
        // The copy in the pack: its name decides pauses and iCE, as in the viewer.
        ASSERT_TRUE(render(d.p / a->as, want, err)) << err;

        if (i > 0) t.keys("Down");
        t.keys("Enter");
        // Typed ahead: each "%" pause takes one key, the closing prompt waits.
        for (int p = pauses(d.p / a->as); p > 0; --p) t.keys("Space");

        // capture-pane -e prints the pane's own cells: with no client attached
        // nothing has reduced the colours to what some outer terminal can show.
        Capture cap;
        bool seen = false;
        for (int ms = 0; ms < 40000 && !seen; ms += 40) {
            cap = parse(t.screen(true), k.w, k.h);
            seen = matches(judge(k.mode, cap, want, ox, oy));
            if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        EXPECT_TRUE(seen) << a->file << " in tmux is not the console's screen:\n" << report(k.mode, cap, want, ox, oy);
        if (seen && visible_blink(want)) {
            // Both halves of the blink, each whole, within a few cycles.
            bool on = false, off = false;
            for (int ms = 0; ms < 3000 && !(on && off); ms += 30) {
                Verdict v = judge(k.mode, parse(t.screen(true), k.w, k.h), want, ox, oy);
                on = on || (v.prompt_row > 0 && v.on);
                off = off || (v.prompt_row > 0 && v.off);
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
            EXPECT_TRUE(on && off) << a->file << ": the blinking cells were not seen in both halves (on "
                                   << on << ", off " << off << ")";
        }
        t.keys("Space");
        ASSERT_TRUE(t.wait_for("ESC=QUIT")) << t.screen();
    }
    t.keys("Escape");
    EXPECT_EQ(t.wait_exit(), 0) << t.screen();
}

class WholeStack : public testing::TestWithParam<Case> {};

TEST_P(WholeStack, TheTerminalShowsTheConsole) {
    REQUIRE_TMUX();
    REQUIRE_CORPUS();
    view_all(GetParam(), th::corpus_dir(), corpus_arts);
}

class WholeStackOwnArt : public testing::TestWithParam<Case> {};

TEST_P(WholeStackOwnArt, TheTerminalShowsTheConsole) {
    REQUIRE_TMUX();
    view_all(GetParam(), KYX_SOURCE_DIR, own_arts);
}

std::string case_name(const testing::TestParamInfo<Case>& i) { return i.param.name; }
INSTANTIATE_TEST_SUITE_P(Modes, WholeStack, testing::ValuesIn(cases), case_name);
INSTANTIATE_TEST_SUITE_P(Modes, WholeStackOwnArt, testing::ValuesIn(cases), case_name);

// The comparison itself, on a capture made by hand.
TEST(WholeStackCompare, ReadsTmuxSgrAndFindsTheWrongCell) {
    con::Screen want;
    want.fill(con::Cell{' ', 0x07});
    want[con::at(1, 2)] = con::Cell{0xB1, 0x1C};
    want[con::at(2, 2)] = con::Cell{'x', 0x9E};  // blinking yellow on blue
    for (int i = 0; i < 7; ++i) want[con::at(i + 1, 25)] = con::Cell{'.', 0x07};
    auto fg = [](int vga) { return "\x1b[38;5;" + std::to_string(cp437::xterm256[size_t(vga)]) + "m"; };
    auto bg = [](int vga) { return "\x1b[48;5;" + std::to_string(cp437::xterm256[size_t(vga)]) + "m"; };
    auto line = [](const std::string& body, int cells) { return body + std::string(size_t(80 - cells), ' ') + "\n"; };
    auto capture = [&](const std::string& row2) {
        std::string s = fg(7) + bg(0) + line("", 0) + line(row2 + fg(7) + bg(0), 2);
        for (int y = 3; y <= 24; ++y) s += line("", 0);
        s += fg(15) + "[P" + fg(7) + "AU" + fg(8) + "SE]" + fg(7) + line("", 7);
        return parse(s, 80, 25);
    };
    const std::string shade = "\xe2\x96\x92", dark = "\xe2\x96\x93";

    Verdict v = judge(Mode::c256, capture(fg(12) + bg(1) + shade + fg(14) + "x"), want, 0, 0);
    EXPECT_TRUE(matches(v));
    EXPECT_EQ(v.prompt_row, 25);
    EXPECT_TRUE(v.on);
    EXPECT_FALSE(v.off);
    v = judge(Mode::c256, capture(fg(12) + bg(1) + shade + fg(1) + "x"), want, 0, 0);
    EXPECT_TRUE(matches(v));
    EXPECT_TRUE(v.off);

    const Capture bad = capture(fg(12) + bg(1) + dark + "\x1b[7mx\x1b[0m");
    EXPECT_TRUE(bad.junk.empty()) << bad.junk;
    EXPECT_FALSE(matches(judge(Mode::c256, bad, want, 0, 0)));
    const std::string r = report(Mode::c256, bad, want, 0, 0);
    const std::string red = "256:" + std::to_string(cp437::xterm256[12]), blue = "256:" + std::to_string(cp437::xterm256[1]);
    EXPECT_NE(r.find("2 cells wrong; closing prompt on row 25"), std::string::npos) << r;
    EXPECT_NE(r.find("\n     ^^ "), std::string::npos) << r;
    EXPECT_NE(r.find("terminal column 1 row 2: shows '" + dark + "' on " + blue + " in " + red + ", console B1/1C '" +
                     shade + "'"),
              std::string::npos)
        << r;
    EXPECT_NE(r.find("terminal column 2 row 2: shows 'x' on " + blue + " in " + red + " with SGR attributes 32"),
              std::string::npos)
        << r;
}

TEST(WholeStackCompare, SixteenColoursAndRgbAsTmuxPrintsThem) {
    Capture c = parse("\x1b[91m\x1b[44mA\x1b[39m\x1b[49mB\x1b[38;2;170;85;0m\x1b[48;2;0;0;170mC\n", 3, 1);
    EXPECT_TRUE(shows(Mode::c16, c.at(0, 0), con::Cell{'A', 0x1C}, false));  // light red on blue
    EXPECT_FALSE(shows(Mode::c16, c.at(0, 0), con::Cell{'A', 0x14}, false));
    EXPECT_EQ(c.at(1, 0).fg, Colour{});
    EXPECT_TRUE(shows(Mode::rgb, c.at(2, 0), con::Cell{'C', 0x16}, false));  // brown on blue
    EXPECT_FALSE(shows(Mode::c256, c.at(2, 0), con::Cell{'C', 0x16}, false));
    EXPECT_TRUE(c.junk.empty()) << c.junk;
}

}  // namespace
