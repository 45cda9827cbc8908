// kyx-render [OPTIONS] FILE...: shows each FILE as the viewer's art display
// does, with no terminal, and writes what it looks like afterwards: text
// in colour, the raw cells, a PNG in the VGA's font, the SAUCE record, or an
// asciicast of the picture being drawn.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "art_file.h"
#include "ascii.h"
#include "builtin_font.h"
#include "cleanup.h"
#include "cli.h"
#include "console.h"
#include "dos.h"
#include "dos_pack.h"
#include "formats.h"
#include "headless.h"
#include "jobs.h"
#include "on_console.h"
#include "pack.h"
#include "paint.h"
#include "picture.h"
#include "png_out.h"
#include "psf.h"
#include "regular_file.h"
#include "sauce.h"
#include "sauce_text.h"
#include "shown.h"
#include "show.h"
#include "sink.h"
#include "walk.h"

namespace {

using render::Item;
using render::Plan;
using render::shown;

constexpr char usage_text[] =
    "usage: kyx-render [OPTIONS] FILE...\n"
    "Shows each FILE as the kyx-pakv art display does, without a terminal, and\n"
    "writes the screen after its last byte as text in colour (the default).\n"
    "A FILE may be a pack (a folder, or an archive: zip, rar, 7z, lha ...): then\n"
    "every art file in it, subfolders and archives inside it too; PACK::MEMBER,\n"
    "PACK/MEMBER or PACK::INNER.ZIP::MEMBER names one member of an archive; - or\n"
    "a pipe is read to its end. XBin, BinaryText, ADF, IDF, TundraDraw, PCBoard\n"
    "and Avatar files are drawn too: a PNG at their own width, font and palette,\n"
    "the other forms as the viewer shows them.\n"
    "The console is as wide as the file: its SAUCE width (ANSI and text), its\n"
    "own (the other formats), else 80 columns; at most 1024.\n"
    "\n"
    "  --cells         the raw cells instead: 2 bytes a column (160 a row of 80),\n"
    "                  character and attribute\n"
    "  --columns N     the console N columns wide for every FILE, 80 to 1024\n"
    "  --canvas        the whole picture: the rows that scrolled off the top, then the\n"
    "                  screen, without trailing blank rows (not only the last screen)\n"
    "  --screen        the last screen only (the default but for --png-dir)\n"
    "  --png OUT       a PNG in the VGA's font (one FILE); OUT - is standard output\n"
    "  --png-dir DIR   a whole-picture PNG for every FILE, in DIR, named after it\n"
    "                  (a pack's members after their paths in it, \"/\" as \"_\")\n"
    "  --font FILE     a PSF font for PNGs (default: the IBM VGA ROM's 8x16, 8x14 or\n"
    "                  8x8 as SAUCE names the mode, Latin-1 for an Amiga font)\n"
    "  --9             9-pixel-wide cells, as the VGA drew them (also from SAUCE)\n"
    "  --ice, --no-ice the blink bit as a bright background, or not (default: SAUCE\n"
    "                  and ESC[?33h in files other than .KYX)\n"
    "  --pause, --no-pause  \"%\" pauses, or is drawn (default: pauses in .KYX files)\n"
    "  --baud N        line speed for --cast, 2400 to 115200 (default: the console's\n"
    "                  own 50,000 bytes a second)\n"
    "  --sauce         print the SAUCE record of each FILE instead\n"
    "  --cast OUT      an asciicast v2 recording of the picture being drawn (one FILE)\n"
    "  -j N, --jobs N  N files at a time, in N processes (default: one a processor);\n"
    "                  the output comes in the order of the files all the same\n"
    "  -h, --help      this text\n"
    "  -V, --version   the version\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be read or the output written, 2 bad usage.\n";

enum class Form { text, cells, png, png_dir, sauce, cast };

struct Args {
    Form form = Form::text;
    bool form_set = false;
    bool canvas = false;
    bool screen = false;
    bool nine = false;
    const char* out = nullptr;  // --png, --png-dir or --cast
    const char* font = nullptr;  // null: the built-in font the file's SAUCE names
    display::Pause pause = display::Pause::by_name;
    display::Ice ice = display::Ice::by_file;
    unsigned byte_cost_us = con::ansi_byte_cost_us;
    int jobs = 0;  // 0: one a processor
    int columns = 0;  // 0: each file's own width
    int nfiles = 0;
    char** files = nullptr;
};

int usage_error(const char* what, const char* arg) {
    std::fprintf(stderr, "kyx-render: %s%s%s (see --help)\n", what, arg ? ": " : "", arg ? shown(arg) : "");
    return 2;
}

bool set_form(Args& a, Form f) {
    if (a.form_set && a.form != f) return false;
    a.form = f;
    a.form_set = true;
    return true;
}

enum Opt { cells, canvas, screen, png, png_dir, font, nine, ice, no_ice, pause, no_pause, baud, sauce, cast, jobs,
           columns, help, version, n_opts };
constexpr cli::Option table[n_opts] = {
    {"cells", 0},
    {"canvas", 0},
    {"screen", 0},
    {"png", 0, cli::Takes::text},
    {"png-dir", 0, cli::Takes::text},
    {"font", 0, cli::Takes::text},
    {"9", 0},
    {"ice", 0},
    {"no-ice", 0},
    {"pause", 0},
    {"no-pause", 0},
    {"baud", 0, cli::Takes::number, display::min_baud, display::max_baud},
    {"sauce", 0},
    {"cast", 0, cli::Takes::text},
    {"jobs", 'j', cli::Takes::number, 1, render::jobs::max_jobs},
    {"columns", 0, cli::Takes::number, display::min_columns, display::max_columns},
    {"help", 'h'},
    {"version", 'V'},
};

// Help and version on standard output: 0, or -1 when the write failed.
int printed(const char* text) {
    std::fputs(text, stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : -1;
}

// 0 when the arguments are good, else the exit status. Options may come
// after the files too.
int parse(int argc, char** argv, Args& a, bool& done) {
    done = false;
    const char* asked = nullptr;  // --help or --version, answered once the line is read
    int nfiles = 0;  // gathered at the front of argv, never past where they were read
    cli::Parser p;
    cli::start(p, table, n_opts);
    for (cli::Got g; (g = cli::next(p, argc, argv)) != cli::Got::end;) {
        if (g == cli::Got::bad) {
            std::fprintf(stderr, "kyx-render: %s\n", p.why);
            return 2;
        }
        if (g == cli::Got::operand) {
            argv[nfiles++] = const_cast<char*>(p.text);
            continue;
        }
        Form f = a.form;
        bool form = false;
        switch (p.index) {
        case help: asked = usage_text; break;
        case version: asked = "kyx-render " KYX_VERSION "\n"; break;
        case cells: f = Form::cells, form = true; break;
        case canvas:
        case screen:
            if (p.index == canvas ? a.screen : a.canvas)
                return usage_error("only one of --canvas, --screen", p.index == canvas ? "--canvas" : "--screen");
            (p.index == canvas ? a.canvas : a.screen) = true;
            break;
        case png: a.out = p.text, f = Form::png, form = true; break;
        case png_dir: a.out = p.text, f = Form::png_dir, form = true; break;
        case cast: a.out = p.text, f = Form::cast, form = true; break;
        case sauce: f = Form::sauce, form = true; break;
        case font: a.font = p.text; break;
        case nine: a.nine = true; break;
        case ice: a.ice = display::Ice::on; break;
        case no_ice: a.ice = display::Ice::off; break;
        case pause: a.pause = display::Pause::always; break;
        case no_pause: a.pause = display::Pause::never; break;
        case baud: a.byte_cost_us = display::cost_of_baud(p.number); break;
        case jobs: a.jobs = int(p.number); break;
        case columns: a.columns = int(p.number); break;
        default: break;
        }
        if (form && !set_form(a, f)) {
            const std::string given = std::string("--") + table[p.index].name;
            return usage_error("only one of --cells, --png, --png-dir, --sauce, --cast", given.c_str());
        }
    }
    if (asked) {
        done = true;
        return printed(asked);
    }
    a.files = argv;
    a.nfiles = nfiles;
    if (a.nfiles == 0) return usage_error("no FILE given", nullptr);
    if ((a.form == Form::png || a.form == Form::cast) && a.nfiles > 1)
        return usage_error("one FILE only with", a.form == Form::png ? "--png" : "--cast");
    return 0;
}

// --png-dir draws whole pictures unless told --screen; the rest the last
// screen unless told --canvas.
bool whole(const Args& a) { return a.canvas || (a.form == Form::png_dir && !a.screen); }

// The viewer quietly shows an unreadable file as an empty one; the tool says why.
bool readable(const char* name) {
    files::Refused why;
    int fd = files::open_regular(AT_FDCWD, name, &why);
    if (fd < 0) {
        if (why == files::Refused::error) std::fprintf(stderr, "kyx-render: %s: %s\n", shown(name), std::strerror(errno));
        else std::fprintf(stderr, "kyx-render: %s: not a regular file\n", shown(name));
        return false;
    }
    // A read proves more than the open.
    char b;
    const bool ok = ::read(fd, &b, 1) >= 0;
    if (!ok) std::fprintf(stderr, "kyx-render: %s: %s\n", shown(name), std::strerror(errno));
    ::close(fd);
    return ok;
}

// A name for a PNG of DIR: no "/", no control bytes, not hidden nor ".."; a
// name given before gets "~2", "~3" ... before ".png".
std::string png_name(const std::string& from, std::set<std::string>& used) {
    std::string n;
    for (unsigned char c : from) n += c < 0x20 || c == 0x7F || c == '/' || c == '\\' ? '_' : char(c);
    if (n.empty() || n[0] == '.') n.insert(n.begin(), '_');
    if (n.size() > 200) n.resize(200);  // room for the number and ".png" within a name's 255 bytes
    std::string out = n + ".png";
    for (int k = 2; !used.insert(out).second; ++k) out = n + "~" + std::to_string(k) + ".png";
    return out;
}

// A pipe, read to its end (at most pack::read_cap) into a file no one
// else can see, so it is shown like any file: its SAUCE read from its end.
// The name it is opened by, "" (with errno) when it could not be.
std::string spool(const Item& it, int& fd_out, bool& capped) {
    fd_out = -1;
    capped = false;
    int in = it.path == "-" ? 0 : ::open(it.path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (in < 0) return "";
    const char* dir = std::getenv("TMPDIR");
    std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/kyx-render-XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        int e = errno;
        if (in) ::close(in);
        errno = e;
        return "";
    }
    ::unlink(tmpl.c_str());  // gone once closed, however the program ends
    static char buf[1 << 16];
    uint64_t total = 0;
    int err = 0;
    for (;;) {
        size_t want = sizeof buf;
        if (pack::read_cap - total < want) want = size_t(pack::read_cap - total);
        if (want == 0) {
            capped = true;
            break;
        }
        ssize_t n = ::read(in, buf, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            break;
        }
        if (n == 0) break;
        for (ssize_t off = 0; off < n && !err;) {
            ssize_t w = ::write(fd, buf + off, size_t(n - off));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) err = errno;
            else off += w;
        }
        if (err) break;
        total += uint64_t(n);
    }
    if (in) ::close(in);
    if (err) {
        ::close(fd);
        errno = err;
        return "";
    }
    fd_out = fd;
    return "/proc/self/fd/" + std::to_string(fd);
}

// What one item is drawn on, and what its SAUCE record says; a picture of
// a format beside ANSI read whole, and how the last item fared.
struct Drawing {
    con::History history;
    sauce::Record record;
    display::State art;
    display::ArtFile art_file;
    formats::Picture picture;
    bool picture_shown = false;  // the last item was a picture of its own format, in picture
    bool not_picture = false;    // the last item failed as no picture at all
};
Drawing& drawing() {
    static constinit Drawing d;  // all zero: in .bss, so no pages of the file to map in
    return d;
}
// Apart, since its defaults are not all zero: inside Drawing it would put
// the whole 26 MB of the rest in the program file's data.
con::Console& console() {
    static constinit con::Console c;
    return c;
}

// A fresh console, as the viewer has one for a file given by PATH.
void fresh(const Args& a) {
    con::reset(console());
    console().history = whole(a) ? &drawing().history : nullptr;  // the art display clears it
    con::bind(console());
    con::textattr(console(), 0x0F);
    dos::reset_out();
}

// The art display as the viewer has it for a file given by PATH.
display::Options art_options(const Args& a, bool cast) {
    display::Options o;
    o.modern = true;
    o.pause = a.pause;
    o.ice = a.ice;
    o.instant = !cast;  // the line speed only shows in a recording
    o.byte_cost_us = a.byte_cost_us;
    o.columns = a.columns;
    return o;
}

int io_error(const char* what, int err) {
    std::fprintf(stderr, "kyx-render: %s: %s\n", shown(what), std::strerror(err));
    return 1;
}

bool stdout_open() {
    struct stat st;
    return ::fstat(1, &st) == 0;
}

// The formats other than ANSI and text are read whole and put on the
// console as the viewer shows them; true when the file was one of them, or
// no picture at all (then ok is false and the reason told).
bool try_art(const Args& a, const pack::Place& place, const char* name, uint64_t art_len, const char* told, bool& ok,
             uint64_t key = 0) {
    Drawing& d = drawing();
    d.picture_shown = d.not_picture = false;
    char why[pack::why_max + 1] = "";
    const formats::Hints h = display::hints(d.record);
    const formats::Kind kind = display::kind_of(place, name, art_len, h, d.art_file, why, key);
    if (kind == formats::Kind::none) {
        std::fprintf(stderr, "kyx-render: %s: %s\n", shown(told), why[0] ? why : "not a picture");
        d.not_picture = !why[0];
        ok = false;
        return true;
    }
    if (!formats::drawn_here(kind)) return false;
    if (!display::read_picture(place, name, art_len, kind, h, d.art_file, d.picture, why, key)) {
        std::fprintf(stderr, "kyx-render: %s: %s\n", shown(told), shown(why));
        ok = false;
        return true;
    }
    if (d.picture.why[0]) std::fprintf(stderr, "kyx-render: %s: %s\n", shown(told), shown(d.picture.why));
    if (a.ice != display::Ice::by_file) d.picture.ice = a.ice == display::Ice::on;
    fresh(a);
    con::set_width(console(), a.columns ? a.columns : d.picture.width);
    formats::draw_on(console(), d.picture);
    d.picture_shown = true;
    ok = true;
    return true;
}

// A file on disk, whose SAUCE is in record, read as the viewer reads a
// file given by PATH: from its folder, up to the record's art length.
// name is what "%" and iCE go by.
bool show_file(const Args& a, const char* path, const char* name, const char* told, bool cast) {
    static pack::Place place;  // its fields set, not its 8 kB cleared: that is a small file's time
    place.inner[0] = 0;
    place.in_archive = false;
    const char* slash = std::strrchr(path, '/');
    const size_t dir_len = slash ? size_t(slash - path) : 0;
    if (dir_len > size_t(pack::path_max)) {
        std::fprintf(stderr, "kyx-render: %s: the path is too long\n", shown(told));
        return false;
    }
    if (!slash) std::strcpy(place.disk, ".");
    else if (dir_len == 0) std::strcpy(place.disk, "/");
    else {
        std::memcpy(place.disk, path, dir_len);
        place.disk[dir_len] = 0;
    }
    char why[pack::why_max + 1] = "";
    bool ok;
    if (try_art(a, place, slash ? slash + 1 : path, drawing().record.art_len, told, ok)) return ok;
    fresh(a);
    dos::FILE* fp = dos::fopen(place, slash ? slash + 1 : path, drawing().record.art_len, why);
    if (!fp) {
        std::fprintf(stderr, "kyx-render: %s: %s\n", shown(told), why);
        return false;
    }
    struct stat st;
    if (::stat(path, &st) == 0 && uint64_t(st.st_size) > pack::read_cap)
        std::fprintf(stderr, "kyx-render: %s: shown up to its first 64 MiB\n", shown(told));
    const display::Options o = art_options(a, cast);
    display::look_for(o, name, sauce::ice(drawing().record), sauce::width(drawing().record));
    display::show(drawing().art, o, fp, name, 0, false);
    return true;
}

// Shows one item on a fresh console; false, told, when it cannot be read.
// A pack's member is read up to its SAUCE art length, as the viewer's list
// reads it.
bool show(const Args& a, const Plan& plan, const Item& it, bool cast) {
    if (it.from == Item::From::pack) {
        static pack::Place place;
        render::place_of(plan, it, place);
        static uint8_t tail[sauce::tail_max];
        size_t n = 0;
        uint64_t size = 0;
        char why[pack::why_max + 1] = "";
        if (!pack::tail(place, it.name.c_str(), tail, sizeof tail, n, size, why, it.key)) {
            std::fprintf(stderr, "kyx-render: %s: %s\n", shown(it.told.c_str()), why);
            return false;
        }
        const bool has = sauce::parse(tail, n, size, drawing().record);  // cleared when none
        if (size >= pack::read_cap)
            std::fprintf(stderr, "kyx-render: %s: shown up to its first 64 MiB\n", shown(it.told.c_str()));
        if (a.form == Form::sauce) return true;
        bool ok;
        if (try_art(a, place, it.name.c_str(), has ? drawing().record.art_len : dos::whole, it.told.c_str(), ok, it.key))
            return ok;
        fresh(a);
        dos::FILE* fp = dos::fopen(place, it.name.c_str(), has ? drawing().record.art_len : dos::whole, why, it.key);
        if (!fp) {
            std::fprintf(stderr, "kyx-render: %s: %s\n", shown(it.told.c_str()), why);
            return false;
        }
        const display::Options o = art_options(a, cast);
        display::look_for(o, it.name.c_str(), sauce::ice(drawing().record), sauce::width(drawing().record));
        display::show(drawing().art, o, fp, it.name.c_str(), 0, false);
        return true;
    }
    if (it.from == Item::From::pipe) {
        int fd;
        bool capped;
        const std::string disk = spool(it, fd, capped);
        if (disk.empty()) {
            std::fprintf(stderr, "kyx-render: %s: %s\n", shown(it.told.c_str()), std::strerror(errno));
            return false;
        }
        if (capped) std::fprintf(stderr, "kyx-render: %s: shown up to its first 64 MiB\n", shown(it.told.c_str()));
        bool ok = render::read_sauce(disk.c_str(), drawing().record);
        if (!ok) std::fprintf(stderr, "kyx-render: %s: %s\n", shown(it.told.c_str()), std::strerror(errno));
        if (ok && a.form != Form::sauce) ok = show_file(a, disk.c_str(), it.path.c_str(), it.told.c_str(), cast);
        ::close(fd);
        return ok;
    }
    if (!readable(it.path.c_str())) return false;
    if (!render::read_sauce(it.path.c_str(), drawing().record)) {
        std::fprintf(stderr, "kyx-render: %s: %s\n", shown(it.path.c_str()), std::strerror(errno));
        return false;
    }
    if (a.form == Form::sauce) return true;
    return show_file(a, it.path.c_str(), it.path.c_str(), it.told.c_str(), cast);
}

// Everything an item needs to be made, in whichever process makes it.
struct Run {
    const Args* a;
    const Plan* plan;
    render::Font* font;      // the one named, or the built-in one last loaded:
    render::Builtin* built;  // each file's SAUCE picks its own
    render::Font* own_font;  // a picture's own, as PNGs take it
    std::vector<std::string> pngs;  // --png-dir: each item's file, named in order
    int nitems = 0;
    bool progress = false;
    bool pieces = false;  // a PNG may take a second core: a single picture, which -j cannot share out
};

void before_item(int f, void* ctx) {
    const Run& run = *static_cast<const Run*>(ctx);
    if (run.progress)
        std::fprintf(stderr, "\r\x1b[K%d/%d %s", f + 1, run.nitems, shown(run.plan->items[size_t(f)].told.c_str()));
}

render::jobs::Outcome make_item(int f, render::Sink& sink, void* ctx) {
    using render::jobs::Outcome;
    Run& run = *static_cast<Run*>(ctx);
    const Args& a = *run.a;
    const Item& it = run.plan->items[size_t(f)];
    const bool named = run.nitems > 1;
    if (!show(a, *run.plan, it, false)) {
        if (run.progress) std::fputc('\n', stderr);
        // A file found in a pack that is no picture was said and skipped.
        return drawing().not_picture && it.walked ? Outcome::done : Outcome::failed;
    }
    if (a.form == Form::sauce) {
        if (named) {
            render::put(sink, "file: ");
            render::put(sink, shown(it.told.c_str()));
            render::put(sink, "\n");
        }
        render::print_sauce(sink, drawing().record);
        if (named && f + 1 < run.nitems) render::put(sink, "\n");
        return Outcome::done;
    }
    const render::Picture pic = render::picture(console(), whole(a));
    if (a.form == Form::png || a.form == Form::png_dir) {
        const char* target = a.form == Form::png_dir ? run.pngs[size_t(f)].c_str() : a.out;
        if (a.form == Form::png_dir && run.pngs[size_t(f)].size() > size_t(pack::path_max)) {
            io_error(it.told.c_str(), ENAMETOOLONG);
            return Outcome::stop;
        }
        const sauce::Record& record = drawing().record;
        const bool nine = a.nine || sauce::letter_width(record) == 9;
        if (!a.font) {
            const render::Builtin b = render::for_sauce_font(record.present ? record.font : "");
            if (b != *run.built) render::load(*run.built = b, *run.font);
        }
        const char* why = "";
        const Drawing& d = drawing();
        const bool own = d.picture_shown && d.picture.font.height > 0;
        render::Font& own_font = *run.own_font;
        if (own) {
            own_font.height = d.picture.font.height;
            own_font.count = d.picture.font.count;
            own_font.runs_on = true;
            std::memcpy(own_font.bytes.data(), d.picture.font.bits.data(),
                        size_t(d.picture.font.count * d.picture.font.height));
        }
        render::Sheet sheet = d.picture_shown ? render::sheet(d.picture) : render::sheet(pic);
        sheet.pieces = run.pieces;
        if (!render::write_png(target, sheet, own ? own_font : *run.font, nine, why)) {
            if (run.progress) std::fputc('\n', stderr);
            std::fprintf(stderr, "kyx-render: %s: %s\n", shown(target), why);
            return Outcome::stop;
        }
        return Outcome::done;
    }
    if (a.form == Form::cells) {
        for (int r = 0; r < pic.rows; ++r) render::put(sink, render::row(pic, r), size_t(pic.width) * sizeof(con::Cell));
    } else {
        const paint::Colors colors =
            paint::truecolor(std::getenv("COLORTERM")) ? paint::Colors::rgb : paint::Colors::c16;
        static char line[paint::text_row_max + 8];
        for (int r = 0; r < pic.rows; ++r) {
            int n = paint::text_row(colors, pic.ice, render::row(pic, r), pic.width, line, render::rgb_row(pic, r));
            std::memcpy(line + n, "\x1b[0m\n", 5);
            render::put(sink, line, size_t(n + 5));
        }
    }
    return Outcome::done;
}

}  // namespace

