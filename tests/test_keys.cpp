// The key decoder: bytes as terminals send them, with the time each arrives.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "keys.h"

namespace {

using keys::ext;
using keys::f;

// One table row: what arrives and the keys that must come out, in order. at is either empty or
// holds one time per byte, because run looks it up by the byte's index; "\x1b[12A" is five bytes
// and so has five times.
struct Case {
    const char* name;
    std::string bytes;
    std::vector<uint64_t> at;  // arrival of each byte in ms; empty: all at 0
    uint64_t idle_at;          // then quiet until this time
    // Plain keys are their byte value. Extended keys carry a scan code in the high byte, F1 being
    // 59 << 8, so they can't be mistaken for a byte up to 0xFF.
    std::vector<uint16_t> want;
};

// Each case gets a fresh decoder, so no half-read sequence leaks from one row into the next. The
// decoder has no clock of its own: time reaches it only through the arguments of feed and idle.
std::vector<uint16_t> run(const Case& k) {
    keys::Decoder d;
    std::vector<uint16_t> got;
    auto take = [&](const keys::Keys& ks) {
        for (int i = 0; i < ks.n; ++i) got.push_back(ks.k[i]);
    };
    // idle isn't called between bytes, so feed alone must judge the gaps from the times. With Esc
    // at 0, a "[" at 20 still continues a sequence, but one at 100 comes out as a typed key after
    // Esc.
    for (size_t i = 0; i < k.bytes.size(); ++i)
        take(keys::feed(d, uint8_t(k.bytes[i]), k.at.empty() ? 0 : k.at[i]));
    // The quiet at the end brings out what is still held back. A lone Esc is reported by 1000, but
    // at esc_wait_ms - 1 nothing may come yet.
    take(keys::idle(d, k.idle_at));
    return got;
}

const uint16_t up = keys::up, down = keys::down, left = keys::left, right = keys::right,
               home = keys::home, end = keys::end, pgup = keys::pgup, pgdn = keys::pgdn,
               ins = keys::ins, del = keys::del, esc = 27, enter = 13;

// Literals such as "\x1b" "1" are split because a hex escape takes in every hex digit that follows
// it. NUL is built with a count, since a string made from a literal would end before it. Many of
// the swallowed rows finish with an ordinary key, which shows that decoding resumes right after
// the discarded part.
const Case cases[] = {
    // plain bytes
    {"printable", "aZ~ ", {}, 1000, {'a', 'Z', '~', ' '}},
    {"CR is Enter", "\r", {}, 1000, {enter}},
    {"LF is Enter", "\n", {}, 1000, {enter}},
    {"DEL is Backspace", "\x7f", {}, 1000, {8}},
    {"BS is Backspace", "\b", {}, 1000, {8}},
    {"Tab", "\t", {}, 1000, {9}},
    {"high bytes as themselves", "\xc3\xa9\xff", {}, 1000, {0xC3, 0xA9, 0xFF}},
    {"Ctrl-A", "\x01", {}, 1000, {1}},
    {"NUL is Ctrl-@", std::string(1, '\0'), {}, 1000, {ext(3)}},

    // Esc alone and Esc against sequences
    {"lone Esc after the wait", "\x1b", {}, 1000, {esc}},
    {"Esc still undecided", "\x1b", {}, keys::esc_wait_ms - 1, {}},
    {"Esc Esc", "\x1b\x1b", {}, 1000, {esc, esc}},
    {"Esc then an arrow", "\x1b\x1b[A", {}, 1000, {esc, up}},
    {"Esc, then [A typed later", "\x1b[A", {0, 100, 110}, 1000, {esc, '[', 'A'}},
    {"sequence split in time", "\x1b[A", {0, 20, 30}, 1000, {up}},
    {"Esc then Enter quickly", "\x1b\r", {}, 1000, {esc, enter}},
    {"Alt-x", "\x1bx", {}, 1000, {ext(0x2D)}},
    {"Alt-1", "\x1b" "1", {}, 1000, {ext(0x78)}},

    // CSI and SS3 cursor keys, with xterm's modifiers dropped
    {"CSI arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {}, 1000, {up, down, right, left}},
    {"CSI Home End", "\x1b[H\x1b[F", {}, 1000, {home, end}},
    {"SS3 arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", {}, 1000, {up, down, right, left}},
    {"SS3 Home End", "\x1bOH\x1bOF", {}, 1000, {home, end}},
    {"Ctrl-Up", "\x1b[1;5A", {}, 1000, {up}},
    {"Shift-Left", "\x1b[1;2D", {}, 1000, {left}},
    {"Alt-Home", "\x1b[1;3H", {}, 1000, {home}},
    {"SS3 with modifier", "\x1bO5C", {}, 1000, {right}},
    {"keypad Enter", "\x1bOM", {}, 1000, {enter}},
    {"Shift-Tab", "\x1b[Z", {}, 1000, {ext(15)}},

    // ESC [ n ~
    {"Home 1~ 7~", "\x1b[1~\x1b[7~", {}, 1000, {home, home}},
    {"End 4~ 8~", "\x1b[4~\x1b[8~", {}, 1000, {end, end}},
    {"Ins Del", "\x1b[2~\x1b[3~", {}, 1000, {ins, del}},
    {"PgUp PgDn", "\x1b[5~\x1b[6~", {}, 1000, {pgup, pgdn}},
    {"Ctrl-PgDn", "\x1b[6;5~", {}, 1000, {pgdn}},
    {"F1-F5", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {}, 1000, {f(1), f(2), f(3), f(4), f(5)}},
    {"F6-F10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {}, 1000, {f(6), f(7), f(8), f(9), f(10)}},
    {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {}, 1000, {f(1), f(2), f(3), f(4)}},
    {"Shift-F1 CSI", "\x1b[1;2P", {}, 1000, {f(1)}},
    {"F1-F5 Linux console", "\x1b[[A\x1b[[E", {}, 1000, {f(1), f(5)}},
    {"F1 scan code", "\x1bOP", {}, 1000, {uint16_t(59 << 8)}},
    {"F10 scan code", "\x1b[21~", {}, 1000, {uint16_t(68 << 8)}},

    // swallowed whole
    {"F11 unmapped", "\x1b[23~x", {}, 1000, {'x'}},
    {"unknown final", "\x1b[2Jx", {}, 1000, {'x'}},
    {"X10 mouse report", "\x1b[M !!a", {}, 1000, {'a'}},
    {"X10 mouse with high bytes", "\x1b[M\xe0\xff\x80" "b", {}, 1000, {'b'}},
    {"SGR mouse press", "\x1b[<0;10;5Mz", {}, 1000, {'z'}},
    {"SGR mouse release", "\x1b[<0;10;5m", {}, 1000, {}},
    {"bracketed paste", "\x1b[200~hello\x1b[A\r\x1b[201~q", {}, 1000, {'q'}},
    {"paste with a false end", "\x1b[200~a\x1b[20x\x1b[201~q", {}, 1000, {'q'}},
    {"OSC ended by BEL", "\x1b]11;rgb:0000/0000/0000\x07k", {}, 1000, {'k'}},
    {"OSC ended by ST", "\x1b]0;title\x1b\\k", {}, 1000, {'k'}},
    {"DCS reply", "\x1bP1$r0m\x1b\\k", {}, 1000, {'k'}},
    {"APC", "\x1b_stuff\x1b\\k", {}, 1000, {'k'}},
    {"too many parameters", "\x1b[1;2;3;4;5;6A", {}, 1000, {}},
    {"huge parameter", "\x1b[99999999999999~", {}, 1000, {}},
    {"private CSI", "\x1b[?1;2c", {}, 1000, {}},
    {"broken off by Enter", "\x1b[1\r", {}, 1000, {enter}},
    {"unfinished CSI given up", "\x1b[12A", {0, 0, 0, 0, 2000}, 3000, {'A'}},
    {"unfinished string given up", "\x1b]0;tit" "x", {0, 0, 0, 0, 0, 0, 0, 2000}, 3000, {'x'}},

    // order
    {"typed ahead", "ab\x1b[Bc\x1b[5~\r", {}, 1000, {'a', 'b', down, 'c', pgup, enter}},
};

TEST(Keys, Table) {
    // EXPECT rather than ASSERT, so one failing row doesn't hide the rows after it.
    for (const Case& k : cases) EXPECT_EQ(run(k), k.want) << k.name;
}

TEST(Keys, WaitTellsWhenEscIsDue) {
    keys::Decoder d;
    // -1 means that nothing is pending and there is no deadline to wait for.
    EXPECT_EQ(keys::wait_ms(d, 0), -1);
    EXPECT_EQ(keys::feed(d, 0x1b, 100).n, 0);
    EXPECT_EQ(keys::wait_ms(d, 100), int(keys::esc_wait_ms));
    // The wait is counted from the arrival of the Esc at 100, not from the last question, so
    // asking 10 ms later leaves 10 ms less.
    EXPECT_EQ(keys::wait_ms(d, 110), int(keys::esc_wait_ms) - 10);
    EXPECT_EQ(keys::idle(d, 110).n, 0);
    // The deadline itself counts as due: exactly esc_wait_ms after arrival the Esc comes out, and
    // the decoder then has nothing pending.
    keys::Keys k = keys::idle(d, 100 + keys::esc_wait_ms);
    ASSERT_EQ(k.n, 1);
    EXPECT_EQ(k.k[0], 27);
    EXPECT_EQ(keys::wait_ms(d, 200), -1);
}

// Whatever comes in, the decoder ends up idle once the line goes quiet.
TEST(Keys, RandomInputNeverHangs) {
    // The seed is fixed so that a failing round can be repeated with the same input.
    std::mt19937 rng(11);
    // Pieces that open, continue and end sequences. Random bytes alone would seldom get as far as
    // a paste or a string.
    const char* pieces[] = {"\x1b", "[", "O", "]", "P", "M", "~", ";", "<", "200", "201",
                            "\x07", "\\", "A", "1", "\r", "\xff"};
    for (int round = 0; round < 2000; ++round) {
        keys::Decoder d;
        uint64_t t = 0;
        for (int i = 0; i < 40; ++i) {
            // About two draws in three take a piece; the others send one arbitrary byte.
            const char* p = rng() % 3 ? pieces[rng() % std::size(pieces)] : nullptr;
            std::string s = p ? p : std::string(1, char(rng()));
            for (char ch : s) {
                keys::Keys k = keys::feed(d, uint8_t(ch), t);
                // One byte can release two keys: an Esc that was held back and the key that
                // settled it, as with Esc and a quick Enter.
                ASSERT_LE(k.n, 2);
                int w = keys::wait_ms(d, t);
                // Holds for -1 as well. A pending state may never ask for more than seq_wait_ms,
                // or the caller would sleep past the time for giving up.
                ASSERT_LE(w, int(keys::seq_wait_ms));
            }
            t += rng() % 3;
        }
        // t is never earlier than the last byte, so seq_wait_ms beyond it any unfinished sequence
        // is overdue. The keys returned don't matter here, only that nothing is pending
        // afterwards.
        keys::idle(d, t + keys::seq_wait_ms);
        EXPECT_EQ(keys::wait_ms(d, t + keys::seq_wait_ms), -1);
    }
}

}  // namespace
