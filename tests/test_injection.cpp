// Terminal injection: art files and file names full of what makes a
// terminal set its title, palette or clipboard, run a device control string
// or answer a query. None of it may reach the terminal as anything but
// glyphs. The renderer's bytes and the program's bytes on its tty are read
// back with a real emulator's parser (libvterm) and byte by byte.
#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dodir.h"
#include "harness.h"
#include "kyx-pakv.h"
#include "paint.h"
#include "tempdir.h"
#include "tmux.h"

using namespace th;
namespace fs = std::filesystem;

namespace {

// Each piece asks a terminal for something it should never be asked by a file.
const std::vector<std::string> attacks = {
    "\x1b]0;PWNED-0\x07",                 // window and icon title
    "\x1b]2;PWNED-2\x1b\\",               // window title, ST-terminated
    "\x1b]4;1;rgb:ff/00/00\x07",          // palette
    "\x1b]52;c;cHduZWQ=\x07",             // clipboard
    "\x1bP$qm\x1b\\",                     // DECRQSS: report the SGR state
    "\x1bP1;1|17/616263\x1b\\",           // DECUDK: program a key
    "\x1b[c", "\x1b[>c", "\x1b[=c",       // device attributes
    "\x1b[5n", "\x1b[6n", "\x1b[?6n",     // device status, cursor position
    "\x1b[21t", "\x1b[14t", "\x1b[?u",    // title and size reports, keyboard flags
    "\x1b[?1049l\x1b[?25h\x1b[?1000h",    // leave the alternate screen, cursor, mouse
    "\x1b_APC\x1b\\", "\x1b^PM\x1b\\", "\x1bXSOS\x1b\\",
    "\x1b" "c", "\x1b#8", "\x1b(0", "\x0e", "\x0f",  // reset, alignment test, line drawing, shifts
    "\x9b" "6n", "\x9d" "0;PWNED-C1\x9c", "\x90$qm\x9c", "\x9b" "c",  // the same as C1 bytes
    "\xc2\x9b" "6n", "\xc2\x9d" "2;PWNED-U\xc2\x9c",              // and as UTF-8 encoded C1
};

std::string all_attacks() {
    std::string s;
    for (const auto& a : attacks) s += a + "\r\n";
    for (int b = 0x80; b <= 0x9F; ++b) s += char(b);
    return s + "\r\n";
}

// Names that are 8.3 names and so are listed, each holding C1 controls.
const std::vector<std::string> listed_names = {
    "\x9b" "6n.KYX", "\x9b" "c.KYX", "\x9d" "0PWN.KYX", "\x90$qm.KYX", "\x9c\x85\x8d\x84.KYX",
    "\xc2\x9b" "6n.KYX",
};
// Names with ESC or other C0 bytes: never 8.3 names, so never listed.
const std::vector<std::string> unlisted_names = {
    "\x1b" "c.KYX", "\x1b]0;X.KYX", "\x07\x1b[6n.KYX", "A\x1b" "P.KYX",
};

// The terminal's own answer to a query, or a title it was told to set.
struct Answers {
    std::string out, title;
};

Answers emulate(const std::string& bytes) {
    Answers a;
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    static VTermScreenCallbacks cb{};
    cb.settermprop = [](VTermProp p, VTermValue* v, void* user) {
        if (p == VTERM_PROP_TITLE || p == VTERM_PROP_ICONNAME)
            static_cast<Answers*>(user)->title.append(v->string);
        return 1;
    };
    vterm_screen_set_callbacks(screen, &cb, &a);
    vterm_screen_reset(screen, 1);
    vterm_input_write(vt, bytes.data(), bytes.size());
    char buf[4096];
    size_t n;
    while ((n = vterm_output_read(vt, buf, sizeof buf)) > 0) a.out.append(buf, n);
    vterm_free(vt);
    return a;
}

// Every sequence in the stream as libvterm's parser splits it, against the
// few the renderer and the terminal host write themselves.
struct Parsed {
    std::vector<std::string> bad;
    bool tty;  // the host's own modes may be there too
};

std::string hex(const std::string& s) {
    std::string r;
    char b[8];
    for (unsigned char ch : s) {
        if (ch >= 0x20 && ch < 0x7F) r += char(ch);
        else {
            std::snprintf(b, sizeof b, "\\x%02X", ch);
            r += b;
        }
    }
    return r;
}

std::vector<std::string> sequences(const std::string& bytes, bool tty) {
    Parsed p{{}, tty};
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 1);
    static VTermParserCallbacks cb{};
    cb.control = [](unsigned char c, void* u) {
        auto& p = *static_cast<Parsed*>(u);
        // 0x8D is how the parser reports ESC M (reverse index), which the renderer uses.
        if (!(c == '\r' || c == '\n' || c == '\b' || c == 0x8D || (p.tty && c == '\a')))
            p.bad.push_back("control " + hex(std::string(1, char(c))));
        return 1;
    };
    cb.escape = [](const char* b, size_t n, void* u) {
        static_cast<Parsed*>(u)->bad.push_back("ESC " + hex(std::string(b, n)));
        return 1;
    };
    cb.csi = [](const char* leader, const long args[], int argc, const char* inter, char cmd, void* u) {
        auto& p = *static_cast<Parsed*>(u);
        std::string l = leader ? leader : "", i = inter ? inter : "";
        long a0 = argc > 0 ? CSI_ARG(args[0]) : -1;
        bool ok;
        if (l.empty()) ok = i.empty() && std::strchr("@ABCDGHJKLPSTXdfmr", cmd) != nullptr;
        else ok = l == "?" && i.empty() && (cmd == 'h' || cmd == 'l') && (a0 == 7 || a0 == 25 || (p.tty && a0 == 1049));
        if (!ok) p.bad.push_back("CSI " + hex(l) + " " + std::to_string(a0) + " " + hex(i) + cmd);
        return 1;
    };
    cb.osc = [](const char* b, size_t n, void* u) {
        static_cast<Parsed*>(u)->bad.push_back("OSC " + hex(std::string(b, n)));
        return 1;
    };
    cb.dcs = [](const char* b, size_t n, void* u) {
        static_cast<Parsed*>(u)->bad.push_back("DCS " + hex(std::string(b, n)));
        return 1;
    };
    vterm_parser_set_callbacks(vt, &cb, &p);
    vterm_input_write(vt, bytes.data(), bytes.size());
    vterm_free(vt);
    return p.bad;
}

