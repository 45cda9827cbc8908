// The manual pages: man reads them without a warning, and they name every
// option the programs' --help names.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include "shell.h"

namespace {

using th::Ran;
using th::sh;

// The page is taken from the source tree, so an installed copy of another age can't be tested by
// mistake.
std::string page(const char* name) { return std::string(KYX_SOURCE_DIR) + "/man/" + name + ".1"; }

// A file that can't be opened gives an empty string and no error, so the callers' checks have to
// fail on empty text.
std::string slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

const char* const programs[] = {"kyx-pakv", "kyx-render"};

TEST(Man, PagesReadWithoutWarnings) {
    if (sh("command -v man >/dev/null 2>&1").code != 0) GTEST_SKIP() << "man is not installed (apt-get install man-db)";
    for (const char* p : programs) {
        SCOPED_TRACE(p);
        ASSERT_FALSE(slurp(page(p)).empty()) << page(p);
        // What man says on standard error: groff's warnings, and nothing else.
        const Ran r = sh("MANWIDTH=80 man --warnings -E UTF-8 -l '" + page(p) + "' 2>&1 >/dev/null");
        // The command sends standard error to the pipe before it discards standard output, so out
        // holds the warnings alone. The other order would discard both.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.code, 0);
        const Ran text = sh("MANWIDTH=80 man -E UTF-8 -l '" + page(p) + "' 2>/dev/null");
        // The newlines on both sides accept a heading only when it stands alone at the left
        // margin, not the same word within a sentence.
        for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "ENVIRONMENT",
                                    "FILES", "SEE ALSO"})
            EXPECT_NE(text.out.find(std::string("\n") + section + "\n"), std::string::npos) << section;
    }
}

class ManOptions : public testing::TestWithParam<const char*> {};

TEST_P(ManOptions, EveryOptionOfHelpIsInThePage) {
    const std::string p = GetParam();
    const Ran help = sh(std::string(KYX_BINARY_DIR) + "/" + p + " --help 2>&1");
    ASSERT_EQ(help.code, 0) << help.out;
    std::set<std::string> options;
    // A letter or digit must follow the two dashes, so a bare "--" isn't collected. A match stops
    // at "=" or a blank, which leaves just the option's name.
    const std::regex long_option("--[a-z0-9][a-z0-9-]*");
    for (std::sregex_iterator i(help.out.begin(), help.out.end(), long_option), e; i != e; ++i)
        options.insert(i->str());
    // Without this, help text with no options in it would leave the loop below nothing to check,
    // and the test would pass.
    EXPECT_GE(options.size(), 2u) << help.out;
    const std::string man = slurp(page(p.c_str()));
    for (const std::string& o : options) {
        // For example, --no-intro is looked up as \-\-no\-intro.
        std::string roff;  // "-" is "\-" in the page
        for (char c : o) roff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(man.find(roff), std::string::npos) << o << " is not in " << page(p.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, ManOptions, testing::ValuesIn(programs),
                         [](const testing::TestParamInfo<const char*>& i) {
                             // Test names in GoogleTest can't contain a dash, so kyx-pakv becomes
                             // kyx_pakv.
                             std::string s = i.param;
                             for (char& c : s) c = c == '-' ? '_' : c;
                             return s;
                         });

}  // namespace
