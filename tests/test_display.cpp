// How a file shows with PATH given, on the headless console: "%" by the
// file's name, iCE, the line speed, looking back through a tall picture at
// its prompt, Esc at a prompt, a key that skips the drawing, the intro skip.
#include <gtest/gtest.h>

#include <cstring>

#include "harness.h"
#include "kyx-pakv.h"
#include "options.h"
#include "screens.h"
#include "tempdir.h"

using namespace th;

namespace {

// The options of a run with a PATH, for as long as it lives.
struct WithPath {
    WithPath() {
        kyx::options() = {};
        kyx::options().modern = true;
    }
    ~WithPath() { kyx::options() = {}; }
};

// A picture of n numbered rows, each row a line.
std::string tall(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "\x1b[1;3" + std::to_string(i % 8) + "mrow " + std::to_string(i) + "\r\n";
    return s;
}

std::string text(const con::Cell* r, int n) {
    std::string s;
    for (int x = 0; x < n; ++x) s += char(r[size_t(x)].ch);
    return s;
}

// As the chooser shows a file: with a history to look back through.
bool browse(con::Console& c, const std::string& path, int wait = 1) {
    static con::History h;
    c.history = &h;
    return kyx::show(dos::fopen(path.c_str(), "r"), path.c_str(), wait, true);
}

bool same(const con::Screen& a, const con::Screen& b) { return std::memcmp(a.data(), b.data(), sizeof a) == 0; }

}  // namespace

TEST(Display, PercentPausesOnlyInKyxFiles) {
    struct Case {
        const char* name;
        bool modern;
        int prompts;  // the closing one included
        std::string row1;
    };
    const std::vector<Case> cases = {
        {"A.ANS", true, 1, "100% 50%"},
        {"A.NFO", true, 1, "100% 50%"},
        {"A.KYX", true, 3, "[PAUSE]"},
        {"a.kyx", true, 3, "[PAUSE]"},
        {"A.KYXX", true, 1, "100% 50%"},
        {"A.ANS", false, 3, "[PAUSE]"},  // without PATH every file is the 1993 kind
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(std::string(t.name) + (t.modern ? " with PATH" : ""));
        WithPath w;
        TempDir d;
        d.file(t.name, "100% 50%\r\n");
        auto& c = fresh(0x0F);
        kyx::look_for(t.name, false);
        kyx::options().modern = t.modern;
        c.byte_cost_us = 0;
        press(c, {' ', ' ', ' ', ' ', ' '});
        EXPECT_TRUE(kyx::printfile(d.path(t.name).c_str(), 1));
        EXPECT_EQ(5 - c.keys.count, t.prompts);
        EXPECT_EQ(row(con::screen(c), 1, 1, int(t.row1.size())), t.row1);
        EXPECT_EQ(row(con::screen(c), 2, 1, 7), "[PAUSE]");
    }
}

