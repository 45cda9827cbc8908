// The key decoder: terminal input bytes to BIOS key words (low byte the
// character, high byte the scan code, low byte 0 for keys without one).
// Pure: it is fed bytes and told the time, so tests never sleep.
#pragma once
#include <array>
#include <cstdint>

namespace keys {

// A lone Esc is told from the start of a sequence by this much silence.
inline constexpr unsigned esc_wait_ms = 40;
// An unfinished sequence or string is given up after this much silence.
inline constexpr unsigned seq_wait_ms = 500;

enum class St : uint8_t { ground, esc, csi, ss3, linux_fn, mouse, str, str_esc, paste };

struct Decoder {
    St st = St::ground;
    uint64_t last_ms = 0;          // when the pending sequence last got a byte
    std::array<int, 4> arg{};      // CSI parameters, -1 missing
    int nargs = 0;
    bool odd = false;              // private marker or intermediate byte seen
    int skip = 0;                  // mouse report bytes still to come
    int match = 0;                 // how much of the paste end marker has been seen
    bool sgr = false;              // the CSI began "<": an SGR mouse report
    uint64_t press_ms = 0;         // the last left press, to tell a double one
    int press_x = -1, press_y = -1;
};

// A mouse report, in the terminal's cells (1-based).
enum class Mouse : uint8_t { none, press, double_press, wheel_up, wheel_down };
struct Pointer {
    Mouse what = Mouse::none;
    int x = 0, y = 0;
};

struct Keys {
    std::array<uint16_t, 2> k{};
    int n = 0;
    Pointer mouse;  // what the host turns into a key word once it knows where the screen is
};

// A second press on the same cell within this long is a double one.
inline constexpr unsigned double_ms = 400;

Keys feed(Decoder& d, uint8_t b, uint64_t now_ms);
Keys idle(Decoder& d, uint64_t now_ms);  // no byte came: a lone Esc may be due
// Milliseconds until idle() has work, or -1 when nothing is pending.
int wait_ms(const Decoder& d, uint64_t now_ms);

inline constexpr uint16_t ext(int scan) { return uint16_t(scan << 8); }
inline constexpr uint16_t enter = 13, esc = 27, backspace = 8, tab = 9;
inline constexpr uint16_t up = ext(72), down = ext(80), left = ext(75), right = ext(77),
                          pgup = ext(73), pgdn = ext(81), home = ext(71), end = ext(79),
                          ins = ext(82), del = ext(83), backtab = ext(15);
inline constexpr uint16_t f(int n) { return ext(58 + n); }  // F1..F10: scan 59..68

// The mouse as key words, in scan codes no keyboard gives: the left button
// pressed on screen row r (1-25), pressed there again at once, the wheel.
inline constexpr int max_click_row = 25;
inline constexpr uint16_t click(int row) { return ext(0xC0 + row); }  // row 0: above the screen
inline constexpr uint16_t double_click(int row) { return ext(0xE0 + row); }
inline constexpr uint16_t wheel_up = ext(0xFA), wheel_down = ext(0xFB);
// Not a key: the terminal changed its size while a console wider than 80
// columns was shown, so whatever says which columns are in sight is redrawn.
inline constexpr uint16_t resized = ext(0xFC);
// The row a click's (or double click's) scan code is on; 0 for any other.
inline constexpr int click_row(int scan) {
    return scan > 0xC0 && scan <= 0xC0 + max_click_row ? scan - 0xC0
           : scan > 0xE0 && scan <= 0xE0 + max_click_row ? scan - 0xE0 : 0;
}
inline constexpr bool double_scan(int scan) { return scan > 0xE0 && scan <= 0xE0 + max_click_row; }

}  // namespace keys
