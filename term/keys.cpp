// The key decoder, after FTXUI's TerminalInputParser: a small state machine
// over the sequences terminals send for keys (CSI, SS3, the Linux console's
// "ESC [ [ A" for F1-F5), with everything else a terminal may send (mouse
// reports, paste brackets, OSC/DCS strings, keys we do not map) swallowed
// whole. No buffer: parameters are parsed as they come, so state is bounded
// and a sequence split between reads decodes the same.
#include "keys.h"

namespace keys {

namespace {

void emit(Keys& o, uint16_t k) {
    if (o.n < int(o.k.size())) o.k[o.n++] = k;
}

uint16_t plain(uint8_t b) {
    switch (b) {
    case 0x0D:
    case 0x0A: return enter;
    case 0x7F:
    case 0x08: return backspace;
    case 0x00: return ext(3);  // Ctrl-@, as the BIOS gives it
    default: return b;
    }
}

// Alt+letter or digit: ESC then the key. Scan codes of the PC keyboard.
uint16_t alt(uint8_t b) {
    static constexpr uint8_t letter[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                           0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                           0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    if (b >= 'a' && b <= 'z') return ext(letter[b - 'a']);
    if (b >= 'A' && b <= 'Z') return ext(letter[b - 'A']);
    if (b >= '1' && b <= '9') return ext(0x78 + (b - '1'));
    if (b == '0') return ext(0x81);
    return 0;
}

// Final letters shared by CSI and SS3 forms.
uint16_t letter_key(uint8_t b) {
    switch (b) {
    case 'A': return up;
    case 'B': return down;
    case 'C': return right;
    case 'D': return left;
    case 'H': return home;
    case 'F': return end;
    case 'P': return f(1);
    case 'Q': return f(2);
    case 'R': return f(3);
    case 'S': return f(4);
    default: return 0;
    }
}

uint16_t tilde_key(int n) {
    switch (n) {
    case 1:
    case 7: return home;
    case 4:
    case 8: return end;
    case 2: return ins;
    case 3: return del;
    case 5: return pgup;
    case 6: return pgdn;
    default: break;
    }
    if (n >= 11 && n <= 15) return f(n - 10);
    if (n >= 17 && n <= 21) return f(n - 11);
    return 0;
}

void start_csi(Decoder& d) {
    d.st = St::csi;
    d.nargs = 0;
    d.arg.fill(-1);
    d.odd = false;
    d.sgr = false;
}

// "CSI < button ; x ; y M" (press) or "m" (release): the left button's
// presses and the wheel; every other button, motion and release is dropped.
void sgr_mouse(Decoder& d, uint8_t b, uint64_t now, Keys& o) {
    if (d.nargs != 3 || b != 'M' || d.arg[1] < 1 || d.arg[2] < 1) return;
    const int button = d.arg[0], x = d.arg[1], y = d.arg[2];
    if (button & 32) return;  // motion
    if ((button & ~0x1C) == 64 || (button & ~0x1C) == 65) {
        o.mouse = {(button & 1) ? Mouse::wheel_down : Mouse::wheel_up, x, y};
        return;
    }
    if ((button & ~0x1C) != 0) return;
    const bool again = x == d.press_x && y == d.press_y && now >= d.press_ms && now - d.press_ms <= double_ms;
    o.mouse = {again ? Mouse::double_press : Mouse::press, x, y};
    // A third press starts over: a double click is two, not any run.
    d.press_x = again ? -1 : x;
    d.press_y = again ? -1 : y;
    d.press_ms = now;
}

void csi_final(Decoder& d, uint8_t b, uint64_t now, Keys& o) {
    d.st = St::ground;
    if (d.sgr && !d.odd) {
        sgr_mouse(d, b, now, o);
        return;
    }
    if (d.odd || d.sgr) return;  // private or intermediate: reports
    int a0 = d.nargs > 0 ? d.arg[0] : -1;
    if (uint16_t k = letter_key(b)) {
        // bare, or xterm's "1;modifier" form; the modifier is dropped
        if (d.nargs <= 2 && (a0 == -1 || a0 == 1)) emit(o, k);
        return;
    }
    switch (b) {
    case '~':
        if (a0 == 200) {
            d.st = St::paste;
            d.match = 0;
        } else if (uint16_t k = tilde_key(a0)) {
            emit(o, k);
        }
        return;
    case 'Z': emit(o, backtab); return;
    case 'M':  // X10 mouse report: three raw bytes follow
        if (d.nargs == 0) {
            d.st = St::mouse;
            d.skip = 3;
        }
        return;
    case '[':
        if (d.nargs == 0) d.st = St::linux_fn;
        return;
    default: return;
    }
}

void step(Decoder& d, uint8_t b, uint64_t now, Keys& o);

void after_esc(Decoder& d, uint8_t b, uint64_t now, Keys& o) {
    switch (b) {
    case '[': start_csi(d); return;
    case 'O': d.st = St::ss3; return;
    case ']':
    case 'P':
    case 'X':
    case '^':
    case '_': d.st = St::str; return;
    case 0x1B:  // Esc Esc: the first was a key of its own
        emit(o, esc);
        d.st = St::esc;
        return;
    default: break;
    }
    d.st = St::ground;
    if (uint16_t k = alt(b)) {
        emit(o, k);
    } else if (b < 0x20 || b >= 0x80) {
        emit(o, esc);  // Esc then a control or a non-ASCII byte: two keys
        step(d, b, now, o);
    }
    // other Alt combinations are dropped
}

void step(Decoder& d, uint8_t b, uint64_t now, Keys& o) {
    if (d.st != St::ground) d.last_ms = now;
    switch (d.st) {
    case St::ground:
        if (b == 0x1B) {
            d.st = St::esc;
            d.last_ms = now;
        } else {
            emit(o, plain(b));
        }
        return;
    case St::esc: after_esc(d, b, now, o); return;
    case St::csi:
        if (b >= '0' && b <= '9') {
            if (d.nargs == 0) d.nargs = 1;
            int& a = d.arg[d.nargs - 1];
            a = (a < 0 ? 0 : a) * 10 + (b - '0');
            if (a > 99999) a = 99999;
        } else if (b == ';' || b == ':') {
            if (d.nargs == 0) d.nargs = 1;
            if (d.nargs < int(d.arg.size())) ++d.nargs;
            else d.odd = true;  // more than we know of: nothing we map
        } else if (b == '<' && d.nargs == 0 && !d.odd && !d.sgr) {
            d.sgr = true;
        } else if (b >= 0x20 && b <= 0x3F) {
            d.odd = true;  // intermediates and private markers
        } else if (b >= 0x40 && b <= 0x7E) {
            csi_final(d, b, now, o);
        } else if (b == 0x1B) {
            d.st = St::esc;
        } else {
            d.st = St::ground;  // broken off: the byte is a key of its own
            step(d, b, now, o);
        }
        return;
    case St::ss3:
        if ((b >= '0' && b <= '9') || b == ';') return;  // modifiers
        d.st = St::ground;
        if (uint16_t k = letter_key(b)) emit(o, k);
        else if (b == 'M') emit(o, enter);  // keypad Enter
        else if (b == 0x1B) d.st = St::esc;
        else if (b < 0x40 || b > 0x7E) step(d, b, now, o);
        return;
    case St::linux_fn:
        d.st = St::ground;
        if (b >= 'A' && b <= 'E') emit(o, f(b - 'A' + 1));
        else if (b < 0x40 || b > 0x7E) step(d, b, now, o);
        return;
    case St::mouse:
        if (--d.skip <= 0) d.st = St::ground;
        return;
    case St::str:
        if (b == 0x07 || b == 0x18 || b == 0x1A) d.st = St::ground;  // BEL ends, CAN/SUB cancel
        else if (b == 0x1B) d.st = St::str_esc;
        return;
    case St::str_esc:
        if (b == '\\') d.st = St::ground;  // ST
        else after_esc(d, b, now, o);     // the Esc began another sequence
        return;
    case St::paste: {
        static constexpr char end_mark[] = "\x1b[201~";
        if (b == uint8_t(end_mark[d.match])) {
            if (++d.match == 6) d.st = St::ground;
        } else {
            d.match = b == 0x1B ? 1 : 0;
        }
        return;
    }
    }
}

void expire(Decoder& d, uint64_t now, Keys& o) {
    if (d.st == St::ground || now < d.last_ms) return;
    uint64_t quiet = now - d.last_ms;
    if (d.st == St::esc) {
        if (quiet >= esc_wait_ms) {
            emit(o, esc);
            d.st = St::ground;
        }
    } else if (quiet >= seq_wait_ms) {
        d.st = St::ground;  // unfinished: dropped
    }
}

}  // namespace

Keys feed(Decoder& d, uint8_t b, uint64_t now_ms) {
    Keys o;
    expire(d, now_ms, o);
    step(d, b, now_ms, o);
    return o;
}

Keys idle(Decoder& d, uint64_t now_ms) {
    Keys o;
    expire(d, now_ms, o);
    return o;
}

int wait_ms(const Decoder& d, uint64_t now_ms) {
    if (d.st == St::ground) return -1;
    uint64_t limit = d.st == St::esc ? esc_wait_ms : seq_wait_ms;
    uint64_t quiet = now_ms > d.last_ms ? now_ms - d.last_ms : 0;
    return quiet >= limit ? 0 : int(limit - quiet);
}

}  // namespace keys
