// kyx-render [OPTIONS] FILE...: shows each FILE as the viewer's art display
// does, with no terminal, and writes what it looks like afterwards: text
// in colour, the raw cells, a PNG in the VGA font, the SAUCE record, or an
// asciicast of the picture being drawn.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "dos.h"
#include "headless.h"
#include "kyx-pakv.h"
#include "options.h"
#include "paint.h"
#include "picture.h"
#include "png_out.h"
#include "psf.h"
#include "sauce.h"
#include "sauce_text.h"
#include "sink.h"

namespace {

constexpr char usage_text[] =
    "usage: kyx-render [OPTIONS] FILE...\n"
    "Shows each FILE as the kyx-pakv art display does, without a terminal, and\n"
    "writes the screen after its last byte as text in colour (the default).\n"
    "\n"
    "  --cells         the raw cells instead: 160 bytes a row, character and attribute\n"
    "  --canvas        the whole picture: the rows that scrolled off the top, then the\n"
    "                  screen, without trailing blank rows (not only the last screen)\n"
    "  --png OUT       a PNG in the VGA font (one FILE)\n"
    "  --png-dir DIR   a PNG for every FILE, in DIR, named after it\n"
    "  --font FILE     the PSF font for PNGs (default " "/usr/share/consolefonts/default8x16.psf.gz)\n"
    "  --9             9-pixel-wide cells, as the VGA drew them (also from SAUCE)\n"
    "  --ice, --no-ice the blink bit as a bright background, or not (default: SAUCE\n"
    "                  and ESC[?33h in files other than .KYX)\n"
    "  --pause, --no-pause  \"%\" pauses, or is drawn (default: pauses in .KYX files)\n"
    "  --baud N        line speed for --cast, 2400 to 115200 (default: the console's\n"
    "                  own 50,000 bytes a second)\n"
    "  --sauce         print the SAUCE record of each FILE instead\n"
    "  --cast OUT      an asciicast v2 recording of the picture being drawn (one FILE)\n"
    "  --help          this text\n"
    "  --version       the version\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be read or the output written, 2 bad usage.\n";

// The help text spells this path out a second time, so a change here has to be made in usage_text
// as well.
constexpr char default_font[] = "/usr/share/consolefonts/default8x16.psf.gz";

enum class Form { text, cells, png, png_dir, sauce, cast };

struct Args {
    Form form = Form::text;
    // Tells a form picked by an option from the default text: the first such option may replace
    // the default, a different second one is refused.
    bool form_set = false;
    bool canvas = false;
    bool nine = false;
    // One slot serves three options, which works because parse lets only one output form through.
    const char* out = nullptr;  // --png, --png-dir or --cast
    const char* font = default_font;
    kyx::Pause pause = kyx::Pause::by_name;
    kyx::Ice ice = kyx::Ice::by_file;
    // Microseconds a byte takes; --baud replaces it, so 9600 gives 10,000,000 / 9600 = 1041 after
    // rounding down.
    unsigned byte_cost_us = con::ansi_byte_cost_us;
    int nfiles = 0;
    char** files = nullptr;
};

// A name as it may go to a terminal: its control bytes as "?", so a file
// name cannot move the cursor or set colours.
const char* shown(const char* name) {
    // Two buffers used in turn let two results stand in the same message; a third call overwrites
    // the first. Callers must not keep the pointer or free it.
    static char buf[2][1024];
    static int turn = 0;
    char* b = buf[turn ^= 1];
    size_t i = 0;
    // Stops one short of the buffer to leave room for the closing zero, so a longer name is cut to
    // 1023 bytes.
    for (; name[i] && i + 1 < sizeof buf[0]; ++i) {
        const uint8_t c = uint8_t(name[i]);
        // The unsigned copy matters: where char is signed, bytes from 0x80 up would be negative,
        // fall below 0x20 and turn every accented letter into question marks. As it is they pass
        // unchanged.
        b[i] = c < 0x20 || c == 0x7F ? '?' : char(c);
    }
    b[i] = 0;
    return b;
}

int usage_error(const char* what, const char* arg) {
    std::fprintf(stderr, "kyx-render: %s%s%s (kyx-render --help lists the options)\n", what, arg ? ": " : "",
                 arg ? shown(arg) : "");
    // Handing back the exit status lets parse report and leave in one return statement.
    return 2;
}

bool set_form(Args& a, Form f) {
    // Repeating the same form is allowed, so with "--png a --png b" the later name wins.
    if (a.form_set && a.form != f) return false;
    a.form = f;
    a.form_set = true;
    return true;
}

// 0 when the arguments are good, else the exit status.
int parse(int argc, char** argv, Args& a, bool& done) {
    // Besides 0 and 2, a result of -1 means the help or version text could not be written; main
    // turns that into exit status 1. done marks a run that is complete without any FILE.
    done = false;
    // Options may come after the files too; the files are gathered at the
    // front of argv (never past where they were read).
    int nfiles = 0;
    bool only_files = false;
    for (int i = 1; i < argc; ++i) {
        const char* s = argv[i];
        // A lone "-" counts as a file name, not as an option or standard input, and so does
        // everything after "--".
        if (only_files || s[0] != '-' || s[1] == 0) {
            // Slot 0, the program's own name, is reused: "kyx-render a --9 b" leaves a in argv[0]
            // and b in argv[1]. Reading starts at 1, so the write index stays behind the read
            // index.
            argv[nfiles++] = argv[i];
            continue;
        }
        // Takes the next argument whatever it looks like, so "--png --9" writes to a file called
        // "--9". Moving i on keeps the loop from reading the value again as an option or a file.
        auto value = [&](const char*& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        if (std::strcmp(s, "--") == 0) {
            only_files = true;
            continue;
        }
        Form f = a.form;
        bool form = false;
        if (std::strcmp(s, "--help") == 0) {
            std::fputs(usage_text, stdout);
            done = true;
            // Flushing here brings a full disk or closed output to light while it can still change
            // the exit status.
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : -1;
        } else if (std::strcmp(s, "--version") == 0) {
            std::fputs("kyx-render " KYX_VERSION "\n", stdout);
            done = true;
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : -1;
        } else if (std::strcmp(s, "--cells") == 0) {
            f = Form::cells, form = true;
        } else if (std::strcmp(s, "--canvas") == 0) {
            a.canvas = true;
        } else if (std::strcmp(s, "--png") == 0 || std::strcmp(s, "--png-dir") == 0 || std::strcmp(s, "--cast") == 0) {
            if (!value(a.out)) return usage_error("missing value for", s);
            // The third character singles out --cast. "--png" is five characters long, so s[5] is
            // its closing zero, while in "--png-dir" it is the second dash.
            f = s[2] == 'c' ? Form::cast : s[5] == 0 ? Form::png : Form::png_dir, form = true;
        } else if (std::strcmp(s, "--sauce") == 0) {
            f = Form::sauce, form = true;
        } else if (std::strcmp(s, "--font") == 0) {
            if (!value(a.font)) return usage_error("missing value for", s);
        } else if (std::strcmp(s, "--9") == 0) {
            a.nine = true;
        } else if (std::strcmp(s, "--ice") == 0) {
            a.ice = kyx::Ice::on;
        } else if (std::strcmp(s, "--no-ice") == 0) {
            a.ice = kyx::Ice::off;
        } else if (std::strcmp(s, "--pause") == 0) {
            a.pause = kyx::Pause::always;
        } else if (std::strcmp(s, "--no-pause") == 0) {
            a.pause = kyx::Pause::never;
        } else if (std::strcmp(s, "--baud") == 0) {
            const char* v;
            if (!value(v)) return usage_error("missing value for", s);
            char* end;
            errno = 0;
            const long baud = std::strtol(v, &end, 10);
            // strtol would skip leading blanks and take a sign, hence the test for a digit first.
            // *end refuses trailing text such as "9600x", and errno catches numbers too large for
            // a long.
            if (*v < '0' || *v > '9' || *end || errno || baud < kyx::min_baud || baud > kyx::max_baud)
                return usage_error("--baud takes 2400 to 115200, not", v);
            // Ten bits a byte on the line: a start bit, eight data bits, a stop bit.
            a.byte_cost_us = unsigned(10'000'000 / baud);
        } else {
            return usage_error("unknown option", s);
        }
        if (form && !set_form(a, f)) return usage_error("only one of --cells, --png, --png-dir, --sauce, --cast", s);
    }
    a.files = argv;
    a.nfiles = nfiles;
    if (a.nfiles == 0) return usage_error("no FILE given", nullptr);
    // Both forms write to the single path in out, so a second FILE would replace the first one's
    // result.
    if ((a.form == Form::png || a.form == Form::cast) && a.nfiles > 1)
        return usage_error("one FILE only with", a.form == Form::png ? "--png" : "--cast");
    return 0;
}

// The viewer quietly shows an unreadable file as an empty one; the tool says why.
bool readable(const char* name) {
    // O_NONBLOCK keeps a named pipe without a writer from hanging the open, and O_NOCTTY keeps a
    // terminal from becoming the controlling one; both are then turned down as not regular.
    int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "kyx-render: %s: %s\n", shown(name), std::strerror(errno));
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // A read proves more than the open: a directory opens but does not read.
    char b;
    // Only a failed read counts: an empty file returns 0 here and is accepted.
    if (ok && ::read(fd, &b, 1) < 0) {
        std::fprintf(stderr, "kyx-render: %s: %s\n", shown(name), std::strerror(errno));
        ::close(fd);
        return false;
    }
    ::close(fd);
    if (!ok) std::fprintf(stderr, "kyx-render: %s: not a regular file\n", shown(name));
    return ok;
}

// Returns a pointer into path, not a copy. A slash at the very end does not start a new name, so
// "art/x.ans" gives "x.ans" but "art/" stays whole.
const char* base_name(const char* path) {
    const char* b = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' && p[1]) b = p + 1;
    return b;
}

con::Console console;
con::History history;  // the rows that left the screen, for --canvas
// Refilled for each FILE by main before show runs, since show takes the file's blink setting from
// it.
sauce::Record record;

// Runs the art display over file on a fresh console, as the viewer shows a
// file given by PATH; like the chooser, it hands the art display the
// history to keep the scrolled-off rows in.
void show(const Args& a, const char* file, bool cast) {
    // Assigning a new console also resets its history pointer, so that pointer has to be set after
    // this line, and again for each file.
    console = con::make_console();
    con::clear(history);
    console.history = a.canvas ? &history : nullptr;
    con::bind(console);
    // Low four bits are the foreground and the high ones the background: colour 15 on colour 0.
    con::textattr(console, 0x0F);
    dos::reset_out();
    con::headless::dry_key = ' ';

    // This is a reference to shared options that outlive the call, so whatever may differ between
    // runs is set again here.
    kyx::Options& o = kyx::options();
    o.modern = true;
    o.pause = a.pause;
    o.ice = a.ice;
    o.instant = !cast;  // the line speed only shows in a recording
    o.byte_cost_us = a.byte_cost_us;
    kyx::look_for(file, sauce::ice(record));
    kyx::printfile(file, 0);
}

int io_error(const char* what, int err) {
    std::fprintf(stderr, "kyx-render: %s: %s\n", shown(what), std::strerror(err));
    return 1;
}

// fstat fails when descriptor 1 is closed. main asks before opening any FILE, because open hands
// out the lowest free number and a FILE could otherwise become standard output.
bool stdout_open() {
    struct stat st;
    return ::fstat(1, &st) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    static Args a;
    bool done;
    int status = parse(argc, argv, a, done);
    // A stream can be marked as failed with errno left at 0, which would print as success; EIO
    // stands in then.
    if (status < 0) return io_error("standard output", errno ? errno : EIO);
    if (status != 0 || done) return status;

    const bool to_stdout = a.form == Form::text || a.form == Form::cells || a.form == Form::sauce;
    if (to_stdout && !stdout_open()) return io_error("standard output", errno);

    static psf::Font font;
    if (a.form == Form::png || a.form == Form::png_dir) {
        const char* why = "";
        if (!psf::load(a.font, font, why)) {
            std::fprintf(stderr, "kyx-render: font %s: %s (--font FILE names another)\n", shown(a.font), why);
            return 2;
        }
    }
    if (a.form == Form::png_dir) {
        struct stat st;
        if (::stat(a.out, &st) != 0) return io_error(a.out, errno);
        // stat succeeded and set no errno, so the reason is given by hand. A link to a directory
        // passes, as stat follows it.
        if (!S_ISDIR(st.st_mode)) return io_error(a.out, ENOTDIR);
    }

    static render::Sink sink;
    const bool progress = a.form == Form::png_dir && ::isatty(2);
    // Unreadable files are counted and passed over, so the rest still get done and the exit status
    // is 1 at the end. Failures to write output end the run instead.
    int failed = 0;
    for (int f = 0; f < a.nfiles; ++f) {
        const char* file = a.files[f];
        // Each name overwrites the last on one line, with no newline, which is why an error
        // message first has to end that line.
        if (progress) std::fprintf(stderr, "\r\x1b[K%d/%d %s", f + 1, a.nfiles, shown(base_name(file)));
        if (!readable(file)) {
            if (progress) std::fputc('\n', stderr);
            ++failed;
            continue;
        }
        if (!render::read_sauce(file, record)) {
            std::fprintf(stderr, "kyx-render: %s: %s\n", shown(file), std::strerror(errno));
            ++failed;
            continue;
        }
        if (a.form == Form::sauce) {
            if (a.nfiles > 1) {
                render::put(sink, "file: ");
                render::put(sink, shown(file));
                render::put(sink, "\n");
            }
            render::print_sauce(sink, record);
            // A blank line goes between records but not after the last.
            if (a.nfiles > 1 && f + 1 < a.nfiles) render::put(sink, "\n");
            continue;
        }
        if (a.form == Form::cast) {
            int fd = ::open(a.out, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) return io_error(a.out, errno);
            con::headless::cast_start(fd);
            show(a, file, true);
            // Records the finished screen at the console's final clock time, after the drawing is
            // over.
            con::headless::cast_frame(console, console.clock_us);
            auto& k = con::headless::cast();
            int err = k.err;
            // Makes the recorder let go of the descriptor before it is closed, as its number may
            // be reused by a later open.
            k.fd = -1;
            // close can report a write that failed late; an earlier error is kept in preference,
            // being nearer the cause.
            if (::close(fd) != 0 && !err) err = errno;
            if (err) return io_error(a.out, err);
            continue;
        }
        show(a, file, false);
        const render::Picture pic = render::picture(console, a.canvas);
        if (a.form == Form::png || a.form == Form::png_dir) {
            char path[4096];
            const char* target = a.out;
            if (a.form == Form::png_dir) {
                // snprintf returns the length it needed, so a result of 4096 or more means the
                // path was cut and is refused. The old extension stays: x.ans becomes x.ans.png.
                // Files of the same name from different directories share one target, and the last
                // one drawn remains.
                if (std::snprintf(path, sizeof path, "%s/%s.png", a.out, base_name(file)) >= int(sizeof path))
                    return io_error(file, ENAMETOOLONG);
                target = path;
            }
            // Either the option or the record is enough for nine pixels; no option forces eight.
            const bool nine = a.nine || sauce::letter_width(record) == 9;
            const char* why = "";
            if (!render::write_png(target, pic, font, nine, why)) {
                if (progress) std::fputc('\n', stderr);
                std::fprintf(stderr, "kyx-render: %s: %s\n", shown(target), why);
                return 1;
            }
            continue;
        }
        if (a.form == Form::cells) {
            for (int r = 0; r < pic.rows; ++r) render::put(sink, render::row(pic, r), sizeof(con::Row));
        } else {
            const char* ct = std::getenv("COLORTERM");
            const paint::Colors colors =
                ct && (std::strcmp(ct, "truecolor") == 0 || std::strcmp(ct, "24bit") == 0) ? paint::Colors::rgb
                                                                                          : paint::Colors::c16;
            // The extra 8 bytes hold the 5 appended below to the longest row.
            static char line[paint::text_row_max + 8];
            for (int r = 0; r < pic.rows; ++r) {
                int n = paint::text_row(colors, pic.ice, render::row(pic, r), con::cols, line);
                // Escape, "[0m" and newline make 5 bytes, without the literal's closing zero.
                // Resetting before the newline keeps a row's background from running into the next
                // line.
                std::memcpy(line + n, "\x1b[0m\n", 5);
                render::put(sink, line, size_t(n + 5));
            }
        }
        // Only text and cells get this far; once output has failed, drawing further files is
        // pointless.
        if (sink.err) break;
    }
    if (progress) std::fputc('\n', stderr);
    // Output may still sit in the sink, so its last errors show only here, and they take
    // precedence over the count of failed files.
    if (!render::flush(sink)) return io_error("standard output", sink.err);
    return failed ? 1 : 0;
}
