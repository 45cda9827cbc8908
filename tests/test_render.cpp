// kyx-render as a command: its output forms and its errors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tempdir.h"
#include "tmux.h"

using namespace th;

namespace {
std::string render() { return std::string(KYX_BINARY_DIR) + "/kyx-render"; }
}  // namespace

TEST(Render, PrintsTheScreenAsTextOrCells) {
    TempDir d;
    d.file("A.KYX", "\x1b[1;31mHi\r\n%there");
    std::string cells = run(render() + " --cells " + quote(d.path("A.KYX")));
    ASSERT_EQ(cells.size(), 4000u);
    EXPECT_EQ(cells.substr(0, 4), std::string("H\x0Ci\x0C", 4));
    // The "%" prompt was answered at once and "there" written over its line start.
    EXPECT_EQ(cells.substr(160, 10), std::string("t\x07h\x07""e\x07r\x07""e\x07", 10));
    std::string text = run(render() + " " + quote(d.path("A.KYX")));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
    EXPECT_NE(text.find("Hi"), std::string::npos);
    EXPECT_EQ(text.find_first_of(std::string("\x01\x07\x08\x0D", 4)), std::string::npos);
}

TEST(Render, ErrorsGiveOneLineAndExitCodeOne) {
    TempDir d;
    std::filesystem::create_directory(d.p / "DIR.KYX");
    mkfifo(d.path("P.KYX").c_str(), 0644);
    for (std::string name : {"MISSING.KYX", "DIR.KYX", "P.KYX"}) {
        SCOPED_TRACE(name);
        std::string err = run(render() + " " + quote(d.path(name)) + " 2>&1 >/dev/null; echo \"exit $?\"");
        EXPECT_NE(err.find("kyx-render: "), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;  // the message and "exit"
        EXPECT_NE(err.find("exit 1"), std::string::npos) << err;
    }
    // No read right: only meaningful for a user the permissions bind.
    if (geteuid() != 0) {
        d.file("LOCKED.KYX", "x");
        chmod(d.path("LOCKED.KYX").c_str(), 0);
        std::string err = run(render() + " " + quote(d.path("LOCKED.KYX")) + " 2>&1 >/dev/null; echo \"exit $?\"");
        EXPECT_NE(err.find("exit 1"), std::string::npos) << err;
    } else if (std::system(("setpriv --reuid=65534 --regid=65534 --clear-groups test -x " + quote(render()) +
                            " 2>/dev/null").c_str()) == 0) {
        d.file("LOCKED.KYX", "x");
        chmod(d.p.c_str(), 0755);
        chmod(d.path("LOCKED.KYX").c_str(), 0);
        std::string err = run("setpriv --reuid=65534 --regid=65534 --clear-groups " + render() + " " +
                              quote(d.path("LOCKED.KYX")) + " 2>&1 >/dev/null; echo \"exit $?\"");
        EXPECT_NE(err.find("Permission denied"), std::string::npos) << err;
        EXPECT_NE(err.find("exit 1"), std::string::npos) << err;
    }
}
