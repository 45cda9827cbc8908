// kyx-bench: the driver, the console and the terminal back-end over the art
// corpus, side by side with libvterm in the same run, with the benchmarks
// of the other files (packs, the look back, kyx-render), then one table of
// every budget. Ends with status 1 when a budget measured is missed.
//
// The corpus is ../shared/corpus beside the source tree, or $KYX_CORPUS;
// without it, what needs it is not measured and the rest still runs.
// Everything a timed loop needs (the files in text mode, the UTF-8 stream
// for libvterm, the screens to paint) is made before the timing starts.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ansi.h"
#include "budgets.h"
#include "console.h"
#include "cp437.h"
#include "dodir.h"
#include "dos.h"
#include "headless.h"
#include "kyx-pakv.h"
#include "paint.h"
#include "screens.h"

namespace fs = std::filesystem;

namespace {

struct Art {
    std::string name;
    std::vector<uint8_t> bytes;  // as the art display prints them: text mode, no '%'
    con::Screen screen{};        // as it stands at its first prompt
};

std::vector<Art> arts;
std::vector<uint8_t> all;     // every file, one after another
std::string all_utf8;         // the same stream for libvterm
std::vector<uint32_t> cuts;   // where libvterm's calls end when fed a byte at a time
std::vector<con::Screen> screens;  // every art screen, and the two built-in pictures

fs::path corpus_dir() {
    if (const char* d = std::getenv("KYX_CORPUS")) return d;
    return fs::path(KYX_SOURCE_DIR) / ".." / "shared" / "corpus";
}

// Through the DOS layer's own text mode: CR dropped, Ctrl-Z ends the file.
std::vector<uint8_t> read_text(const fs::path& p) {
    std::vector<uint8_t> v;
    dos::FILE* fp = dos::fopen(p.c_str(), "r");
    for (int ch; (ch = dos::fgetc(fp)) != EOF;)
        if (ch != '%') v.push_back(uint8_t(ch));
    dos::fclose(fp);
    return v;
}

// What our driver draws as a glyph goes to libvterm as its UTF-8, controls
// and complete sequences go as they are, and what the driver drops (a lone
// ESC, an abandoned sequence) is left out: both do the same work. A cut
// after every byte of a sequence and after every glyph gives the calls of
// one byte at a time.
void to_utf8(const std::vector<uint8_t>& in, std::string& out, std::vector<uint32_t>& cut) {
    enum { ground, esc, csi } mode = ground;
    std::string seq;
    for (uint8_t b : in) {
        if (mode == esc) {
            mode = ground;
            if (b == '[') {
                seq = "\x1b[";
                mode = csi;
                continue;
            }
        } else if (mode == csi) {
            if (b == 0x1B) {
                mode = esc;
                continue;
            }
            if (b >= 0x20 && b < 0x40) {
                seq += char(b);
                continue;
            }
            mode = ground;
            if (b >= 0x40 && b <= 0x7E) {
                seq += char(b);
                for (char ch : seq) {
                    out += ch;
                    cut.push_back(uint32_t(out.size()));
                }
                continue;
            }
            if (b >= 0x7F) continue;
        }
        if (b == 0x1B) {
            mode = esc;
        } else if (b == 0x07 || b == 0x08 || b == 0x0A || b == 0x0D) {
            out += char(b);
            cut.push_back(uint32_t(out.size()));
        } else {
            char u[4];
            out.append(u, size_t(cp437::utf8(cp437::glyph[b], u)));
            cut.push_back(uint32_t(out.size()));
        }
    }
}

con::Console& fresh() {
    static con::Console c;
    c = con::make_console();
    c.cursortype = 0;  // the viewer hides it from the start
    con::bind(c);
    dos::reset_out();
    con::headless::reset();
    return c;
}

// The corpus, if there is one; the two built-in pictures either way.
void load() {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(corpus_dir(), ec))
        if (e.is_regular_file() && e.path().extension() != ".md") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& p : files) {
        Art a;
        a.name = p.filename().string();
        a.bytes = read_text(p);
        fresh();
        kyx::printfile(p.c_str(), 1);
        a.screen = con::headless::record().snaps[0];
        all.insert(all.end(), a.bytes.begin(), a.bytes.end());
        screens.push_back(a.screen);
        arts.push_back(std::move(a));
    }
    to_utf8(all, all_utf8, cuts);
    con::Console& c = fresh();
    con::puttext(c, 1, 1, 80, 24, IMAGEDATA.data());
    screens.push_back(con::screen(c));
    fresh();
    con::puttext(c, 1, 3, 80, 22, HELP.data());
    screens.push_back(con::screen(c));
}

