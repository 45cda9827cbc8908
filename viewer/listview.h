// The list view with PATH (Tab from the chooser and back): the screen
// filled with the list, one entry a row with what its SAUCE says: name,
// title, author, group, date, width x height and size; row 25 as in the
// chooser.
#pragma once
#include <cstdint>

namespace kyx::listview {

inline constexpr int first_row = 2, last_row = 24;  // row 1 names the columns
inline constexpr int rows = last_row - first_row + 1;

struct View {
    int top = 0;  // the entry on the first row
};

// The rows from v.top, moved so that count is among them, the bar on it.
void draw(View& v, int count, int numf);

// The entry a screen row shows, -1 for none.
int entry_at(const View& v, int screen_row, int numf);

}  // namespace kyx::listview
