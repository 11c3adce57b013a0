#pragma once

#include "bench/Summary.h"

#include <optional>
#include <string>
#include <vector>

namespace bench {

// What a figure is held to: one statistic of its runs against a bound.
struct Target {
    enum class Statistic { Median, Max };
    enum class Bound { AtMost, Below };

    Statistic statistic = Statistic::Median;
    Bound bound = Bound::AtMost;
    double limit = 0;

    bool metBy(const Summary& summary) const;
    std::string describe(int decimals) const; // "median <= 1.05"
};

struct Row {
    std::string figure;
    Summary summary;
    int decimals = 2;
    // None: shown for comparison only.
    std::optional<Target> target;
    std::string note; // what the result column says when there is no target
};

// The table as printed: a header, one line per row, and under it how many
// targets were met. When judge is false (the smoke run) no target is judged.
std::string RenderTable(const std::vector<Row>& rows, int runs, bool judge);

// How many rows have a target their summary misses.
int MissedTargets(const std::vector<Row>& rows);

} // namespace bench