constexpr char no_corpus[] = "no corpus (../shared/corpus or $KYX_CORPUS)";

// libvterm with its screen layer, the size of ours.
struct Peer {
    VTerm* vt;
    Peer() {
        vt = vterm_new(con::rows, con::cols);
        vterm_set_utf8(vt, 1);
        VTermScreen* s = vterm_obtain_screen(vt);
        vterm_screen_reset(s, 1);
    }
    ~Peer() { vterm_free(vt); }
    Peer(const Peer&) = delete;
};

void bytes(benchmark::State& st, size_t per_iteration) {
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(per_iteration));
}

// --- the driver and its peer ---

void interp_whole(benchmark::State& st) {
    con::Console c = con::make_console();
    ansi::State s;
    for (auto _ : st) {
        ansi::write(c, s, all.data(), all.size());
        benchmark::DoNotOptimize(c.ring);
    }
    bytes(st, all.size());
}

// As the art display prints: printf("%c") a byte, then standard output's
// LF and TAB handling, the driver, and the modelled cost of every byte.
void interp_printf(benchmark::State& st) {
    con::Console& c = fresh();
    for (auto _ : st) {
        for (uint8_t b : all) dos::printf("%c", b);
        benchmark::DoNotOptimize(c.ring);
    }
    bytes(st, all.size());
}

void vterm_whole(benchmark::State& st) {
    Peer p;
    for (auto _ : st) vterm_input_write(p.vt, all_utf8.data(), all_utf8.size());
    bytes(st, all.size());
}

void vterm_byte(benchmark::State& st) {
    Peer p;
    for (auto _ : st) {
        uint32_t from = 0;
        for (uint32_t to : cuts) {
            vterm_input_write(p.vt, all_utf8.data() + from, to - from);
            from = to;
        }
    }
    bytes(st, all.size());
}

// The bound a driver cannot beat: a loop that only stores cells.
void bare_loop(benchmark::State& st) {
    con::Console c = con::make_console();
    for (auto _ : st) {
        int i = 0;
        for (uint8_t b : all) {
            c.ring[i] = con::Cell{b, 0x07};
            i = i == con::cells_n - 1 ? 0 : i + 1;
        }
        benchmark::DoNotOptimize(c.ring);
    }
    bytes(st, all.size());
}

// --- the console ---

void fade_scrolls(benchmark::State& st) {
    con::Console& c = fresh();
    for (auto _ : st) {
        con::set_screen(c, screens[0]);
        kyx::fade();
        benchmark::DoNotOptimize(c.ring);
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * 2000);
}

void text_copy(benchmark::State& st) {
    con::Console& c = fresh();
    con::set_screen(c, screens[0]);
    static con::Screen buf;
    for (auto _ : st) {
        con::gettext(c, 1, 1, 80, 25, buf.data());
        benchmark::DoNotOptimize(buf);
        con::puttext(c, 1, 1, 80, 25, buf.data());
        benchmark::DoNotOptimize(c.ring);
    }
}

