// The pixel encoders against the text painter on the same screens: a whole
// screen from nothing for every corpus file, a highlight move in the list,
// and the build-up of every file as the terminal host sends it, 30 frames
// of modelled output a second. At the VGA's own 720 x 400 (9-pixel cells,
// scale 1) in cells of 9 x 16 pixels. Bytes are counted once, outside the
// timed loops; time is the encoders' alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console.h"
#include "dos.h"
#include "headless.h"
#include "kyx-pakv.h"
#include "paint.h"
#include "pixels.h"
#include "screens.h"
#include "vga_fonts.h"

namespace {

namespace fs = std::filesystem;

// KYX_CORPUS, when set, replaces the default folder whole; an empty value counts as set, since
// only a null pointer falls through.
fs::path corpus() {
    if (const char* d = std::getenv("KYX_CORPUS")) return d;
    return fs::path(KYX_SOURCE_DIR) / ".." / "shared" / "corpus";
}

// Hands out one shared console, made new on each call. A caller must copy out what it wants to
// keep before the next call, which wipes it; the reference from an earlier call then shows the new
// console.
con::Console& fresh() {
    static con::Console c;
    c = con::make_console();
    c.cursortype = 0;
    con::bind(c);
    dos::reset_out();
    con::headless::reset();
    return c;
}

std::vector<fs::path> files() {
    std::vector<fs::path> v;
    // With the error code a missing folder throws nothing: the iterator starts at its end, the
    // list stays empty, and the benchmarks stop with no_corpus instead.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(corpus(), ec))
        if (e.is_regular_file() && e.path().extension() != ".md") v.push_back(e.path());
    // Directory order is unspecified; sorting gives the same order of screens in each run.
    std::sort(v.begin(), v.end());
    return v;
}

// Each file's screen at its first prompt.
const std::vector<con::Screen>& screens() {
    // Built on the first call and kept, so the kitty and sixel runs encode the same screens and
    // the files are played once.
    static std::vector<con::Screen> s = [] {
        std::vector<con::Screen> v;
        for (const fs::path& p : files()) {
            fresh();
            kyx::printfile(p.c_str(), 1);
            v.push_back(con::headless::record().snaps[0]);
        }
        return v;
    }();
    return s;
}

// The screens of each file's build-up, 1/30 s of modelled output apart.
const std::vector<std::vector<con::Screen>>& buildups() {
    static std::vector<std::vector<con::Screen>> b = [] {
        std::vector<std::vector<con::Screen>> all;
        for (const fs::path& p : files()) {
            con::Console& c = fresh();
            dos::FILE* fp = dos::fopen(p.c_str(), "r");
            if (!fp) continue;
            // The screen before any byte is the first frame, and the final screen is added after
            // the loop, so each file that opens gives at least two frames. Output lasting 100,000
            // us, with no byte longer than a period, gives five: the empty screen, those at
            // 33,333, 66,666 and 99,999 us, and the last.
            std::vector<con::Screen> frames{con::screen(c)};
            uint64_t next = 1'000'000 / 30;
            for (int ch; (ch = dos::fgetc(fp)) != EOF;) {
                uint8_t b = uint8_t(ch);
                // One byte at a time, so that the modelled clock can be checked after each.
                dos::write(c, dos::out(), &b, 1);
                if (c.clock_us >= next) {
                    frames.push_back(con::screen(c));
                    // Steps from the last mark, not from the clock, so that a byte ending late
                    // doesn't push the later marks back.
                    next += 1'000'000 / 30;
                }
            }
            dos::fclose(fp);
            frames.push_back(con::screen(c));
            all.push_back(std::move(frames));
        }
        return all;
    }();
    return b;
}

const pixels::Geometry vga_size{9, 1, 9, 16, 0, 0};

// After this the state knows of no earlier screen, so the next encode sends a whole one.
void start(pixels::State& s, pixels::Mode m) { pixels::init(s, m, pixels::Font{vga::rom_8x16.data(), 16}, vga_size); }

// Counts the bytes, keeps none.
struct Counter {
    char buf[16384];
    size_t total = 0;
    // Each sink starts the count again from 0 and points into this Counter, which must stay in
    // place while the sink is in use; two sinks of one Counter would share its buffer.
    pixels::Sink sink() {
        total = 0;
        return pixels::Sink{buf, int(sizeof buf), 0, false,
                            [](void* ctx, const char*, int n) {
                                static_cast<Counter*>(ctx)->total += size_t(n);
                                return true;
                            },
                            this};
    }
};

// The console is rebuilt for each call, so only s carries over from one screen to the next: with a
// state just started this counts a full screen, otherwise the change. The timed loops call it too,
// so their time includes filling the console.
size_t encode(pixels::State& s, const con::Screen& screen, Counter& k) {
    static con::Console c;
    c = con::make_console();
    con::set_screen(c, screen);
    pixels::Sink out = k.sink();
    pixels::encode(s, c, false, out);
    // Bytes still in the buffer have not reached the count; without the drain the tail would be
    // missing from the total.
    pixels::drain(out);
    return k.total;
}

size_t text_paint(paint::Term& t, const con::Screen& screen) {
    static con::Console c;
    static char frame[paint::frame_max];
    c = con::make_console();
    con::set_screen(c, screen);
    c.cursortype = 0;
    return size_t(paint::paint(t, c, frame, paint::frame_max));
}

// Takes a copy, as it sorts. An even count gives the mean of the middle two: 10, 20, 40, 70 gives
// 30. No values give 0.
double median(std::vector<size_t> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? double(v[v.size() / 2]) : (double(v[v.size() / 2 - 1]) + double(v[v.size() / 2])) / 2;
}

constexpr char no_corpus[] = "no corpus (../shared/corpus or $KYX_CORPUS)";

void full_screen(benchmark::State& st, pixels::Mode m) {
    const auto& sc = screens();
    if (sc.empty()) return st.SkipWithError(no_corpus);
    static Counter k;
    std::vector<size_t> px, text;
    for (const con::Screen& s : sc) {
        // A new state and a new Term for each file, so that both sides paint from nothing.
        pixels::State p;
        start(p, m);
        px.push_back(encode(p, s, k));
        paint::Term t;
        paint::init(t, paint::Colors::rgb, con::cols, con::rows);
        text.push_back(text_paint(t, s));
    }
    size_t i = 0;
    static pixels::State p;
    // One file an iteration, in turn, so the time is a mean over the corpus. The start belongs
    // inside: without it the encoder would send only the difference from the file before.
    for (auto _ : st) {
        start(p, m);
        encode(p, sc[i], k);
        i = (i + 1) % sc.size();
    }
    st.counters["median_B"] = median(px);
    st.counters["most_B"] = double(*std::max_element(px.begin(), px.end()));
    st.counters["text_median_B"] = median(text);
}

// The main screen and the chooser's list over it, the bar moved a row at
// a time down the list and back, as the viewer draws it.
std::vector<con::Screen> chooser_moves() {
    con::Console& c = fresh();
    con::puttext(c, 1, 1, 80, 24, IMAGEDATA.data());
    std::vector<con::Screen> v{con::screen(c)};
    // The bar: 14 cells of a row of the list window, white on blue.
    const int x0 = 34, x1 = 48;
    // Rows count from 0 here: steps 0 to 9 put the bar on rows 5 to 14, steps 10 to 19 on rows 14
    // back to 5. Steps 9 and 10 therefore give the same screen.
    for (int step = 0; step < 20; ++step) {
        // Copied from the screen without a bar, so the bar's last place is restored.
        con::Screen s = v[0];
        const int y = 5 + (step < 10 ? step : 19 - step);
        for (int x = x0; x < x1; ++x) s[size_t(y * con::cols + x)].attr = 0x1F;
        v.push_back(s);
    }
    return v;
}

void highlight_move(benchmark::State& st, pixels::Mode m) {
    const std::vector<con::Screen> moves = chooser_moves();
    static Counter k;
    pixels::State p;
    start(p, m);
    // Sent before the counting, so that the first move is measured as a change and not as a full
    // screen.
    encode(p, moves[0], k);
    size_t worst = 0;
    paint::Term t;
    paint::init(t, paint::Colors::rgb, con::cols, con::rows);
    text_paint(t, moves[0]);
    size_t text_worst = 0;
    for (size_t i = 1; i < moves.size(); ++i) {
        worst = std::max(worst, encode(p, moves[i], k));
        text_worst = std::max(text_worst, text_paint(t, moves[i]));
    }
    size_t i = 1;
    for (auto _ : st) {
        encode(p, moves[i], k);
        // Wraps to 1, not 0, to leave out the screen without a bar. The last and the first move
        // both have the bar on row 5, so this step encodes an unchanged screen.
        i = i + 1 < moves.size() ? i + 1 : 1;
    }
    st.counters["worst_B"] = double(worst);
    st.counters["text_worst_B"] = double(text_worst);
}

// Every file's build-up, each frame encoded against the one before.
void buildup(benchmark::State& st, pixels::Mode m) {
    const auto& b = buildups();
    if (b.empty()) return st.SkipWithError(no_corpus);
    static Counter k;
    size_t frames = 0, bytes = 0, most = 0;
    for (const auto& f : b) {
        // One state for all of a file's frames: the first is sent whole, the later ones against
        // the frame before.
        pixels::State p;
        start(p, m);
        for (const con::Screen& s : f) {
            size_t n = encode(p, s, k);
            bytes += n;
            most = std::max(most, n);
            ++frames;
        }
    }
    static pixels::State p;
    for (auto _ : st) {
        for (const auto& f : b) {
            start(p, m);
            for (const con::Screen& s : f) encode(p, s, k);
        }
    }
    // An iteration encodes every frame of every file, hence frames times iterations; kIsRate
    // divides that by the time.
    st.counters["updates_per_s"] = benchmark::Counter(double(frames) * double(st.iterations()), benchmark::Counter::kIsRate);
    st.counters["update_B"] = double(bytes) / double(frames);
    st.counters["most_B"] = double(most);
}

}  // namespace

BENCHMARK_CAPTURE(full_screen, kitty, pixels::Mode::kitty)->Name("pixels/full_screen/kitty")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(full_screen, sixel, pixels::Mode::sixel)->Name("pixels/full_screen/sixel")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(highlight_move, kitty, pixels::Mode::kitty)->Name("pixels/highlight_move/kitty")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(highlight_move, sixel, pixels::Mode::sixel)->Name("pixels/highlight_move/sixel")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(buildup, kitty, pixels::Mode::kitty)->Name("pixels/buildup/kitty")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buildup, sixel, pixels::Mode::sixel)->Name("pixels/buildup/sixel")->Unit(benchmark::kMillisecond);
