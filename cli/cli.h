// The command line of both programs, read with getopt_long: long options
// by any unique abbreviation, "--opt=value" or "--opt value", short letters
// clustered, options and operands in any order, "--" ending the options.
// Every mistake is told in one form, "WHAT '--opt' (see --help)".
#pragma once
#include <getopt.h>

#include <array>
#include <cstdint>

namespace cli {

enum class Takes : uint8_t { nothing, number, text };

struct Option {
    const char* name;  // long name, without "--"
    char letter;       // short one, 0 for none
    Takes takes = Takes::nothing;
    long min = 0, max = 0;  // the range of a number
};

inline constexpr int max_options = 32;
inline constexpr int why_max = 160;

struct Parser {
    const Option* options = nullptr;
    int n = 0;
    // getopt_long's view of the table, built by start
    std::array<::option, max_options + 1> longs{};
    char shorts[2 * max_options + 3] = "";
    // what next found
    int index = -1;           // into options
    long number = 0;          // its value, for Takes::number
    const char* text = nullptr;  // its value, for Takes::text; an operand itself
    int rest = 0;             // past "--": the next operand's index
    char why[why_max] = "";   // for Got::bad: one line, without the program's name
};

enum class Got : uint8_t { option, operand, end, bad };

// Readies p for a fresh pass over a command line (getopt's own state too).
void start(Parser& p, const Option* options, int n);
// The next option, or the next operand (in text), in the order given,
// whatever POSIXLY_CORRECT says; argv is left as it is.
Got next(Parser& p, int argc, char** argv);

}  // namespace cli