// A pack of twenty, for the chooser.
struct Pack {
    fs::path dir;
    // Named after the corpus files, so that the rows differ as a real list's do.
    Pack() {
        char tmpl[] = "/tmp/kyx-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        for (size_t i = 0; i < 20; ++i) {
            std::string base = "PICTURE" + std::string(1, char('A' + i));  // 8.3, as the 1993 list takes them
            if (!arts.empty()) {
                base = arts[i % arts.size()].name;
                base = base.substr(0, base.find('.'));
                if (i >= arts.size()) base = base.substr(0, 6) + "~" + std::to_string(i / arts.size());
            }
            std::FILE* f = std::fopen((dir / (base + ".KYX")).c_str(), "wb");
            if (f) {
                std::fputs("\x1b[1;33;44mPicture\x1b[0m\r\n", f);
                std::fclose(f);
            }
        }
    }
    ~Pack() { fs::remove_all(dir); }
};
Pack* twenty;  // not "pack": that is the pack reader's namespace

constexpr uint16_t up = 72 << 8, down = 80 << 8, pgup = 73 << 8, pgdn = 81 << 8;

// Down to the end and back, scrolling the list both ways: 60 moves.
void chooser_keys(con::Console& c) {
    for (int i = 0; i < 19; ++i) con::push_key(c.keys, down);
    for (int i = 0; i < 19; ++i) con::push_key(c.keys, up);
    for (int i = 0; i < 19; ++i) con::push_key(c.keys, down);
    for (int i = 0; i < 3; ++i) con::push_key(c.keys, up);
}

void chooser(benchmark::State& st, bool moves) {
    con::Console& c = fresh();
    for (auto _ : st) {
        con::puttext(c, 1, 1, 80, 24, IMAGEDATA.data());
        if (moves) chooser_keys(c);
        kyx::do_dir(twenty->dir.c_str());  // a dry key buffer answers Esc
        benchmark::DoNotOptimize(c.ring);
    }
}

// --- the back-end ---

const char* mode_name(paint::Colors m) {
    return m == paint::Colors::rgb ? "rgb" : m == paint::Colors::c256 ? "256" : "16";
}
constexpr paint::Colors modes[] = {paint::Colors::rgb, paint::Colors::c256, paint::Colors::c16};

std::vector<char> frame(paint::frame_max);

int paint_into(paint::Term& t, const con::Screen& s) {
    static con::Console c;
    c = con::make_console();
    con::set_screen(c, s);
    c.cursortype = 0;
    return paint::paint(t, c, frame.data(), int(frame.size()));
}

void paint_full(benchmark::State& st, paint::Colors m) {
    size_t i = 0, sent = 0;
    paint::Term t;
    for (auto _ : st) {
        paint::init(t, m, con::cols, con::rows);
        sent += size_t(paint_into(t, screens[i]));
        i = (i + 1) % screens.size();
    }
    st.SetBytesProcessed(int64_t(sent));
    st.counters["screens"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
}

// --- figures, as the run reports them ---

// Keeps every run for the figures, and shows only the aggregates of
// repeated ones (errors too: they have none).
struct Keep : benchmark::ConsoleReporter {
    Keep() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& r : runs) {
            bool aggregate = r.run_type == Run::RT_Aggregate;
            if (aggregate || r.repetitions <= 1 || r.error_occurred) shown.push_back(r);
            if (aggregate && r.aggregate_name != "min") continue;
            budgets::Record k;
            k.error = r.error_occurred;
            k.message = r.error_message;
            if (!k.error && r.iterations > 0) {
                k.ns_iter = r.real_accumulated_time * 1e9 / double(r.iterations);
                for (const auto& [key, c] : r.counters) k.counters[key] = c.value;
            }
            budgets::keep(r.run_name.function_name, aggregate, std::move(k));
        }
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    }
};

double figure(const std::string& name) { return budgets::fastest(name); }
using budgets::held;
using budgets::row;

