// HELP, the help page that slides in during the intro: 80 x 20
// cells, drawn on screen rows 3-22. The maps are read as picture.h says.
//
// The texts, lines, panel and frame stand where users know them; the
// colours around them follow the same light from the top left as the main
// screen: the panel's top edge (row 3) is white like its left column, its right column and lower edge
// are its dark grey shadow; the single-line frame is cut into the panel, dark
// grey on the top and left and white on the bottom and right, as the black
// "[" and white "]" of "[How to Use]" suggest; the "Help #1" tab casts a
// black shadow to its right and below, out of its frame of blue blocks.
#include <string_view>

#include "screen_text.h"
#include "screens.h"

namespace {

constexpr std::array<std::string_view, 20> glyphs = {
    R"(────────────────────────────────────────────────────────────────────────────────)",  // 1
    R"(                                                                                )",  // 2
    R"(               ▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄                  )",  // 3
    R"(   ██████████  █ ┌─────────────────────────────────────────┐ █                  )",  // 4
    R"(    Help #1 ▐  █ │             [How to Use]                │ █                  )",  // 5
    R"(   █▄▄▄▄▄▄▄▄▄  █ │                                         │ █                  )",  // 6
    R"(               █ │ 1. Scroll through the ANSi Files list.  │ █                  )",  // 7
    R"(               █ │    Using the Arrow Keys. Hit ENTER to   │ █                  )",  // 8
    R"(               █ │    view the ANSi that is currently      │ █                  )",  // 9
    R"(               █ │    selected under the highlight bar.    │ █                  )",  // 10
    R"(               █ │ 2. Continue this way. You may use PGDN  │ █                  )",  // 11
    R"(               █ │    and PGUP for more ANSi lists.        │ █                  )",  // 12
    R"(               █ │ 3. Hit ESC to exit                      │ █                  )",  // 13
    R"(               █ │ 4. Have a Great time...                 │ █                  )",  // 14
    R"(               █ │                                         │ █                  )",  // 15
    R"(               █ └─────────────────────────────────────────┘ █                  )",  // 16
    R"(               ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀                  )",  // 17
    R"(                                                                                )",  // 18
    R"(                                                                                )",  // 19
    R"(────────────────────────────────────────────────────────────────────────────────)",  // 20
};

constexpr std::array<std::string_view, 20> fg = {
    R"(11111111111111111111111111111111111111111111111111111111111111111111111111111111)",  // 1
    R"(FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF)",  // 2
    R"(FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF8FFFFFFFFFFFFFFFFFF)",  // 3
    R"(FFF1111111111FFF8888888888888888888888888888888888888888888888FFFFFFFFFFFFFFFFFF)",  // 4
    R"(FFFFFFFFFFFF1FFF888888888888888.FFFFFFFFFFF8888888888888888F88FFFFFFFFFFFFFFFFFF)",  // 5
    R"(FFF1111111111FFF8888888888888888888888888888888888888888888F88FFFFFFFFFFFFFFFFFF)",  // 6
    R"(FFFFFFFFFFFFFFFF8888888888888888888888888888888888888888888F88FFFFFFFFFFFFFFFFFF)",  // 7
    R"(FFFFFFFFFFFFFFFF8888888888888888888888888888888888888888888F88FFFFFFFFFFFFFFFFFF)",  // 8
    R"(FFFFFFFFFFFFFFFF8888888888888888888888888888888888888888888F88FFFFFFFFFFFFFFFFFF)",  // 9
    R"(FFFFFFFFFFFFFFFF8888888888888888888888888888888888888888888F88FFFFFFFFFFFFFFFFFF)",  // 10
    R"(FFFFFFFFFFFFFFFF8888888888888888888888888888888888888888888F88FFFFFFFFFFFFFFFFFF)",  // 11
    R"(FFFFFFFFFFFFFFFF8888888888888888888888888888888888888888888F88FFFFFFFFFFFFFFFFFF)",  // 12
    R"(FFFFFFFFFFFFFFFF8888888888888888888888888888888888888888888F88FFFFFFFFFFFFFFFFFF)",  // 13
    R"(FFFFFFFFFFFFFFFF8888888888888888888888888888888888888888888F88FFFFFFFFFFFFFFFFFF)",  // 14
    R"(FFFFFFFFFFFFFFFF8888888888888888888888888888888888888888888F88FFFFFFFFFFFFFFFFFF)",  // 15
    R"(FFFFFFFFFFFFFFFF88FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF88FFFFFFFFFFFFFFFFFF)",  // 16
    R"(FFFFFFFFFFFFFFF88888888888888888888888888888888888888888888888FFFFFFFFFFFFFFFFFF)",  // 17
    R"(FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF)",  // 18
    R"(FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF)",  // 19
    R"(11111111111111111111111111111111111111111111111111111111111111111111111111111111)",  // 20
};

constexpr std::array<std::string_view, 20> bg = {
    R"(................................................................................)",  // 1
    R"(11111111111111111111111111111111111111111111111111111111111111111111111111111111)",  // 2
    R"(11111111111111111111111111111111111111111111111111111111111111111111111111111111)",  // 3
    R"(111..........11.777777777777777777777777777777777777777777777.111111111111111111)",  // 4
    R"(111777777777.11.777777777777777777777777777777777777777777777.111111111111111111)",  // 5
    R"(111..........11.777777777777777777777777777777777777777777777.111111111111111111)",  // 6
    R"(111111111111111.777777777777777777777777777777777777777777777.111111111111111111)",  // 7
    R"(111111111111111.777777777777777777777777777777777777777777777.111111111111111111)",  // 8
    R"(111111111111111.777777777777777777777777777777777777777777777.111111111111111111)",  // 9
    R"(111111111111111.777777777777777777777777777777777777777777777.111111111111111111)",  // 10
    R"(111111111111111.777777777777777777777777777777777777777777777.111111111111111111)",  // 11
    R"(111111111111111.777777777777777777777777777777777777777777777.111111111111111111)",  // 12
    R"(111111111111111.777777777777777777777777777777777777777777777.111111111111111111)",  // 13
    R"(111111111111111.777777777777777777777777777777777777777777777.111111111111111111)",  // 14
    R"(111111111111111.777777777777777777777777777777777777777777777.111111111111111111)",  // 15
    R"(111111111111111.777777777777777777777777777777777777777777777.111111111111111111)",  // 16
    R"(11111111111111111111111111111111111111111111111111111111111111111111111111111111)",  // 17
    R"(11111111111111111111111111111111111111111111111111111111111111111111111111111111)",  // 18
    R"(11111111111111111111111111111111111111111111111111111111111111111111111111111111)",  // 19
    R"(................................................................................)",  // 20
};

}  // namespace

constexpr std::array<con::Cell, 80 * 20> HELP = pic::paint<80>(glyphs, fg, bg);
