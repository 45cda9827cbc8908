// Looking back through a tall picture at its prompt: a page up or down
// redraws the whole screen from the history, and the terminal must be sent
// no more for it than for a full paint. Bytes, not time: a run over budget
// ends with an error.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "console.h"
#include "dos.h"
#include "headless.h"
#include "paint.h"

namespace {

// A 1,000-row picture as the console keeps it: history rows, then the screen.
std::vector<con::Row> picture() {
    static con::Console c;
    static con::History h;
    c = con::make_console();
    c.history = &h;
    con::clear(h);
    c.byte_cost_us = 0;
    con::bind(c);
    dos::reset_out();
    std::string art;
    for (int y = 0; y < 1000; ++y) {
        for (int x = 0; x < 8; ++x)
            art += "\x1b[" + std::to_string(x % 2) + ";3" + std::to_string((x + y) % 8) + ";4" +
                   std::to_string((y / 3 + x) % 8) + "m" + std::string(9, char(0xB0 + (x + y) % 4));
        art += "\x1b[0m\r\n";
    }
    dos::write(c, dos::out(), reinterpret_cast<const uint8_t*>(art.data()), int(art.size()));
    std::vector<con::Row> rows;
    for (int i = 0; i < h.count; ++i) {
        con::Row r;
        std::memcpy(r.data(), con::row(h, i), sizeof r);
        rows.push_back(r);
    }
    for (int y = 0; y < con::rows; ++y) {
        con::Row r;
        std::memcpy(r.data(), con::row(c, y + 1), sizeof r);
        rows.push_back(r);
    }
    return rows;
}

void look_back_pages(benchmark::State& state) {
    const std::vector<con::Row> rows = picture();
    static con::Console c;
    static char frame[paint::frame_max];
    static paint::Term t;
    const int last_top = int(rows.size()) - con::rows;
    auto show = [&](int top) {
        for (int y = 0; y < con::rows; ++y)
            std::memcpy(con::row(c, y + 1), rows[size_t(top + y)].data(), sizeof(con::Row));
        return paint::paint(t, c, frame, paint::frame_max);
    };
    int full = 0, worst = 0;
    for (auto _ : state) {
        c = con::make_console();
        paint::init(t, paint::Colors::rgb, con::cols, con::rows);
        full = show(last_top);  // the prompt's screen, from nothing
        worst = 0;
        for (int top = last_top; top > 0; top = std::max(0, top - (con::rows - 1)))
            worst = std::max(worst, show(std::max(0, top - (con::rows - 1))));
        for (int top = 0; top < last_top; top = std::min(last_top, top + con::rows - 1))
            worst = std::max(worst, show(std::min(last_top, top + con::rows - 1)));
    }
    state.counters["full_paint_B"] = full;
    state.counters["worst_page_B"] = worst;
    if (worst > full) state.SetLabel("budget FAILS: a page of the look back sends more than a full paint");
}

}  // namespace

BENCHMARK(look_back_pages)->Name("look_back/pages_of_1000_rows")->Unit(benchmark::kMillisecond);