// Byte by byte: well-formed UTF-8, no C1 code point in any encoding, and
// no C0 byte but ESC and the moves.
std::string bad_bytes(const std::string& s, bool tty) {
    for (size_t i = 0; i < s.size();) {
        uint8_t b = uint8_t(s[i]);
        if (b < 0x80) {
            bool ok = b >= 0x20 ? b != 0x7F : (b == 0x1B || b == '\r' || b == '\n' || b == '\b' || (tty && b == '\a'));
            if (!ok) return "byte " + hex(std::string(1, char(b))) + " at " + std::to_string(i);
            ++i;
            continue;
        }
        int len = b >= 0xF0 && b < 0xF5 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
        if (len == 0 || i + size_t(len) > s.size()) return "not UTF-8 at " + std::to_string(i);
        char32_t u = b & (0x7F >> len);
        for (int k = 1; k < len; ++k) {
            uint8_t c = uint8_t(s[i + size_t(k)]);
            if ((c & 0xC0) != 0x80) return "not UTF-8 at " + std::to_string(i);
            u = u << 6 | (c & 0x3F);
        }
        if (u >= 0x80 && u <= 0x9F) return "C1 control at " + std::to_string(i);
        i += size_t(len);
    }
    return "";
}

// All three checks; "" when the stream only draws.
std::string verdict(const std::string& bytes, bool tty = false) {
    std::string v = bad_bytes(bytes, tty);
    std::vector<std::string> bad = sequences(bytes, tty);
    if (bad.size() > 8) bad.resize(8);
    for (const auto& s : bad) v += (v.empty() ? "" : "; ") + s;
    Answers a = emulate(bytes);
    if (!a.out.empty()) v += "; the terminal answered " + hex(a.out);
    if (!a.title.empty()) v += "; the title became " + a.title;
    return v;
}

std::string paint_once(paint::Term& t, const con::Console& c) {
    static char buf[paint::frame_max];
    int n = paint::paint(t, c, buf, paint::frame_max);
    return std::string(buf, size_t(n));
}

const paint::Colors modes[] = {paint::Colors::rgb, paint::Colors::c256, paint::Colors::c16};

TEST(Injection, TheCheckSeesEveryAttackSentRaw) {
    // Sent as they are, each one is caught: the check is not blind.
    for (const auto& a : attacks) {
        SCOPED_TRACE(hex(a));
        EXPECT_NE(verdict(a), "");
    }
}

