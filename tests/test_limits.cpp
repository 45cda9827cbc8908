// The program under tight limits of the process: a small stack, few file
// descriptors. It reaches the chooser and leaves as it should, and a folder
// it cannot read is not passed over in silence.
#include <gtest/gtest.h>

#include "dodir.h"
#include "harness.h"
#include "tempdir.h"
#include "tmux.h"

using namespace th;

namespace {

void expect_restored(const Tmux& t) {
    EXPECT_TRUE(t.modes_restored());
    EXPECT_EQ(t.format("#{alternate_on}"), "0\n");
    EXPECT_EQ(t.format("#{cursor_flag}"), "1\n");
}

}  // namespace

TEST(Limits, ASmallStackReachesTheChooser) {
    REQUIRE_TMUX();
    TempDir d;
    d.file("SMALL.KYX", "\x1b[1;32msmall stack\r\n");
    std::filesystem::create_directory(d.p / "sub");
    d.file("sub/INSIDE.ANS", "\x1b[1;33minside\r\n");
    for (const std::string args : {"", " -n ."}) {
        SCOPED_TRACE(args.empty() ? "without PATH" : "with a PATH, into a folder and a file");
        Tmux t(d.p.string(), "(ulimit -s 200; exec " + program() + args + ")");
        if (args.empty()) ASSERT_TRUE(t.to_chooser()) << t.screen();
        else ASSERT_TRUE(t.wait_for("ESC=QUIT")) << t.screen();
        EXPECT_NE(t.screen().find("SMALL.KYX"), std::string::npos) << t.screen();
        if (!args.empty()) {
            t.keys("Home");  // folders come first
            t.keys("Enter");
            ASSERT_TRUE(t.wait_for("INSIDE.ANS")) << t.screen();
            t.keys("Enter");
            ASSERT_TRUE(t.wait_for("inside")) << t.screen();
            t.keys("Escape");
            ASSERT_TRUE(t.wait_for("ESC=QUIT")) << t.screen();
            t.keys("Escape");  // up from the folder to the top
            ASSERT_TRUE(t.wait_for("SMALL.KYX")) << t.screen();
        }
        t.keys("Escape");
        EXPECT_EQ(t.wait_exit(), 0) << t.screen();
        expect_restored(t);
    }
}

// Six descriptors: the terminal and the wake pipe take the last three.
TEST(Limits, OutOfDescriptorsTheEmptyListIsExplainedAfterTheExitScreen) {
    REQUIRE_TMUX();
    TempDir d;
    d.file("UNSEEN.KYX");
    // LeakSanitizer cannot look at the threads with no descriptor to spare.
    Tmux t(d.p.string(), "export ASAN_OPTIONS=detect_leaks=0; (ulimit -n 6; exec " + program() + ")");
    ASSERT_TRUE(t.to_chooser()) << t.screen();
    EXPECT_EQ(t.screen().find("UNSEEN"), std::string::npos);
    t.keys("Escape");
    EXPECT_EQ(t.wait_exit(), 0) << t.screen();
    std::string s = t.screen();
    EXPECT_EQ(s.find("Coded By Moonreef  KyX '93\nkyx-pakv: cannot list .: Too many open files\n"), 0u) << s;
    expect_restored(t);
}

TEST(Limits, AFolderThatCannotBeOpenedIsNamedAsTheReason) {
    TempDir d;
    struct Case {
        std::string folder;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {d.p.string(), ""},
        {d.path("gone"), "kyx-pakv: cannot list " + d.path("gone") + ": No such file or directory\n"},
        {d.path("gone"), "kyx-pakv: cannot list " + d.path("gone") + ": No such file or directory\n"},
        {d.p.string(), ""},  // a later folder that reads clears it
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.folder);
        auto& c = fresh();
        press(c, {down, enter});
        kyx::do_dir(t.folder.c_str());
        EXPECT_EQ(kyx::list_failure(), t.failure);
    }
}

// With PATH the same folder's reason is on row 25, and the exit is as ever.
TEST(Limits, OutOfDescriptorsWithAPathTheReasonIsOnRowTwentyFive) {
    REQUIRE_TMUX();
    TempDir d;
    d.file("UNSEEN.ANS");
    Tmux t(d.p.string(), "export ASAN_OPTIONS=detect_leaks=0; (ulimit -n 6; exec " + program() + " -n .)");
    ASSERT_TRUE(t.wait_for("ESC=QUIT")) << t.screen();
    ASSERT_TRUE(t.wait_for("cannot read the folder: Too many open files")) << t.screen();
    EXPECT_EQ(t.screen().find("UNSEEN"), std::string::npos);
    t.keys("Escape");
    EXPECT_EQ(t.wait_exit(), 0) << t.screen();
    expect_restored(t);
}
