// Looking back through a picture at its prompt: the rows that scrolled off
// the top (the console's history) and the screen, as one tall page, of
// which as many rows are in sight as the host can show (the console's
// view_rows): a taller terminal gets rows above the screen, a 24-row one
// the screen's last 24.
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
inline constexpr bool is_double(int scan) { return scan >= double_click && scan <= double_click + max_row; }
// A press on the rows above the screen: the console's click_above says where.
inline constexpr bool above(int scan) { return scan == click || scan == double_click; }
}  // namespace mouse

// Whether the scan code of an extended key moves the look-back view.
bool scrolls(int scan);

// Whether it moves the columns in sight (Left, Right): only on a console
// wider than the host shows. pan moves them, kept inside the console.
bool pans(const con::Console& c, int scan);
void pan(con::Console& c, int scan);

// Rows of the page in sight at once: the host's view_rows, no more than
// the page holds when above 25.
int view_rows(const con::Console& c);

// The first row of the page in sight as the prompt on screen row y left
// it: the screen's last rows, or on a 24-row host with the prompt above
// the bottom row, its first 24.
int prompt_first(const con::Console& c, int y);

// The rows above the screen for the view from page row first (none where
// the host shows no more than 25); empty_above takes them away.
void fill_above(con::Console& c, int first);
void empty_above(con::Console& c);

// Runs the look-back view from the key that opened it (Up, Down, PgUp,
// PgDn, Home, End or the wheel) until a key that is not one of these (nor
// Left or Right, which pan), then puts the screen back exactly and returns
// that key word (scan << 8 for an extended key). Row 25 says which rows
// and columns of the picture are in view.
int look_back(con::Console& c, int scan);

// "rows A-B of N" for the view whose first row is row first of the page
// (nothing for a picture no taller than the screen), and before it
// "columns A-B of W" where the console is wider than the host shows: at
// the right end of screen row y's columns in sight.
void where_line(con::Console& c, int first, int y);

}  // namespace display
