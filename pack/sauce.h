// SAUCE: the record art tools append to a file's end (128 bytes from
// "SAUCE00"), with an optional comment block ("COMNT" and 64-byte lines)
// before it and a Ctrl-Z before both. A pure parser of a file's tail:
// real files break the format in every way, so it accepts what it can
// and never reads outside the bytes it is given.
#pragma once
#include <cstddef>
#include <cstdint>

namespace sauce {

inline constexpr int record_len = 128;
inline constexpr int comment_len = 64;
inline constexpr int max_comments = 255;
// The most of a file's end that can hold a record and its comments.
inline constexpr int tail_max = record_len + 5 + comment_len * max_comments;

struct Record {
    bool present = false;
    char title[36]{};   // fields NUL-terminated, trailing blanks and NULs dropped,
    char author[21]{};  // bytes as stored (code page 437)
    char group[21]{};
    char date[9]{};     // CCYYMMDD as stored
    uint32_t file_size = 0;  // as stored; may be wrong
    uint8_t data_type = 0, file_type = 0;
    uint16_t tinfo[4] = {};  // tinfo[0] is the width in columns for character art
    uint8_t flags = 0;
    char font[23]{};    // TInfoS
    uint64_t art_len = 0;  // bytes of the file before its SUB, comments and record
    int ncomments = 0;  // comment lines found (may be fewer than the record says)
    // Last: a record is cleared up to here, and through the lines it used.
    char comments[max_comments][comment_len + 1]{};
};

// Reads the record from the last n bytes of a file of file_size bytes
// (n = min(file_size, tail_max) is enough). False, with r.present false and
// r.art_len = file_size, when there is none.
bool parse(const uint8_t* tail, size_t n, uint64_t file_size, Record& r);

inline bool ice(const Record& r) { return r.present && (r.flags & 0x01); }
// Letter spacing from the flags: 9 for 9-pixel fonts, otherwise 8.
inline int letter_width(const Record& r) { return r.present && ((r.flags >> 1) & 3) == 2 ? 9 : 8; }
// A record's date (CCYYMMDD) as CCYY-MM-DD when it is eight digits, else
// as stored (at most 8 bytes); into out, which it returns.
inline constexpr int date_text_max = 11;
const char* date_text(const char* date, char (&out)[date_text_max]);
// Width in columns for character art, 0 when the record does not say.
int width(const Record& r);

}  // namespace sauce
