/*
 * Wraps getopt_long so that a caller gets one option or operand per call, and a mistake becomes a
 * line in why. start turns the option table into the two forms getopt reads and resets getopt;
 * next is then called until it returns end, mapping the value getopt gives back to an index in the
 * table. getopt keeps its place in global variables, so two Parsers can't be walked in turns, and
 * start must come before the first next.
 */
#include "cli.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cli {

namespace {

// Long options without a letter get values above any byte.
constexpr int long_only = 256;

// An argument as it may go to standard error: printable ASCII, the rest
// as '?', a long one cut.
void quoted(char* to, int cap, const char* s, size_t len) {
    int n = 0;
    // Four bytes are held back for "..." and the ending zero: with a cap of 64, at most 60
    // characters are copied.
    for (size_t i = 0; i < len && s[i] && n < cap - 4; ++i) {
        const uint8_t c = uint8_t(s[i]);
        to[n++] = c < 0x20 || c >= 0x7F ? '?' : char(c);
    }
    if (n >= cap - 4 && len > size_t(n)) {
        std::memcpy(to + n, "...", 3);
        n += 3;
    }
    to[n] = 0;
}

void say(Parser& p, const char* what, const char* dashes, const char* name, size_t len) {
    char shown[64];
    quoted(shown, int(sizeof shown), name, len);
    std::snprintf(p.why, sizeof p.why, "%s '%s%s' (see --help)", what, dashes, shown);
}

void say_option(Parser& p, const char* what, int i) {
    const Option& o = p.options[i];
    std::snprintf(p.why, sizeof p.why, "option '--%s' %s (see --help)", o.name, what);
}

void needs(Parser& p, int i) {
    const Option& o = p.options[i];
    if (o.takes == Takes::number) {
        char what[64];
        std::snprintf(what, sizeof what, "needs a number from %ld to %ld", o.min, o.max);
        say_option(p, what, i);
    } else {
        say_option(p, "needs a value", i);
    }
}

// Undoes the numbering of start: a letter stands for its own byte, and the option at index 2
// without a letter for 256 + 2 = 258. Gives -1 when nothing matches.
int by_value(const Parser& p, int v) {
    for (int i = 0; i < p.n; ++i)
        if ((p.options[i].letter ? uint8_t(p.options[i].letter) : long_only + i) == v) return i;
    return -1;
}

// How many long names start with the len bytes of s.
int starting(const Parser& p, const char* s, size_t len) {
    int k = 0;
    for (int i = 0; i < p.n; ++i) k += std::strncmp(p.options[i].name, s, len) == 0;
    return k;
}

bool number(const char* s, long min, long max, long& out) {
    // strtol would skip leading blanks and take a sign; asking for a digit first refuses those and
    // the empty string.
    if (*s < '0' || *s > '9') return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    // *end catches trailing text such as "12x", errno a value too big for long. out is written
    // only on success.
    if (*end || errno || v < min || v > max) return false;
    out = v;
    return true;
}

}  // namespace

void start(Parser& p, const Option* options, int n) {
    p.options = options;
    p.n = n < max_options ? n : max_options;
    int s = 0;
    p.shorts[s++] = '-';  // operands in place, as option 1: never reordered, whatever the environment
    p.shorts[s++] = ':';  // a missing value is told apart from an unknown option
    for (int i = 0; i < p.n; ++i) {
        const Option& o = options[i];
        const int v = o.letter ? uint8_t(o.letter) : long_only + i;
        p.longs[size_t(i)] = ::option{o.name, o.takes == Takes::nothing ? no_argument : required_argument, nullptr, v};
        if (o.letter) {
            p.shorts[s++] = o.letter;
            if (o.takes != Takes::nothing) p.shorts[s++] = ':';
        }
    }
    // The most this can fill is 2 + 2 * 32 characters and the zero, 67 bytes, which is the size of
    // shorts.
    p.shorts[s] = 0;
    p.longs[size_t(p.n)] = ::option{nullptr, 0, nullptr, 0};
    p.index = -1;
    p.rest = 0;
    p.why[0] = 0;
    ::optind = 0;  // glibc: start over, state and all
    ::opterr = 0;
}

Got next(Parser& p, int argc, char** argv) {
    p.index = -1;
    p.text = nullptr;
    p.number = 0;
    if (p.rest > 0) {
        if (p.rest >= argc) return Got::end;
        p.text = argv[p.rest++];
        return Got::operand;
    }
    const int v = ::getopt_long(argc, argv, p.shorts, p.longs.data(), nullptr);
    if (v == 1) {
        p.text = ::optarg;
        return Got::operand;
    }
    if (v == -1) {  // at "--" or the end: what is left is operands
        // With rest set, the repeated call takes the branch at the top and getopt isn't asked
        // again.
        p.rest = ::optind > 0 ? ::optind : argc;
        return next(p, argc, argv);
    }
    if (v == '?' || v == ':') {
        const int known = by_value(p, ::optopt);
        if (v == ':' && known >= 0) {
            needs(p, known);
        } else if (known >= 0) {  // "--opt=value" for an option without one
            say_option(p, "takes no value", known);
        } else if (::optopt != 0) {
            const char letter = char(::optopt);
            say(p, "unknown option", "-", &letter, 1);
        } else {
            // getopt has already stepped past the bad argument, so it is the one before optind.
            // optopt is 0 here because no short letter or known option is to blame.
            const char* arg = ::optind > 0 && ::optind <= argc ? argv[::optind - 1] : "";
            const char* name = arg[0] == '-' && arg[1] == '-' ? arg + 2 : arg;
            // Only the name is compared and shown: "--colour=red" is looked up as "colour".
            const char* eq = std::strchr(name, '=');
            const size_t len = eq ? size_t(eq - name) : std::strlen(name);
            say(p, starting(p, name, len) > 1 ? "ambiguous option" : "unknown option", "--", name, len);
        }
        return Got::bad;
    }
    p.index = by_value(p, v);
    if (p.index < 0) {
        std::snprintf(p.why, sizeof p.why, "unknown option (see --help)");
        return Got::bad;
    }
    const Option& o = p.options[p.index];
    if (o.takes == Takes::text) p.text = ::optarg;
    if (o.takes == Takes::number && !number(::optarg, o.min, o.max, p.number)) {
        needs(p, p.index);
        return Got::bad;
    }
    return Got::option;
}


}  // namespace cli
