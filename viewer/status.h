// Row 25 with PATH given (blank in the 1993 screen): the highlighted
// entry's whole name, what its SAUCE says, why it cannot be read, and
// where it stands in the list.
#pragma once
#include "entries.h"

namespace kyx {

// e may be null (an empty list); note is about the list as a whole ("" none).
void status(const entries::Entry* e, int pos, int n, const char* note);

// A member being opened takes long: a sign, turning as it goes on.
void busy_line(char turn);

// The search being typed: "/" and its text, and whether a name holds it.
void search_line(const char* text, bool found);

}  // namespace kyx