void note(const char* what, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void note(const char* what, const char* fmt, ...) {
    char line[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    std::printf("       %-34s %s\n", what, line);
}

// --- byte counts: deterministic, no timing ---

// A plain painter's count: every cell's glyph, and a colour change that
// sets both colours wherever the attribute changes. A whole screen from
// nothing adds what any painter sends once to bring a terminal it knows
// nothing of to a known state: attributes reset, cursor home, screen
// cleared, cursor hidden.
constexpr char preamble[] = "\x1b[0m\x1b[H\x1b[2J\x1b[?25l";

size_t reference(const con::Cell* cells, int n, paint::Colors m, int& pen) {
    size_t sum = 0;
    for (int i = 0; i < n; ++i) {
        sum += size_t(cp437::utf8_len(cp437::glyph[cells[i].ch]));
        int a = cells[i].attr & 0x7F;
        if (a != pen) {
            char s[64];
            sum += size_t(paint::sgr(m, uint8_t(a), s));
            pen = a;
        }
    }
    return sum;
}
size_t reference(const con::Screen& s, paint::Colors m) {
    int pen = -1;
    return sizeof preamble - 1 + reference(s.data(), con::cells_n, m, pen);
}

void full_paints() {
    for (paint::Colors m : modes) {
        size_t sent = 0, ref = 0, worst_over = 0;
        double worst = 0;
        for (const con::Screen& s : screens) {
            paint::Term t;
            paint::init(t, m, con::cols, con::rows);
            size_t n = size_t(paint_into(t, s)), r = reference(s, m);
            sent += n;
            ref += r;
            worst = std::max(worst, double(n) / double(r));
            if (n > r) ++worst_over;
        }
        char what[48];
        std::snprintf(what, sizeof what, "full paint, %s colours", mode_name(m));
        row(what, "<= reference, every screen", held(worst_over == 0),
            "%zu B a screen, reference %zu B (%.1f%%); worst %.1f%% of its own; %zu screens", sent / screens.size(),
            ref / screens.size(), 100.0 * double(sent) / double(ref), 100.0 * worst, screens.size());
    }
}

// The chooser's screen after the first n of its keys: the highlight moving
// down the list, the list scrolling a row, the highlight back up a row, to
// the bottom, then a page. Keys are only waited for once the buffer is dry,
// so each screen is a run of its own that ends at that wait.
constexpr uint16_t chooser_script[] = {down, down, down, down, down, down, down, down,
                                       down, down, down, up,   pgdn, pgdn};
constexpr int script_n = int(sizeof chooser_script / sizeof chooser_script[0]);

con::Screen chooser_after(int n) {
    con::Console& c = fresh();
    con::puttext(c, 1, 1, 80, 24, IMAGEDATA.data());
    for (int i = 0; i < n; ++i) con::push_key(c.keys, chooser_script[i]);
    kyx::do_dir(twenty->dir.c_str());
    return con::headless::record().snaps[0];
}

void chooser_bytes() {
    std::printf("\nChooser (a pack of twenty over the main screen)\n");
    std::vector<con::Screen> s;
    for (int n = 0; n <= script_n; ++n) s.push_back(chooser_after(n));
    for (paint::Colors m : modes) {
        paint::Term t;
        paint::init(t, m, con::cols, con::rows);
        paint_into(t, screens[screens.size() - 2]);  // the main screen, then the list drawn over it
        paint_into(t, s[0]);
        int worst_move = 0, first_move = 0, scroll = 0, page = 0;
        for (int k = 1; k <= script_n; ++k) {
            int n = paint_into(t, s[k]);
            if (k == 1) first_move = n;
            else if (k == 11) scroll = n;
            else if (k == script_n) page = n;
            else worst_move = std::max(worst_move, n);
        }
        char what[48];
        std::snprintf(what, sizeof what, "highlight move, %s colours", mode_name(m));
        row(what, "<= 64 B", held(std::max(first_move, worst_move) <= 64), "%d B at most, %d B the first",
            std::max(first_move, worst_move), first_move);
        std::snprintf(what, sizeof what, "list scroll, %s colours", mode_name(m));
        note(what, "%d B for one row; a page %d B", scroll, page);
    }
}
// One pass of the fade over each art screen: every column moved a row,
// odd ones down and even ones up, as the fade does it 25 times.
void fade_bytes() {
    if (arts.empty()) return;
    std::printf("\nFade, one pass of 80 one-column scrolls, over each art screen\n");
    for (paint::Colors m : modes) {
        size_t sent = 0, ref = 0;
        double worst = 0;
        for (const Art& a : arts) {
            con::Console& c = fresh();
            con::set_screen(c, a.screen);
            paint::Term t;
            paint::init(t, m, con::cols, con::rows);
            paint_into(t, con::screen(c));
            for (int x = 1; x <= 79; x += 2) {
                con::window(c, x, 1, x, 25);
                con::insline(c);
                con::window(c, x + 1, 1, x + 1, 25);
                con::delline(c);
            }
            size_t n = size_t(paint_into(t, con::screen(c))), r = reference(con::screen(c), m);
            sent += n;
            ref += r;
            worst = std::max(worst, double(n) / double(r));
        }
        char what[48];
        std::snprintf(what, sizeof what, "fade pass, %s colours", mode_name(m));
        note(what, "%zu B a pass, a repaint %zu B (%.0f%%); worst screen %.0f%% of its repaint",
             sent / arts.size(), ref / arts.size(), 100.0 * double(sent) / double(ref), 100.0 * worst);
    }
}

// A tall file as it scrolls: the screen just before each whole-screen
// scroll, so that from one to the next is one scroll and the row it brings.
// Also the screens 1/60 s of modelled output apart once scrolling has
// begun: a frame of the real terminal host.
struct Scrolling {
    std::vector<con::Screen> before_scroll;
    std::vector<con::Screen> frames;
};

Scrolling scrolling(const Art& a) {
    Scrolling r;
    con::Console& c = fresh();
    dos::Stdout& o = dos::out();
    constexpr uint64_t frame_us = 1'000'000 / 60;
    uint64_t next_frame = 0;
    bool scrolled = false;
    for (uint8_t b : a.bytes) {
        bool glyph = o.ansi.mode == ansi::State::ground && b != 0x1B && b != 0x07 && b != 0x08 &&
                     b != 0x0D && b != 0x0A && b != '\t';
        bool scrolls = c.y == con::rows && (b == '\n' || (glyph && c.x == con::cols && o.ansi.wrap));
        if (scrolls) {
            r.before_scroll.push_back(con::screen(c));
            if (!scrolled) next_frame = c.clock_us;
            scrolled = true;
        }
        if (scrolled && c.clock_us >= next_frame) {
            r.frames.push_back(con::screen(c));
            next_frame += frame_us;
        }
        dos::putbyte(c, o, b);
    }
    return r;
}

bool rows_same(const con::Cell* a, const con::Cell* b) {
    return std::memcmp(a, b, sizeof(con::Cell) * con::cols) == 0;
}

// A frame's reference: a terminal scroll, then each row that is not the
// row above it moved up, as a plain painter draws it (a move and the row).
size_t scroll_reference(const con::Screen& from, const con::Screen& to, paint::Colors m, int k) {
    size_t sum = k > 0 ? 8 : 0;  // cursor to the bottom row and the line feeds
    int pen = -1;
    for (int y = 0; y < con::rows; ++y) {
        bool moved = y + k < con::rows && rows_same(&to[y * con::cols], &from[(y + k) * con::cols]);
        if (moved) continue;
        sum += 8 + reference(&to[y * con::cols], con::cols, m, pen);
    }
    return sum;
}

void scroll_bytes() {
    std::vector<Scrolling> tall;
    std::vector<std::string> names;
    for (const Art& a : arts) {
        Scrolling s = scrolling(a);
        if (s.before_scroll.size() >= 2) {
            tall.push_back(std::move(s));
            names.push_back(a.name);
        }
    }
    size_t n_scrolls = 0, n_frames = 0;
    for (const Scrolling& s : tall) {
        n_scrolls += s.before_scroll.size() - 1;
        n_frames += s.frames.size() > 0 ? s.frames.size() - 1 : 0;
    }
    if (n_scrolls == 0) {
        for (paint::Colors m : modes) {
            char what[48];
            std::snprintf(what, sizeof what, "one-row scroll, %s colours", mode_name(m));
            budgets::unmeasured(what, "<= reference, every scroll", arts.empty() ? no_corpus : "no tall file");
        }
        return;
    }
    std::printf("\nTall files scrolling: %zu files, %zu one-row scrolls, %zu frames of 1/60 s\n", tall.size(),
                n_scrolls, n_frames);
    for (paint::Colors m : modes) {
        size_t sent = 0, ref = 0, repaint = 0, over = 0, most = 0;
        size_t f_sent = 0, f_most = 0, f_repaint = 0;
        for (const Scrolling& s : tall) {
            paint::Term t;
            paint::init(t, m, con::cols, con::rows);
            paint_into(t, s.before_scroll[0]);
            for (size_t i = 1; i < s.before_scroll.size(); ++i) {
                size_t n = size_t(paint_into(t, s.before_scroll[i]));
                size_t r = scroll_reference(s.before_scroll[i - 1], s.before_scroll[i], m, 1);
                sent += n;
                ref += r;
                repaint += reference(s.before_scroll[i], m);
                most = std::max(most, n);
                if (n > r) ++over;
            }
            if (s.frames.empty()) continue;
            paint::init(t, m, con::cols, con::rows);
            paint_into(t, s.frames[0]);
            for (size_t i = 1; i < s.frames.size(); ++i) {
                size_t n = size_t(paint_into(t, s.frames[i]));
                f_sent += n;
                f_most = std::max(f_most, n);
                f_repaint += reference(s.frames[i], m);
            }
        }
        char what[48];
        std::snprintf(what, sizeof what, "one-row scroll, %s colours", mode_name(m));
        row(what, "<= reference, every scroll", held(over == 0),
            "%zu B a scroll, at most %zu B; reference %zu B, a repaint %zu B; %zu over; %zu files", sent / n_scrolls,
            most, ref / n_scrolls, repaint / n_scrolls, over, tall.size());
        std::snprintf(what, sizeof what, "scrolling frame, %s colours", mode_name(m));
        if (n_frames)
            note(what, "%zu B a frame, at most %zu B; a repaint %zu B", f_sent / n_frames, f_most,
                 f_repaint / n_frames);
    }
}

// The modelled clock: output through standard output, the fade, a view.
void modelled_speeds() {
    con::Console& c = fresh();
    std::vector<uint8_t> plain(50'000, 'x');  // a second's worth, no LF to double
    dos::write(c, dos::out(), plain.data(), int(plain.size()));
    double per_s = double(plain.size()) * 1e6 / double(c.clock_us);
    row("bytes a second through stdout", "= ansi_bytes_per_second", held(c.clock_us == 1'000'000),
        "%.0f B/s (%u set)", per_s, con::ansi_bytes_per_second);

    fresh();
    con::set_screen(c, screens[0]);
    uint64_t t0 = c.clock_us;
    kyx::fade();
    row("fade length", "= 0.5 s", held(c.clock_us - t0 == 500'000), "%.3f s (2000 scrolls at %u us)",
        double(c.clock_us - t0) / 1e6, con::scroll_cost_us);
    if (arts.empty()) return;

    std::printf("\nModelled console speeds (the headless host's clock)\n");
    uint64_t art_us = 0;
    for (const Art& a : arts) {
        fresh();
        uint64_t from = c.clock_us;
        dos::write(c, dos::out(), a.bytes.data(), int(a.bytes.size()));
        art_us += c.clock_us - from;
    }
    note("the corpus through stdout", "%.2f s for %zu B: %.0f B of file a second (LF goes as CR LF)",
         double(art_us) / 1e6, all.size(), double(all.size()) * 1e6 / double(art_us));
}

void ratios() {
    std::printf("\nTimes (the fastest of the runs)\n");
    double whole = figure("driver/whole"), byte = figure("driver/printf_byte");
    double vw = figure("libvterm/whole"), vb = figure("libvterm/byte"), bare = figure("bare_loop");
    const char *n_whole = "driver fed whole", *h_whole = ">= 6x libvterm's speed";
    const char *n_byte = "driver fed a byte a call (printf)", *h_byte = ">= 4x libvterm's speed";
    const char* why = arts.empty() ? no_corpus : budgets::filtered ? "not run (filtered out)" : "not run";
    if (whole > 0 && vw > 0)
        row(n_whole, h_whole, held(vw / whole >= 6), "%.2f ns/B, libvterm %.2f ns/B: %.1fx", whole, vw, vw / whole);
    else
        budgets::unmeasured(n_whole, h_whole, why);
    if (byte > 0 && vb > 0)
        row(n_byte, h_byte, held(vb / byte >= 4), "%.2f ns/B, libvterm %.2f ns/B a call: %.1fx; %.1fx libvterm whole",
            byte, vb, vb / byte, vw > 0 ? vw / byte : 0.0);
    else
        budgets::unmeasured(n_byte, h_byte, why);
    if (bare > 0) note("bare loop storing cells", "%.2f ns/B", bare);
    double fade = figure("console/fade_scroll");
    if (fade > 0) note("insline/delline, one column", "%.1f ns a scroll; the fade's 2000: %.0f us", fade, fade * 2);
    double copy = figure("console/gettext_puttext");
    if (copy > 0) note("gettext + puttext, whole screen", "%.0f ns", copy);
    double open = figure("chooser/open"), moves = figure("chooser/open_60_moves");
    if (open > 0 && moves > 0)
        note("chooser move", "%.0f ns a move (%.1f us to open it on twenty files)", (moves - open) / 60, open / 1e3);
    for (paint::Colors m : modes) {
        double p = figure(std::string("paint/full/") + mode_name(m));
        char what[48];
        std::snprintf(what, sizeof what, "full paint time, %s colours", mode_name(m));
        if (p > 0) note(what, "%.1f us a screen", p / 1e3);
    }
}

}  // namespace

int main(int argc, char** argv) {
    load();
    Pack p;
    twenty = &p;
    if (arts.empty())
        std::printf("corpus: none in %s (set KYX_CORPUS): what needs it is not measured\n", corpus_dir().c_str());
    else
        std::printf("corpus: %zu files, %zu bytes in text mode, %zu bytes as UTF-8 for libvterm\n", arts.size(),
                    all.size(), all_utf8.size());

    auto min = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    std::vector<benchmark::internal::Benchmark*> ours;
    if (!arts.empty())
        ours = {benchmark::RegisterBenchmark("driver/whole", interp_whole),
                benchmark::RegisterBenchmark("driver/printf_byte", interp_printf),
                benchmark::RegisterBenchmark("libvterm/whole", vterm_whole),
                benchmark::RegisterBenchmark("libvterm/byte", vterm_byte),
                benchmark::RegisterBenchmark("bare_loop", bare_loop)};
    for (auto* b : {benchmark::RegisterBenchmark("console/fade_scroll", fade_scrolls),
                    benchmark::RegisterBenchmark("console/gettext_puttext", text_copy),
                    benchmark::RegisterBenchmark("chooser/open", chooser, false),
                    benchmark::RegisterBenchmark("chooser/open_60_moves", chooser, true)})
        ours.push_back(b);
    for (paint::Colors m : modes)
        ours.push_back(benchmark::RegisterBenchmark((std::string("paint/full/") + mode_name(m)).c_str(), paint_full, m));
    for (auto* b : ours) b->ComputeStatistics("min", min);

    // Five runs of each by default, the fastest taken: shared machines are noisy.
    std::vector<char*> args(argv, argv + argc);
    bool reps = false;
    for (char* a : args) {
        reps = reps || std::strncmp(a, "--benchmark_repetitions", 23) == 0;
        budgets::filtered = budgets::filtered || std::strncmp(a, "--benchmark_filter", 18) == 0;
    }
    char rep_arg[] = "--benchmark_repetitions=5";
    if (!reps) args.insert(args.begin() + 1, rep_arg);
    argc = int(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    Keep keep;
    benchmark::RunSpecifiedBenchmarks(&keep);
    benchmark::Shutdown();

    std::printf("\nFigures\n");
    ratios();
    full_paints();
    chooser_bytes();
    scroll_bytes();
    fade_bytes();
    modelled_speeds();
    budgets::from_counters();
    return budgets::print() ? 1 : 0;
}
