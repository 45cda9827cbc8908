// The console and DOS calls by their plain names, for the viewer's code.
// Declared here by name so they win over the C library's functions of the
// same names (printf, gettext, exit, fopen ...) inside namespace kyx.
#pragma once
#include "console.h"
#include "dos.h"

namespace kyx {
using con::clrscr;
using con::cprintf;
using con::delay;
using con::delline;
using con::directvideo;
using con::getch;
using con::gettext;
using con::gotoxy;
using con::insline;
using con::putch;
using con::puttext;
using con::textbackground;
using con::textcolor;
using con::window;
using con::_setcursortype;
using dos::exit;
using dos::fclose;
using dos::ffblk;
using dos::fgetc;
using dos::FILE;
using dos::findfirst;
using dos::findnext;
using dos::fopen;
using dos::fread;
using dos::printf;

enum colors { BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHTGRAY, DARKGRAY, LIGHTBLUE,
              LIGHTGREEN, LIGHTCYAN, LIGHTRED, LIGHTMAGENTA, YELLOW, WHITE };
}  // namespace kyx