int main(int argc, char** argv) {
    static Args a;
    bool done;
    int status = parse(argc, argv, a, done);
    if (status < 0) return io_error("standard output", errno ? errno : EIO);
    if (status != 0 || done) return status;
    if (a.jobs == 0) a.jobs = render::jobs::cores();
    render::cleanup::install();

    const bool to_stdout = a.form == Form::text || a.form == Form::cells || a.form == Form::sauce;
    if (to_stdout && !stdout_open()) return io_error("standard output", errno);

    static render::Font font;
    static render::Font own_font;  // a picture's own, as PNGs take it
    render::Builtin built = render::Builtin::vga_8x16;
    if (a.form == Form::png || a.form == Form::png_dir) {
        const char* why = "";
        if (!a.font) render::load(built, font);
        else if (!psf::load(a.font, font, why)) {
            std::fprintf(stderr, "kyx-render: font %s: %s (--font FILE names another)\n", shown(a.font), why);
            return 2;
        }
    }
    if (a.form == Form::png_dir) {
        struct stat st;
        if (::stat(a.out, &st) != 0) return io_error(a.out, errno);
        if (!S_ISDIR(st.st_mode)) return io_error(a.out, ENOTDIR);
    }

    Plan plan;
    for (int f = 0; f < a.nfiles; ++f) render::add(plan, a.files[f]);
    int failed = plan.failed;
    const int nitems = int(plan.items.size());
    if ((a.form == Form::png || a.form == Form::cast) && nitems > 1) {
        std::fprintf(stderr, "kyx-render: %s makes one picture, and the FILE holds %d (--png-dir DIR makes one each)\n",
                     a.form == Form::png ? "--png" : "--cast", nitems);
        return 2;
    }

    static render::Sink sink;
    if (a.form == Form::cast && nitems == 1) {
        const Item& it = plan.items[0];
        int fd = ::open(a.out, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return io_error(a.out, errno);
        con::headless::cast_start(fd);
        const bool ok = show(a, plan, it, true);
        if (ok) con::headless::cast_frame(console(), console().clock_us);
        auto& k = con::headless::cast();
        int err = k.err;
        k.fd = -1;
        if (::close(fd) != 0 && !err) err = errno;
        if (err) return io_error(a.out, err);
        return ok && !failed ? 0 : 1;
    }
    static Run run;
    run.a = &a;
    run.plan = &plan;
    run.font = &font;
    run.built = &built;
    run.own_font = &own_font;
    run.nitems = nitems;
    run.progress = a.form == Form::png_dir && ::isatty(2);
    run.pieces = nitems == 1;
    if (a.form == Form::png_dir) {
        // Named in order before any is made, so that every job count names them alike.
        std::set<std::string> used;
        for (const Item& it : plan.items) run.pngs.push_back(std::string(a.out) + "/" + png_name(it.png, used));
    }
    const render::jobs::Work work{make_item, before_item, &run};
    const render::jobs::Tally t = render::jobs::run(nitems, a.jobs, work, sink);
    failed += t.failed;
    if (run.progress) std::fputc('\n', stderr);
    if (!render::flush(sink)) return io_error("standard output", sink.err);
    if (t.stopped && !sink.err) return 1;
    return failed ? 1 : 0;
}
