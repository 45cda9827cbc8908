/*
 * Turns the command line into the shared Options object and prints the help text. parse resets the
 * object, then takes results from the cli parser one by one: paths are collected in order, and an
 * option's index selects the field to set. What depends on several arguments is settled after the
 * loop, whatever their order. parse prints nothing itself: its result tells main whether to run,
 * print or stop, and why carries the error line.
 */
#include "options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli.h"
#include "dodir.h"

namespace kyx {

// Built on the first call and alive until the program ends. Callers share the one object, so what
// main stores after parsing, such as drawn_note, is seen by later readers.
Options& options() {
    static Options o;
    return o;
}

namespace {

// These numbers are also the row numbers of table, which is how parse reads p.index: a new option
// needs its name here and its row there at the same position. n_opts stays last because it sizes
// the table.
enum Opt { all, no_intro, baud, instant, pixels, columns, help, version, n_opts };
constexpr cli::Option table[n_opts] = {
    {"all", 'a'},
    {"no-intro", 'n'},
    {"baud", 0, cli::Takes::number, min_baud, max_baud},
    {"instant", 0},
    {"pixels", 0, cli::Takes::text},
    {"columns", 0, cli::Takes::number, min_columns, max_columns},
    {"help", 'h'},
    {"version", 'V'},
};

// Compares the whole word, case included, so "Kitty" is refused. On false, to keeps its old value.
// The same four words are spelled out in parse's error text and in the help.
bool pixels_mode(const char* s, Pixels& to) {
    constexpr struct {
        const char* name;
        Pixels p;
    } modes[] = {{"auto", Pixels::automatic}, {"kitty", Pixels::kitty}, {"sixel", Pixels::sixel}, {"off", Pixels::off}};
    for (const auto& m : modes)
        if (std::strcmp(s, m.name) == 0) {
            to = m.p;
            return true;
        }
    return false;
}

}  // namespace

// Stops at the first error, with o filled only up to that point. cap must be at least 1, since why
// is emptied at once. Help and version do not end the loop: a bad option after them still gives
// Parsed::bad, and the later of the two wins, so "-h -V" yields Parsed::version.
Parsed parse(int argc, char** argv, Options& o, char* why, int cap) {
    o = Options{};
    why[0] = 0;
    Parsed result = Parsed::run;
    cli::Parser p;
    cli::start(p, table, n_opts);
    for (cli::Got g; (g = cli::next(p, argc, argv)) != cli::Got::end;) {
        if (g == cli::Got::bad) {
            std::snprintf(why, size_t(cap), "%s", p.why);
            return Parsed::bad;
        }
        if (g == cli::Got::operand) {
            // Tested before the write: with 63 stored the 64th path still fits, and the 65th is
            // refused instead of running past the array.
            if (o.npaths == max_paths) {
                std::snprintf(why, size_t(cap), "more than %d paths (see --help)", max_paths);
                return Parsed::bad;
            }
            // The pointer alone is kept, so the text must outlive o.
            o.paths[size_t(o.npaths++)] = p.text;
            continue;
        }
        switch (p.index) {
        case all: o.all = true; break;
        case no_intro: o.no_intro = true; break;
        case baud: o.byte_cost_us = display::cost_of_baud(p.number); break;
        case instant: o.instant = true; break;
        case columns: o.columns = int(p.number); break;
        case pixels:
            if (!pixels_mode(p.text, o.pixels)) {
                std::snprintf(why, size_t(cap), "option '--pixels' takes auto, kitty, sixel or off (see --help)");
                return Parsed::bad;
            }
            break;
        case help: result = Parsed::help; break;
        case version: result = Parsed::version; break;
        default: break;
        }
    }
    // Waits for the end of the loop so that --instant beats --baud in either order: "--instant
    // --baud 9600" ends with 0. The instant flag is still needed, as a cost of 0 alone means the
    // console's own speed.
    if (o.instant) o.byte_cost_us = 0;
    o.modern = o.npaths > 0;
    return result;
}

// The text is a printf format: a percent sign is doubled to print once, and the two %d take
// max_files, then max_paths. Other limits, such as 2400 to 115200, are typed in and do not follow
// their constants.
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
                 "      --columns N  with PATH, show every file N columns wide, 80 to 1024\n"
                 "                   (default: the width its SAUCE gives, else 80)\n"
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
                 "  Backspace Left     back up; Esc too, and at the top it leaves\n"
                 "  / n N              find a name holding what is typed, the next, the last\n"
                 "  Tab                the list view: an entry a row, with its title, author...\n"
                 "  ? F1               the keys of the place you are in\n"
                 "  a key while a file is drawn  the rest at once, up to the next prompt\n"
                 "  Up Down PgUp PgDn Home End at a prompt  scroll back through the picture\n"
                 "  Left Right at a prompt  the columns of a wide picture out of sight\n"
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
                 "row says so); at most %d paths; one file is read up to 64 MiB; a picture is\n"
                 "shown at most 1024 columns wide.\n"
                 "\n"
                 "exit status: 0 done; 1 no terminal, or a read or write failed; 2 a bad option\n"
                 "or an unreadable PATH; 128+n ended by signal n.\n",
                 max_files, max_paths);
}

}  // namespace kyx
