// kyx-bench's closing table, fed runs as its reporter would keep them:
// which figure counts, and when a budget is missed, held or not measured.
#include <gtest/gtest.h>

#include <string>

// Built in here rather than in the benchmark only: it needs nothing of
// Google Benchmark, and the exit status of a run rests on it.
#include "../bench/budgets.cpp"

namespace {

using budgets::Record;
using budgets::Result;

Record counted(std::map<std::string, double> counters, double ns_iter = 1e6) {
    Record r;
    r.ns_iter = ns_iter;
    r.counters = std::move(counters);
    return r;
}

Record failed(const char* message) {
    Record r;
    r.error = true;
    r.message = message;
    return r;
}

const budgets::Row& row_named(const std::string& name) {
    for (const budgets::Row& r : budgets::rows())
        if (r.name == name) return r;
    static budgets::Row none{"", "", "", Result::unmeasured};
    ADD_FAILURE() << "no row " << name;
    return none;
}

struct Budgets : ::testing::Test {
    void SetUp() override { budgets::reset(); }
    void TearDown() override { budgets::reset(); }
};

TEST_F(Budgets, FastestRepetitionNotTheMinAggregatesRate) {
    // Three runs at 1,000 bytes an iteration; the "min" aggregate's rate is
    // the least of the three, the slowest run's.
    for (double bps : {1.1e9, 2.0e9, 0.5e9}) budgets::keep("driver/whole", false, counted({{"bytes_per_second", bps}}));
    budgets::keep("driver/whole", true, counted({{"bytes_per_second", 0.5e9}}));
    EXPECT_DOUBLE_EQ(budgets::fastest("driver/whole"), 0.5);

    // Only the aggregate shown: it is all there is.
    budgets::keep("libvterm/whole", true, counted({{"bytes_per_second", 0.25e9}}));
    EXPECT_DOUBLE_EQ(budgets::fastest("libvterm/whole"), 4.0);

    // A paint's rate is of the bytes it sends: its time counts.
    budgets::keep("paint/full/rgb", false, counted({{"bytes_per_second", 9e9}, {"items_per_second", 1e4}}, 2e4));
    EXPECT_DOUBLE_EQ(budgets::fastest("paint/full/rgb"), 1e5);
    EXPECT_LT(budgets::fastest("not/run"), 0);
}

TEST_F(Budgets, NothingRunIsNotMeasuredAndFailsNothing) {
    budgets::filtered = true;
    budgets::from_counters();
    ASSERT_FALSE(budgets::rows().empty());
    for (const budgets::Row& r : budgets::rows()) {
        EXPECT_EQ(r.result, Result::unmeasured) << r.name;
        EXPECT_NE(r.figure.find("filtered out"), std::string::npos) << r.figure;
    }
    EXPECT_EQ(budgets::print(), 0);
}

TEST_F(Budgets, FiguresAgainstTheirBudgets) {
    // Five runs of a listing: the fastest counts, under or over.
    for (double ms : {61.0, 49.0, 70.0}) budgets::keep("pack/list_zip_1000", false, counted({{"fastest_ms", ms}}));
    for (double ms : {120.0, 101.0}) budgets::keep("pack/list_folder_100000", false, counted({{"fastest_ms", ms}}));
    // The chooser's time is the iteration's.
    budgets::keep("pack_chooser/zip_1000_members", false, counted({}, 51e6));
    budgets::keep("pack_chooser/zip_1000_members", false, counted({}, 12e6));
    budgets::keep("look_back/pages_of_1000_rows", false, counted({{"full_paint_B", 11955}, {"worst_page_B", 11956}}));
    budgets::keep("render/memory", false, counted({{"rss_10MB_kB", 4000}, {"rss_100MB_kB", 4190}, {"slack_kB", 256}}));
    budgets::keep("render/png_vs_ansilove", false, counted({{"kyx_ms", 4}, {"ansilove_ms", 20}}));
    budgets::keep("render/cells_instructions", false,
                  counted({{"per_byte", 20}, {"libvterm_per_byte", 290}, {"files_fewer", 51}, {"files", 51},
                           {"bound_ratio", 1.49}, {"bound_per_byte", 11}, {"bound_worst_ratio", 2.6}}));
    budgets::keep("render/formats_vs_ansilove", false, counted({{"kyx_ms", 5}, {"ansilove_ms", 20}}));
    // A key waits a piece of the sweep and a frame: 30 ms and 16.7 hold.
    budgets::keep("pack_sweep/solid_7z_40MB", false, counted({{"worst_step_ms", 30}, {"alone_ms", 1500}}));
    budgets::from_counters();

    EXPECT_EQ(row_named("zip of 1,000 members, listed").result, Result::ok);
    EXPECT_EQ(row_named("zip of 1,000 members, listed").figure, "49.0 ms");
    EXPECT_EQ(row_named("folder of 100,000 files, listed").result, Result::missed);
    EXPECT_EQ(row_named("zip of 1,000 members, to the chooser").result, Result::ok);
    EXPECT_EQ(row_named("look back, a page of 1,000 rows").result, Result::missed);
    EXPECT_EQ(row_named("kyx-render memory, 10 MB to 100 MB").result, Result::ok);
    EXPECT_EQ(row_named("kyx-render --png against ansilove").result, Result::ok);
    EXPECT_EQ(row_named("kyx-render --png, XBin and BIN").result, Result::missed);
    EXPECT_EQ(row_named("folder of 100,000, to the chooser").result, Result::unmeasured);
    EXPECT_EQ(row_named("kyx-render --cells, instructions").result, Result::ok);
    EXPECT_EQ(row_named("kyx-render --cells, lower-bound loop").result, Result::ok);
    EXPECT_EQ(row_named("kyx-render --cells, bound, each file").result, Result::missed);
    EXPECT_EQ(row_named("bar move, a 40 MB solid 7z").result, Result::ok);
    EXPECT_EQ(budgets::print(), 4);
}

// A benchmark that stops with an error keeps no counters: its message
// decides between a budget missed and a figure that cannot be taken here.
TEST_F(Budgets, ErrorsMissedOrNotMeasured) {
    struct Case {
        const char* bench;
        const char* message;
        const char* row;
        Result want;  // for that row; the run fails when any row is missed
    } cases[] = {
        {"render/png_vs_ansilove", "budget FAILS: --png not 5x faster than ansilove",
         "kyx-render --png against ansilove", Result::missed},
        {"render/png_vs_ansilove", "ansilove is not installed (apt-get install ansilove)",
         "kyx-render --png against ansilove", Result::unmeasured},
        {"render/formats_vs_ansilove", "no packs (../shared/packs or $KYX_PACKS)",
         "kyx-render --png, XBin and BIN", Result::unmeasured},
        {"render/formats_vs_ansilove", "budget FAILS: kyx-render failed on a file",
         "kyx-render --png, XBin and BIN", Result::missed},
        {"render/memory", "no corpus (../shared/corpus or $KYX_CORPUS)", "kyx-render memory, 10 MB to 100 MB",
         Result::unmeasured},
        {"render/cells_instructions", "budget FAILS: more instructions than libvterm on some file",
         "kyx-render --cells, each file", Result::missed},
        {"render/cells_instructions", "budget FAILS: more instructions than libvterm on some file",
         "kyx-render --cells, instructions", Result::unmeasured},
        {"render/cells_instructions", "budget FAILS: more than 40 instructions a byte",
         "kyx-render --cells, instructions", Result::missed},
        {"render/cells_instructions", "budget FAILS: over 1.5x the lower-bound loop over the corpus",
         "kyx-render --cells, lower-bound loop", Result::missed},
        {"render/cells_instructions", "budget FAILS: over 1.5x the lower-bound loop over the corpus",
         "kyx-render --cells, bound, each file", Result::unmeasured},
        {"render/cells_instructions", "budget FAILS: over 2.5x the lower-bound loop on a file",
         "kyx-render --cells, bound, each file", Result::missed},
        {"look_back/pages_of_1000_rows", "a page of the look back sends more than a full paint",
         "look back, a page of 1,000 rows", Result::missed},
        {"pack/list_zip_1000", "listed 3, not 902", "zip of 1,000 members, listed", Result::missed},
        {"pack_chooser/zip_1000_members", "could not make the pack (is zip installed?)",
         "zip of 1,000 members, to the chooser", Result::unmeasured},
    };
    for (const Case& c : cases) {
        budgets::reset();
        budgets::keep(c.bench, false, failed(c.message));
        budgets::from_counters();
        const budgets::Row& r = row_named(c.row);
        EXPECT_EQ(r.result, c.want) << c.bench << ": " << c.message;
        EXPECT_NE(r.figure.find(c.message), std::string::npos) << r.figure;
        bool any_missed = false;
        for (const budgets::Row& o : budgets::rows()) any_missed = any_missed || o.result == Result::missed;
        EXPECT_EQ(budgets::print() > 0, any_missed) << c.message;
        if (c.want == Result::missed) {
            EXPECT_TRUE(any_missed);
        }
    }
}

}  // namespace
