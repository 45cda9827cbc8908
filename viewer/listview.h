// The list view with PATH (Tab from the chooser and back): the terminal
// filled with the list, one entry a row with what its SAUCE says: name,
// title, author, group, date, width x height and size; row 25 as in the
// chooser. On a tall terminal its rows go on above the screen (the
// console's rows above); on a wide one the console is as wide as the
// terminal and a panel beside the list holds the pack's FILE_ID.DIZ and
// the highlighted picture's first screen.
#pragma once
#include <cstdint>

#include "console.h"

namespace kyx::listview {

inline constexpr int side_min = con::cols + 46;  // 80 of list, a gap, 45 of DIZ
inline constexpr int side_x = con::cols + 2;     // the panel's first column
inline constexpr int preview_min = 10;           // fewer rows of a picture tell little

// Where things go, from the host's rows and columns and the entries: a
// frame of lines rows (those past 25 above the screen) and width columns,
// the columns named on frame row head, the entries below it down to the
// row over row 25. Without a panel beside, rows above head are for the
// DIZ and the preview (only where the list leaves preview_min of them).
struct Layout {
    int lines = con::rows, width = con::cols;
    int head = 1;
    bool side = false;
    int rows() const { return lines - 1 - head; }
};
Layout layout(int view_rows, int view_cols, int numf);

// Frame row f (1-based) of the console and its rows above: width cells.
con::Cell* frame_row(con::Console& c, con::Above& above, const Layout& l, int f);

struct View {
    int top = 0;  // the entry on the first row
    Layout l;
};

// The rows from v.top, moved so that count is among them, the bar on it:
// columns 1 to 81 of frame rows v.l.head to v.l.lines - 1.
void draw(View& v, con::Above& above, int count, int numf);

// The entry a screen row shows (0 and less: the rows above), -1 for none.
int entry_at(const View& v, int screen_row, int numf);

}  // namespace kyx::listview
