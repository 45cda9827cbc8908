// What the back-end reads from terminfo, and the colours it draws in: a
// table of entries from the system's database, then of the choices.
#include <gtest/gtest.h>

#include <string>

#include "terminfo.h"

namespace {

TEST(Terminfo, EntriesFromTheDatabase) {
    struct Case {
        const char* term;
        bool found;
        bool ansi;  // moves as the painter does
        int colors;
        bool alternate;  // has smcup and rmcup
    };
    const Case cases[] = {
        {"xterm-256color", true, true, 256, true},
        {"xterm", true, true, 8, true},
        {"screen", true, true, 8, true},
        {"vt100", true, true, -1, false},    // cup with padding
        {"vt52", true, false, -1, false},    // cup in its own escapes: ESC Y row col
        {"dumb", false, false, -1, false},   // cannot move its cursor
        {"kyx-no-such-terminal", false, false, -1, false},  // no entry at all
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.term);
        terminfo::Caps caps = terminfo::probe(k.term, 2);
        EXPECT_EQ(caps.found, k.found);
        EXPECT_EQ(caps.ansi, k.ansi);
        if (!k.ansi) continue;
        EXPECT_EQ(caps.colors, k.colors);
        EXPECT_EQ(caps.smcup[0] != 0, k.alternate);
        EXPECT_EQ(caps.rmcup[0] != 0, k.alternate);
    }
    terminfo::Caps x = terminfo::probe("xterm", 2);
    EXPECT_NE(std::string(x.smcup.data()).find("\x1b[?1049h"), std::string::npos);
    EXPECT_NE(std::string(x.rmcup.data()).find("\x1b[?1049l"), std::string::npos);
}

TEST(Terminfo, ColoursFromTheEntryAndColorterm) {
    struct Case {
        int colors;
        bool rgb;
        const char* colorterm;
        paint::Colors want;
    };
    const Case cases[] = {
        {-1, false, nullptr, paint::Colors::mono},        {2, false, nullptr, paint::Colors::mono},
        {-1, false, "truecolor", paint::Colors::mono},    // the entry says it has none
        {8, false, nullptr, paint::Colors::c16},          {16, false, "", paint::Colors::c16},
        {88, false, nullptr, paint::Colors::c16},         {256, false, nullptr, paint::Colors::c256},
        {256, true, nullptr, paint::Colors::rgb},         {8, false, "truecolor", paint::Colors::rgb},
        {256, false, "24bit", paint::Colors::rgb},        {256, false, "yes", paint::Colors::c256},
        {1 << 24, false, nullptr, paint::Colors::rgb},
    };
    for (const Case& k : cases) {
        terminfo::Caps caps;
        caps.found = true;
        caps.colors = k.colors;
        caps.rgb = k.rgb;
        EXPECT_EQ(int(terminfo::colours(caps, k.colorterm)), int(k.want))
            << k.colors << " " << k.rgb << " " << (k.colorterm ? k.colorterm : "(unset)");
    }
}

}  // namespace
