// The terminal host: the console shown on the controlling terminal, and its
// keyboard. Implements con::host (host.h) for the viewer.
#pragma once
#include "console.h"

namespace term {

// Opens /dev/tty and takes it over: raw input, the alternate screen, signal
// handlers that hand it back on every way out. Without a terminal, says so
// on standard error and returns false. With mouse, the terminal reports
// the mouse (SGR form) for as long as the program holds it.
bool start(con::Console& c, bool mouse = false);

}  // namespace term
