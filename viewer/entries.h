// The pack viewer's list: the entries of the place being looked at, kept
// in static tables, sorted for the chooser, each with the 12 columns it
// shows and, once the bar has been on it, what its SAUCE says.
#pragma once
#include <cstdint>

#include "dodir.h"
#include "formats.h"
#include "images.h"
#include "pack.h"

namespace kyx::entries {

inline constexpr int why_len = pack::why_max;

enum class Sauce : uint8_t { unread, none, read, failed };

struct Entry {
    char name[pack::name_max + 1]{};
    pack::Kind kind = pack::Kind::none;
    bool old_zip = false;
    uint8_t from = 0;  // at the top of the list: the PATH it came from
    uint64_t size = 0;
    uint64_t key = 0;  // which member of that name, in an archive
    Sauce sauce = Sauce::unread;
    bool ice = false;
    uint16_t width = 0;  // columns the art is meant for, 0 when SAUCE does not say
    uint64_t art_len = 0;
    // What its first bytes say, once read with its SAUCE: the picture
    // format, its width when it brings one, and whether it has a font.
    formats::Kind art = formats::Kind::ansi;
    formats::Hints hints;  // its SAUCE, as the formats read it
    uint16_t art_width = 0;
    uint16_t height = 0;  // rows, where its SAUCE or its header says
    bool own_font = false;
    // An image (by its name, or by its first bytes when listed with --all):
    // its format and size once its header is read.
    images::Format image = images::Format::none;
    uint32_t image_w = 0, image_h = 0;
    char title[36]{}, author[21]{}, group[21]{}, date[9]{};
    char why[why_len + 1]{};  // why it could not be read, once tried
};

struct List {
    int n = 0;
    bool cut = false;  // more entries than the table holds
};
List& list();
void clear();

using pack::art_name;

// Adds an entry as the lister gave it; false (and list().cut) once full.
bool add(const pack::Entry& e, uint8_t from);

// Sorts the list: folders, then FILE_ID.DIZ, then the rest, each by name
// without regard to case; writes each entry's 12 columns into filenames.
void sort();

// The i-th entry in the sorted list.
Entry& at(int i);
// The i-th in the order listed: each place's entries in its stored order.
Entry& listed(int i);

// Name in 12 columns (and a NUL) with its mark ('/' folder, '\\' archive,
// 0 none): as it is when it fits, else cut in the middle with '~'. differs
// is where it first differs from its neighbours in the list: a start they
// share that the cut would show is dropped for the end from there. With
// number > 0 the cut also carries the number, to part names that would
// otherwise look the same.
void shorten(const char* name, char mark, int number, char out[13], int differs = 0);

}  // namespace kyx::entries
