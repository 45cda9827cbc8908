// The whole program in tmux on a picture 160 columns wide and 90 rows
// tall: at 200 x 60 its last 60 rows fill the terminal, 160 columns in its
// middle; narrowed to 120 columns the
// prompt's row says which columns are in sight and Right and Left pan;
// back at the list, the 80-column screen is as it was.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "choosing.h"
#include "harness.h"
#include "shell.h"
#include "tempdir.h"
#include "tmux.h"

using namespace th;

namespace {

std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> v;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

}  // namespace

TEST(WideTerminal, APictureOf160ColumnsAt200x60AndPannedAt120) {
    REQUIRE_TMUX();
    TempDir d;
    d.file("WIDE.ANS", numbered_wide_rows(true));
    Tmux t(d.p.string(), program() + " -n --instant .", 200, 60);
    ASSERT_TRUE(t.wait_for("1/1", 10000)) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("[PAUSE]")) << t.screen();
    {
        const std::vector<std::string> v = lines(t.settled(false));
        // 60 rows (35 of them above the screen), 160 columns in the middle of 200.
        ASSERT_EQ(v.size(), 60u);
        EXPECT_EQ(v[0].substr(20, 7), "row 32 ") << t.screen();
        EXPECT_EQ(v[17].substr(0, 20), std::string(20, ' ')) << v[17];
        EXPECT_EQ(v[17].substr(20, 7), "row 49 ") << t.screen();
        EXPECT_EQ(v[17].substr(177, 3), "END") << v[17];
        EXPECT_EQ(v[17].find_last_not_of(' '), 179u) << v[17];
        EXPECT_EQ(v[58].substr(20, 7), "row 90 ") << t.screen();
        EXPECT_EQ(v[59].substr(20, 7), "[PAUSE]") << t.screen();
        EXPECT_EQ(v[59].find("columns"), std::string::npos) << v[59];
        EXPECT_NE(v[59].find("rows 32-91 of 91"), std::string::npos) << v[59];
    }
    // Narrower than the picture: its first 120 columns, then 8 on with Right.
    t.resize(120, 60);
    ASSERT_TRUE(t.wait_for("columns 1-120 of 160  rows 32-91 of 91")) << t.screen();
    {
        const std::vector<std::string> v = lines(t.settled(false));
        EXPECT_EQ(v[17].substr(0, 7), "row 49 ") << t.screen();
        EXPECT_EQ(v[17].find("END"), std::string::npos) << v[17];
    }
    for (int i = 0; i < 5; ++i) t.keys("Right");
    ASSERT_TRUE(t.wait_for("columns 41-160 of 160  rows 32-91 of 91")) << t.screen();
    {
        const std::vector<std::string> v = lines(t.settled(false));
        EXPECT_EQ(v[17].substr(117, 3), "END") << v[17];
        EXPECT_EQ(v[17].find("row"), std::string::npos) << v[17];
    }
    t.keys("Left");
    ASSERT_TRUE(t.wait_for("columns 33-152 of 160")) << t.screen();
    // The look-back keeps the columns and pans too.
    t.keys("Home");
    ASSERT_TRUE(t.wait_for("columns 33-152 of 160  rows 1-60 of 91")) << t.screen();
    t.keys("Right");
    ASSERT_TRUE(t.wait_for("columns 41-160 of 160  rows 1-60 of 91")) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("ESC=QUIT")) << t.screen();
    {
        // The list: 80 columns in the middle of 120 again, nothing of the picture beside it.
        const std::vector<std::string> v = lines(t.settled(false));
        for (const std::string& l : v) {
            EXPECT_EQ(l.find("END"), std::string::npos) << t.screen();
            EXPECT_EQ(l.find(" of 160"), std::string::npos) << t.screen();
        }
    }
    t.keys("Escape");
    ASSERT_EQ(t.wait_exit(), 0) << t.screen();
}

// The same picture at the prompt on 80 columns: 25 rows of it, or on a
// tall terminal that many, the rows above the screen as wide as the
// console and panned with it; Home reaches its first row.
TEST(WideTerminal, ATallTerminalShowsThatManyRowsOfAWidePicture) {
    REQUIRE_TMUX();
    TempDir d;
    d.file("WIDE.ANS", numbered_wide_rows());
    for (auto [h, first] : std::vector<std::pair<int, int>>{{25, 67}, {50, 42}}) {
        SCOPED_TRACE("80x" + std::to_string(h));
        Tmux t(d.p.string(), program() + " -n --instant .", 80, h);
        ASSERT_TRUE(t.wait_for("1/1", 10000)) << t.screen();
        t.keys("Enter");
        const std::string where = "columns 1-80 of 160  rows " + std::to_string(first) + "-91 of 91";
        ASSERT_TRUE(t.wait_for(where)) << t.screen();
        std::vector<std::string> v = lines(t.settled(false));
        ASSERT_EQ(v.size(), size_t(h));
        EXPECT_EQ(v[0].substr(0, 7), "row " + std::to_string(first) + " ") << t.screen();
        EXPECT_EQ(v[size_t(h) - 2].substr(0, 7), "row 90 ") << t.screen();
        for (int i = 0; i < 10; ++i) t.keys("Right");  // to the right end, the rows above with it
        ASSERT_TRUE(t.wait_for("columns 81-160 of 160")) << t.screen();
        v = lines(t.settled(false));
        EXPECT_EQ(v[0].substr(77, 3), "END") << t.screen();
        t.keys("Home");
        ASSERT_TRUE(t.wait_for("rows 1-" + std::to_string(h) + " of 91")) << t.screen();
        v = lines(t.settled(false));
        EXPECT_EQ(v[0].substr(77, 3), "END") << t.screen();
        t.keys("Escape");
        ASSERT_TRUE(t.wait_for("ESC=QUIT")) << t.screen();
        t.keys("Escape");
        ASSERT_EQ(t.wait_exit(), 0) << t.screen();
    }
}
