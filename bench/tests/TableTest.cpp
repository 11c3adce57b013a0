/*
 * Tests the bench table helpers: Summarize turns unsorted run values into min, median and max and
 * rejects an empty list, Target judges one named statistic against an inclusive or strict bound,
 * and RenderTable prints each row ending in its verdict or note plus a closing count line. LineOf
 * and EndsWith find a row's printed line by its leading name and check how it ends.
 */
#include "bench/Table.h"

#include <gtest/gtest.h>
#include <sstream>

using bench::Row;
using bench::Summary;
using bench::Target;

TEST(Summarize, MinMedianAndMaxOfUnsortedRuns) {
    struct Case {
        std::vector<double> values;
        double min, median, max;
    };
    for (const Case& c : std::vector<Case>{
             {{7}, 7, 7, 7},
             {{5, 1, 3}, 1, 3, 5},
             {{4, 1, 3, 2}, 1, 2.5, 4}, // even count: the mean of the middle two
             {{2, 9, 2, 2, 8}, 2, 2, 9},
         }) {
        // The values come unsorted and may repeat: {2, 9, 2, 2, 8} sorts to 2, 2, 2, 8, 9, so the
        // median is the third value, 2.
        const Summary s = bench::Summarize(c.values);
        EXPECT_EQ(s.min, c.min);
        EXPECT_EQ(s.median, c.median);
        EXPECT_EQ(s.max, c.max);
    }
    EXPECT_THROW(bench::Summarize({}), std::invalid_argument);
}

TEST(Target, JudgesTheNamedStatisticAgainstItsBound) {
    const Summary runs{1.00, 1.04, 1.20};
    struct Case {
        Target target;
        bool met;
    };
    for (const Case& c : std::vector<Case>{
             {{Target::Statistic::Median, Target::Bound::AtMost, 1.05}, true},
             {{Target::Statistic::Median, Target::Bound::AtMost, 1.04}, true}, // on the bound
             {{Target::Statistic::Median, Target::Bound::Below, 1.04}, false},
             {{Target::Statistic::Max, Target::Bound::AtMost, 1.05}, false},
             {{Target::Statistic::Max, Target::Bound::Below, 1.21}, true},
         }) {
        // Against 1.04, the median 1.04 meets AtMost but not Below; the max 1.20 misses AtMost
        // 1.05 yet is below 1.21.
        EXPECT_EQ(c.target.metBy(runs), c.met) << c.target.describe(2);
    }
}

namespace {
// The printed line of a figure, from its name to the end of the line.
std::string LineOf(const std::string& table, const std::string& figure) {
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        // rfind from position 0 can only match at the start, so this is a prefix test.
        if (line.rfind(figure, 0) == 0) {
            return line;
        }
    }
    // An empty result makes the EndsWith checks fail rather than throw.
    return "";
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}
} // namespace

TEST(RenderTable, SaysPlainlyWhichTargetIsMissedAndJudgesNoneInASmokeRun) {
    const std::vector<Row> rows{
        {"Boot / line limit",
         {1.01, 1.02, 1.03},
         3,
         Target{Target::Statistic::Median, Target::Bound::AtMost, 1.05},
         ""},
        {"Start-up (ms)",
         {200, 300, 400},
         1,
         Target{Target::Statistic::Median, Target::Bound::Below, 250},
         ""},
        {"tight loop", {0.9, 1.0, 1.0}, 2, std::nullopt, "comparison"},
    };
    // Only rows with a target count: the start-up median 300 is not below 250, the boot median
    // 1.02 is within 1.05, and the comparison row has no target, so one of two is missed.
    EXPECT_EQ(bench::MissedTargets(rows), 1);

    const std::string judged = bench::RenderTable(rows, 5, true);
    EXPECT_TRUE(EndsWith(LineOf(judged, "Boot / line limit"), "median <= 1.050  met")) << judged;
    EXPECT_TRUE(EndsWith(LineOf(judged, "Start-up (ms)"), "median < 250.0   MISSED")) << judged;
    EXPECT_TRUE(EndsWith(LineOf(judged, "tight loop"), "comparison")) << judged;
    EXPECT_NE(judged.find("5 runs per figure. 1 of 2 targets MISSED."), std::string::npos);

    // With judging off, MISSED appears nowhere, even though the start-up row is over its bound.
    const std::string smoke = bench::RenderTable(rows, 1, false);
    EXPECT_EQ(smoke.find("MISSED"), std::string::npos) << smoke;
    EXPECT_TRUE(EndsWith(LineOf(smoke, "Start-up (ms)"), "not judged")) << smoke;
    EXPECT_NE(smoke.find("1 run per figure. Smoke run: no target judged."), std::string::npos);
}
