#include "options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dodir.h"

namespace kyx {

Options& options() {
    static Options o;
    return o;
}

namespace {

// One line for standard error, as the program says it.
void say(char* why, int cap, const char* what, const char* arg) {
    std::snprintf(why, size_t(cap), "%s '%.200s' (kyx-pakv --help lists the options)", what, arg);
}

bool baud(const char* s, Options& o) {
    char* end = nullptr;
    long n = std::strtol(s, &end, 10);
    if (!*s || *end || n < min_baud || n > max_baud) return false;
    o.byte_cost_us = unsigned(10'000'000 / n);  // ten bits a byte: start, eight data, stop
    return true;
}

bool pixels(const char* s, Options& o) {
    constexpr struct {
        const char* name;
        Pixels p;
    } modes[] = {{"auto", Pixels::automatic}, {"kitty", Pixels::kitty}, {"sixel", Pixels::sixel}, {"off", Pixels::off}};
    for (const auto& m : modes)
        if (std::strcmp(s, m.name) == 0) {
            o.pixels = m.p;
            return true;
        }
    return false;
}

// A flag without a value, by its letter; false if there is none.
bool flag(char letter, Options& o, Parsed& p) {
    switch (letter) {
    case 'a': o.all = true; return true;
    case 'n': o.no_intro = true; return true;
    case 'h': p = Parsed::help; return true;
    case 'V': p = Parsed::version; return true;
    default: return false;
    }
}

}  // namespace

Parsed parse(int argc, char** argv, Options& o, char* why, int cap) {
    o = Options{};
    why[0] = 0;
    Parsed result = Parsed::run;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (options_end || a[0] != '-' || a[1] == 0) {  // "-" alone is a name
            if (o.npaths == max_paths) {
                std::snprintf(why, size_t(cap), "more than %d paths", max_paths);
                return Parsed::bad;
            }
            o.paths[size_t(o.npaths++)] = a;
            continue;
        }
        if (a[1] == '-') {
            const char* name = a + 2;
            const char* eq = std::strchr(name, '=');
            size_t len = eq ? size_t(eq - name) : std::strlen(name);
            auto is = [&](const char* s) { return std::strlen(s) == len && std::strncmp(name, s, len) == 0; };
            if (len == 0 && !eq) {
                options_end = true;
            } else if (is("baud")) {
                const char* v = eq ? eq + 1 : i + 1 < argc ? argv[++i] : nullptr;
                if (!v) {
                    say(why, cap, "--baud needs a speed, 2400 to 115200:", a);
                    return Parsed::bad;
                }
                if (!baud(v, o)) {
                    say(why, cap, "--baud takes 2400 to 115200, not", v);
                    return Parsed::bad;
                }
            } else if (is("pixels")) {
                const char* v = eq ? eq + 1 : i + 1 < argc ? argv[++i] : nullptr;
                if (!v) {
                    say(why, cap, "--pixels needs auto, kitty, sixel or off:", a);
                    return Parsed::bad;
                }
                if (!pixels(v, o)) {
                    say(why, cap, "--pixels takes auto, kitty, sixel or off, not", v);
                    return Parsed::bad;
                }
            } else if (eq) {
                say(why, cap, "this option takes no value:", a);
                return Parsed::bad;
            } else if (is("all")) {
                o.all = true;
            } else if (is("no-intro")) {
                o.no_intro = true;
            } else if (is("instant")) {
                o.instant = true;
            } else if (is("help")) {
                result = Parsed::help;
            } else if (is("version")) {
                result = Parsed::version;
            } else {
                say(why, cap, "unknown option", a);
                return Parsed::bad;
            }
            continue;
        }
        for (const char* p = a + 1; *p; ++p) {
            if (flag(*p, o, result)) continue;
            char letter[3] = {'-', *p, 0};
            say(why, cap, "unknown option", letter);
            return Parsed::bad;
        }
    }
    if (o.instant) o.byte_cost_us = 0;
    o.modern = o.npaths > 0;
    return result;
}

void print_help(std::FILE* f) {
    std::fprintf(f,
                 "usage: kyx-pakv [OPTIONS] [PATH...]\n"
                 "\n"
                 "A full-screen viewer for packs of ANSI art, in the look of a 1993 DOS screen.\n"
                 "Without PATH it lists the *.KYX files of the current folder, as it always did.\n"
                 "Each PATH is a folder, an archive (zip, rar, 7z, lha ...; read in place) or a\n"
                 "single file; all of them feed one list.\n"
                 "\n"
                 "options:\n"
                 "  -a, --all        with PATH, list every file, not only art (.ANS .ASC .ICE\n"
                 "                   .NFO .DIZ .TXT .KYX .LIT .CIA .DRK .MEM .LGO .GFX and\n"
                 "                   names without an extension)\n"
                 "  -n, --no-intro   start at the list\n"
                 "      --baud N     draw at N bits a second, 2400 to 115200 (default: the\n"
                 "                   modelled speed of the 1993 screen)\n"
                 "      --instant    show each file at once\n"
                 "      --pixels M   auto, kitty, sixel or off (default auto): the screen as\n"
                 "                   pixels in the VGA's own font where the terminal draws them\n"
                 "  -h, --help       this text\n"
                 "  -V, --version    the version\n"
                 "\n"
                 "keys in the list:\n"
                 "  Up Down PgUp PgDn  move                 Enter  show the file\n"
                 "  Esc                leave                any key at a [PAUSE]  go on\n"
                 "and with PATH:\n"
                 "  Home End           first, last entry\n"
                 "  a letter           the next name starting with it\n"
                 "  Enter              open a folder or an archive too\n"
                 "  Backspace          back up\n"
                 "  a key while a file is drawn  the rest at once, up to the next prompt\n"
                 "  Up Down PgUp PgDn Home End at a prompt  scroll back through the picture\n"
                 "  Esc at a prompt    back to the list\n"
                 "With PATH, \"%%\" pauses only in .KYX files; elsewhere it is a glyph.\n"
                 "\n"
                 "environment: with --pixels auto the terminal is asked at start whether it\n"
                 "draws kitty graphics or sixel, and how many pixels its cells are; the screen\n"
                 "is then drawn as pixels at the largest whole scale that fits (720x400 or\n"
                 "640x400 at least). It stays text inside tmux or screen (TMUX, STY,\n"
                 "TERM=screen* or tmux*), on the Linux console (TERM=linux), when the terminal\n"
                 "answers no or nothing within 0.2 s, and in a window too small. With PATH,\n"
                 "row 25 says once which was chosen and why.\n"
                 "\n"
                 "limits: a list holds at most %d entries (the rest is left out, and the last\n"
                 "row says so); at most %d paths; one file is read up to 64 MiB.\n"
                 "\n"
                 "exit status: 0 done; 1 no terminal, or a read or write failed; 2 a bad option\n"
                 "or an unreadable PATH; 128+n ended by signal n.\n",
                 max_files, max_paths);
}

}  // namespace kyx
