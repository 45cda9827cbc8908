// Looking back through a picture at its prompt: the rows that scrolled off
// the top (the console's history) and the screen, as one tall page.
#pragma once
#include "console.h"

namespace display {

// The next key word, both halves of an extended key at once (scan << 8).
int key_word(con::Console& c);

// The mouse's key words as the terminal's key decoder gives them (scan
// codes no keyboard has): the wheel, and a left press on a screen row.
namespace mouse {
inline constexpr int wheel_up = 0xFA, wheel_down = 0xFB;
inline constexpr int click = 0xC0, double_click = 0xE0, max_row = 25;
inline constexpr int resized = 0xFC;  // no key: the host's columns changed under a wide console
inline constexpr int row_of(int scan) {
    return scan > click && scan <= click + max_row                 ? scan - click
           : scan > double_click && scan <= double_click + max_row ? scan - double_click
                                                                   : 0;
}
inline constexpr bool is_double(int scan) { return scan > double_click && scan <= double_click + max_row; }
}  // namespace mouse

// Whether the scan code of an extended key moves the look-back view.
bool scrolls(int scan);

// Whether it moves the columns in sight (Left, Right): only on a console
// wider than the host shows. pan moves them, kept inside the console.
bool pans(const con::Console& c, int scan);
void pan(con::Console& c, int scan);

// Runs the look-back view from the key that opened it (Up, Down, PgUp,
// PgDn, Home, End or the wheel) until a key that is not one of these (nor
// Left or Right, which pan), then puts the screen back exactly and returns
// that key word (scan << 8 for an extended key). Row 25 says which rows
// and columns of the picture are in view.
int look_back(con::Console& c, int scan);

// "rows A-B of N" at the right end of screen row y, for the view whose top
// is row top of the history (its count: the screen as the prompt left it);
// nothing for a picture no taller than the screen. Before it, "columns
// A-B of W" where the console is wider than the host shows; both at the
// right end of the columns in sight.
void where_line(con::Console& c, int top, int y);

}  // namespace display