TEST(Display, IceAndLineSpeedFromTheFileAndTheOptions) {
    struct Case {
        const char* name;
        bool sauce_ice;
        unsigned option_cost;
        bool instant;
        bool ice;
        unsigned cost;
    };
    const std::vector<Case> cases = {
        {"A.ANS", true, 0, false, true, con::ansi_byte_cost_us},
        {"A.ANS", false, 0, false, false, con::ansi_byte_cost_us},
        {"A.KYX", true, 0, false, false, con::ansi_byte_cost_us},  // a .KYX file is the 1993 kind
        {"A.ICE", true, 4166, false, true, 4166},
        {"A.ANS", false, 4166, true, false, 0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        WithPath w;
        kyx::options().byte_cost_us = t.option_cost;
        kyx::options().instant = t.instant;
        auto& c = fresh();
        kyx::look_for(t.name, t.sauce_ice);
        EXPECT_EQ(c.ice, t.ice);
        EXPECT_EQ(c.byte_cost_us, t.cost);
    }
}

TEST(Display, LookingBackThroughATallPictureReachesItsFirstRow) {
    WithPath w;
    TempDir d;
    d.file("TALL.ANS", tall(100));
    auto& c = fresh(0x0F);
    kyx::look_for("TALL.ANS", false);
    c.byte_cost_us = 0;
    // At the closing prompt: Home, PgDn, Up, Up at the very top, End, then a key.
    press(c, {home, pgdn, pgup, up, end, down, 'x'});
    EXPECT_TRUE(browse(c, d.path("TALL.ANS")));
    EXPECT_EQ(c.keys.count, 0);
    ASSERT_NE(c.history, nullptr);
    EXPECT_EQ(c.history->count, 100 - 24);
    EXPECT_EQ(text(con::row(*c.history, 0), 6), "row 1 ");
    EXPECT_EQ(row(con::screen(c), 24, 1, 7), "row 100");
    EXPECT_EQ(row(con::screen(c), 25, 1, 7), "[PAUSE]");
}

TEST(Display, EachLookBackStepShowsItsRowsAndTheScreenComesBackExactly) {
    WithPath w;
    TempDir d;
    d.file("TALL.ANS", tall(100));
    struct Step {
        uint16_t key;
        int first_row;  // the picture's row at screen row 1; 77 is the screen as the prompt left it
    };
    const std::vector<Step> steps = {{home, 1}, {up, 1}, {down, 2}, {pgdn, 26}, {end, 77}, {pgup, 53}, {pgdn, 77}};
    // The screen a plain key leaves at the prompt.
    auto& c0 = fresh(0x0F);
    kyx::look_for("TALL.ANS", false);
    c0.byte_cost_us = 0;
    press(c0, {' '});
    browse(c0, d.path("TALL.ANS"));
    const con::Screen at_prompt = con::screen(c0);
    std::vector<con::Row> picture;  // every row, the first at [0]
    for (int i = 0; i < c0.history->count; ++i) {
        con::Row r;
        std::memcpy(r.data(), con::row(*c0.history, i), sizeof r);
        picture.push_back(r);
    }
    for (int y = 0; y < con::rows; ++y) {
        con::Row r;
        std::memcpy(r.data(), at_prompt.data() + y * con::cols, sizeof r);
        picture.push_back(r);
    }
    ASSERT_EQ(picture.size(), 101u);
    // One run a step count: the headless host records the screen at each key wait.
    for (size_t n = 1; n <= steps.size(); ++n) {
        SCOPED_TRACE(n);
        auto& c = fresh(0x0F);
        kyx::look_for("TALL.ANS", false);
        c.byte_cost_us = 0;
        for (size_t i = 0; i < n; ++i) press(c, {steps[i].key});
        // Once the steps are used up the headless host records the look and answers Esc.
        EXPECT_FALSE(browse(c, d.path("TALL.ANS")));
        const auto& r = con::headless::record();
        ASSERT_EQ(r.waits, 1);
        const int want = steps[n - 1].first_row;
        EXPECT_EQ(row(r.last, 1, 1, 8), ("row " + std::to_string(want) + "    ").substr(0, 8));
        // Row 25's right end says where the view is; the rest is the picture.
        const std::string where = " rows " + std::to_string(want) + "-" + std::to_string(want + 24) + " of 101 ";
        const int keep = con::cols - int(where.size());
        for (int y = 0; y < con::rows; ++y)
            EXPECT_EQ(std::memcmp(r.last.data() + y * con::cols, picture[size_t(want - 1 + y)].data(),
                                  sizeof(con::Cell) * size_t(y == con::rows - 1 ? keep : con::cols)),
                      0)
                << "row " << y + 1 << ", colours and all";
        EXPECT_EQ(row(r.last, 25, keep + 1), where);
        EXPECT_TRUE(same(con::screen(c), at_prompt)) << "leaving the look puts back the prompt's screen";
        EXPECT_EQ(c.cursortype, 0);
    }
}

TEST(Display, EscAtAPromptLeavesTheFile) {
    WithPath w;
    TempDir d;
    d.file("P.KYX", "first%second%third\r\n");
    auto& c = fresh(0x0F);
    kyx::look_for("P.KYX", false);
    c.byte_cost_us = 0;
    press(c, {' ', esc, ' '});
    EXPECT_FALSE(browse(c, d.path("P.KYX")));
    EXPECT_EQ(c.keys.count, 1) << "nothing after the Esc was asked for";
    EXPECT_EQ(row(con::screen(c), 1), "[PAUSE]" + std::string(73, ' ')) << "the third part is not drawn";
    // Esc in the look-back view leaves too, and the screen is the prompt's again.
    d.file("T.ANS", tall(60));
    auto& c2 = fresh(0x0F);
    kyx::look_for("T.ANS", false);
    c2.byte_cost_us = 0;
    press(c2, {home, esc});
    EXPECT_FALSE(browse(c2, d.path("T.ANS")));
    EXPECT_EQ(row(con::screen(c2), 24, 1, 6), "row 60");
    // Without PATH, Esc is a key like any other.
    kyx::options().modern = false;
    auto& c3 = fresh(0x0F);
    press(c3, {esc, esc});
    EXPECT_TRUE(browse(c3, d.path("P.KYX")));
    EXPECT_EQ(con::headless::record().waits, 1) << "the closing prompt waited";
    EXPECT_EQ(row(con::screen(c3), 1, 1, 8), "thirdE] ");
    EXPECT_EQ(row(con::screen(c3), 2, 1, 8), "[PAUSE] ");
}

TEST(Display, AKeyWhileDrawingFinishesUpToTheNextPrompt) {
    WithPath w;
    TempDir d;
    const std::string body = tall(400);
    d.file("BIG.ANS", body);
    auto& c = fresh(0x0F);
    kyx::look_for("BIG.ANS", false);
    press(c, {'s'});  // typed while the picture is drawn
    browse(c, d.path("BIG.ANS"));
    const auto& r = con::headless::record();
    ASSERT_EQ(r.waits, 1) << "the skip is not the prompt's answer";
    EXPECT_EQ(row(r.snaps[0], 24, 1, 7), "row 400");
    EXPECT_EQ(row(r.snaps[0], 25, 1, 7), "[PAUSE]");
    EXPECT_EQ(c.byte_cost_us, con::ansi_byte_cost_us) << "the speed comes back at the prompt";
    // A frame's worth at full cost, the rest free: the whole would cost over 100 ms.
    EXPECT_LT(c.clock_us, 20'000u);
    EXPECT_GT(body.size() * con::ansi_byte_cost_us, 100'000u);
}

TEST(Display, IntroSkippedByAKeyWithPathAndByTheOption) {
    for (bool modern : {true, false}) {
        SCOPED_TRACE(modern ? "with PATH" : "without");
        WithPath w;
        kyx::options().modern = modern;
        auto& c = fresh();
        press(c, {' '});
        kyx::intro();
        const auto& r = con::headless::record();
        EXPECT_EQ(c.keys.count, 0);
        EXPECT_EQ(r.waits, 0);
        if (modern) EXPECT_LT(r.slept_ms, 10u) << "ended at the first step";
        else EXPECT_EQ(r.slept_ms, 43u * (11 * 5 + 11 * 2) + 80 * 10) << "the key answers the prompt";
    }
}

TEST(Display, NoIntroStartsAtTheList) {
    for (bool modern : {false, true}) {
        SCOPED_TRACE(modern ? "with PATH" : "without");
        WithPath w;
        kyx::options().modern = modern;
        kyx::options().no_intro = true;
        TempDir d(true);
        fresh();
        const int code = kyx::main();
        const auto& r = con::headless::record();
        EXPECT_EQ(r.slept_ms, 0u) << "no intro's delays";
        ASSERT_GE(r.waits, 1);
        EXPECT_EQ(std::memcmp(r.snaps[0].data(), IMAGEDATA.data(), 80 * 5 * sizeof(con::Cell)), 0)
            << "the main screen's top at the first key wait";
        EXPECT_EQ(code, 0);
    }
}

// 24-bit colours travel with their rows into the look back and out again:
// each row's own colour at the top of the view, the prompt's screen and
// colours exactly as they were after it.
TEST(Display, LookingBackKeepsEachRowsTwentyFourBitColour) {
    WithPath w;
    TempDir d;
    std::string s;
    for (int i = 1; i <= 60; ++i) s += "\x1b[1;" + std::to_string(i) + ";0;0trow " + std::to_string(i) + "\r\n";
    d.file("RGB.ANS", s);
    auto run = [&](std::initializer_list<uint16_t> keys) {
        auto& c = fresh(0x0F);
        kyx::look_for("RGB.ANS", false);
        c.byte_cost_us = 0;
        press(c, keys);
        browse(c, d.path("RGB.ANS"));
        return &c;
    };
    con::Console* c = run({' '});
    ASSERT_TRUE(c->rgb);
    static con::RgbScreen at_prompt;
    con::rgb_screen(*c, at_prompt);
    const con::Screen cells = con::screen(*c);
    EXPECT_EQ(at_prompt[0].fg, con::rgb_set | 37u << 16) << "row 37 at the top, the prompt below row 60";
    c = run({home});  // the keys used up, the host records the view and answers Esc
    const auto& r = con::headless::record();
    EXPECT_EQ(row(r.last, 1, 1, 6), "row 1 ");
    EXPECT_EQ(r.last_rgb[0].fg, con::rgb_set | 1u << 16);
    EXPECT_EQ(r.last_rgb[con::cols].fg, con::rgb_set | 2u << 16);
    static con::RgbScreen after;
    con::rgb_screen(*c, after);
    EXPECT_EQ(std::memcmp(after.data(), at_prompt.data(), sizeof after), 0);
    EXPECT_TRUE(same(con::screen(*c), cells));
}
