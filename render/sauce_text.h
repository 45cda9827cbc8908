// The SAUCE record of a file, read from its end and told as key: value lines.
#pragma once
#include "sauce.h"
#include "sink.h"

namespace render {

bool read_sauce(const char* path, sauce::Record& r);  // false on a read error (errno set)
void print_sauce(Sink& out, const sauce::Record& r);

}  // namespace render
