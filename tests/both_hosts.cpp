// A program with both hosts in it: must not link (see machine/host.h).
#include "host.h"

int main() { return con::host::implementation.wait_key == nullptr; }