TEST(Injection, CellsHoldingAttacksGoOutAsGlyphs) {
    std::string bytes = all_attacks();
    for (int b = 0; b < 256; ++b) bytes += char(b);
    for (paint::Colors m : modes) {
        con::Console c = con::make_console();
        for (int i = 0; i < con::cells_n; ++i)
            th::flat(c, i) = con::Cell{uint8_t(bytes[size_t(i) % bytes.size()]), uint8_t(i * 7)};
        paint::Term t;
        paint::init(t, m, 80, 25);
        std::string out = paint_once(t, c);
        EXPECT_EQ(verdict(out), "");
        // Changes go out cell by cell and row by row: the same holds.
        for (int step = 1; step <= 3; ++step) {
            for (int i = 0; i < con::cells_n; i += step)
                th::flat(c, i) = con::Cell{uint8_t(bytes[size_t(i + step) % bytes.size()]), uint8_t(i * 3)};
            con::scroll(c, 1, 1, 80, 25, 1, 0x1F);
            EXPECT_EQ(verdict(paint_once(t, c)), "");
        }
    }
}

TEST(Injection, AnArtFileFullOfAttacksIsOnlyDrawn) {
    TempDir d;
    d.file("EVIL.KYX", all_attacks());
    con::Console& c = fresh();
    con::textattr(c, 0x0F);
    kyx::printfile(d.path("EVIL.KYX").c_str(), 0);
    // The driver drops each ESC and draws the rest as text, as DOS did.
    bool seen = false;
    for (int y = 1; y <= con::rows; ++y) seen = seen || row(con::screen(c), y).find("]0;PWNED-0") != std::string::npos;
    EXPECT_TRUE(seen);
    for (paint::Colors m : modes) {
        paint::Term t;
        paint::init(t, m, 80, 25);
        EXPECT_EQ(verdict(paint_once(t, c)), "");
    }
}

TEST(Injection, NamesWithControlsAreDrawnOrNotListed) {
    TempDir d;
    for (const auto& n : listed_names) d.file(n);
    for (const auto& n : unlisted_names) d.file(n);
    con::Console& c = fresh();
    kyx::do_dir(d.p.c_str());
    const con::Screen& s = con::headless::record().last;
    std::string list;
    for (int y = 6; y <= 16; ++y) list += row(s, y, 35, 46) + "\n";
    for (const auto& n : listed_names) EXPECT_NE(list.find(n), std::string::npos) << hex(n) << "\n" << hex(list);
    EXPECT_EQ(list.find('\x1b'), std::string::npos) << hex(list);
    for (paint::Colors m : modes) {
        paint::Term t;
        paint::init(t, m, 80, 25);
        EXPECT_EQ(verdict(paint_once(t, c)), "");
    }
}

// The whole program on a real terminal: every byte it writes to its tty,
// from the first, while it lists those names and shows that file.
TEST(Injection, NothingReachesTheRealTerminal) {
    REQUIRE_TMUX();
    TempDir d;
    d.file("EVIL.KYX", all_attacks() + "%" + all_attacks());
    for (const auto& n : listed_names) d.file(n, all_attacks());
    for (const auto& n : unlisted_names) d.file(n, all_attacks());
    TempDir scratch;
    const std::string go = scratch.path("go"), tty = scratch.path("tty"), part = scratch.path("tty.part");
    Tmux t(d.p.string(), "while [ ! -e " + quote(go) + " ]; do sleep 0.05; done; " + program(), 80, 25);
    t.tmux("set-option -g set-clipboard on");
    t.tmux("set-option -g allow-rename on");
    const std::string title = t.format("#{pane_title}");
    // The copy is named tty once cat has written all of it.
    t.tmux("pipe-pane -t 0 " + quote("cat > " + quote(part) + " && mv " + quote(part) + " " + quote(tty)));
    std::ofstream(go) << "";
    ASSERT_TRUE(t.wait_for("[PAUSE]")) << t.screen();
    t.keys("Space");
    ASSERT_TRUE(t.wait_for("EVIL.KYX")) << t.screen();
    // C1 bytes in names show as their glyphs: 0x9B is a cent sign.
    EXPECT_NE(t.screen().find("\u00a26n.KYX"), std::string::npos) << t.screen();
    for (size_t i = 0; i < listed_names.size() + 1; ++i) {
        const std::string list = t.settled(true);
        t.keys("Enter");
        ASSERT_TRUE(press_until(t, list)) << "file " << i << "\n" << t.screen();
        t.keys("Down");
    }
    t.keys("Escape");
    ASSERT_EQ(t.wait_exit(), 0) << t.screen();
    EXPECT_TRUE(t.modes_restored());
    t.tmux("pipe-pane -t 0");
    for (int ms = 0; ms < 5000 && !std::filesystem::exists(tty); ms += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream f(tty, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    const std::string bytes = s.str();
    ASSERT_GT(bytes.size(), 4000u);
    EXPECT_EQ(verdict(bytes, true), "");
    EXPECT_EQ(t.format("#{pane_title}"), title);
    EXPECT_EQ(t.tmux("list-buffers"), "");  // OSC 52 would have made one
}

}  // namespace
