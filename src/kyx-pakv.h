// The viewer's frame, intro, art display and fade.
#pragma once

namespace kyx {

[[noreturn]] void main();
[[noreturn]] void early_exit();

void intro();
void drop(char letter, int x);
void color(char letter, int color, int x);

void printfile(const char* filename, int wait);
void pause();
void fade();

}  // namespace kyx
