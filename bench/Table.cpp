/*
 * Lays the benchmark's rows out as a plain-text table. Each row becomes six string cells, every
 * column is as wide as its widest cell, and a closing line counts the targets met or missed.
 * Target::metBy and MissedTargets decide a row's verdict the same way, so the result column and
 * the closing count agree.
 */
#include "bench/Table.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

namespace bench {

namespace {
std::string Fixed(double value, int decimals) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

std::string Padded(const std::string& text, std::size_t width) {
    // Text longer than the width comes back whole, never cut.
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}
} // namespace

bool Target::metBy(const Summary& summary) const {
    const double value = statistic == Statistic::Median ? summary.median : summary.max;
    // AtMost admits a value equal to the limit and Below does not: with a limit of 1.05, a median
    // of 1.05 meets AtMost only.
    return bound == Bound::AtMost ? value <= limit : value < limit;
}

std::string Target::describe(int decimals) const {
    return std::string(statistic == Statistic::Median ? "median" : "max") +
           (bound == Bound::AtMost ? " <= " : " < ") + Fixed(limit, decimals);
}

std::string RenderTable(const std::vector<Row>& rows, int runs, bool judge) {
    std::vector<std::vector<std::string>> cells;
    cells.push_back({"figure", "min", "median", "max", "target", "result"});
    for (const Row& row : rows) {
        std::string result = row.note;
        std::string target = "-";
        if (row.target) {
            target = row.target->describe(row.decimals);
            // A target's verdict replaces the row's note; a row without a target shows its note
            // instead.
            result = !judge ? "not judged" : row.target->metBy(row.summary) ? "met" : "MISSED";
        }
        cells.push_back({row.figure, Fixed(row.summary.min, row.decimals),
                         Fixed(row.summary.median, row.decimals),
                         Fixed(row.summary.max, row.decimals), target, result});
    }
    std::vector<std::size_t> widths(cells.front().size(), 0);
    for (const auto& line : cells) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            widths[i] = std::max(widths[i], line[i].size());
        }
    }
    std::ostringstream out;
    for (const auto& line : cells) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            // Every column but the last is padded to its width plus two spaces; the last is left
            // unpadded, so lines carry no trailing blanks.
            out << (i + 1 < line.size() ? Padded(line[i], widths[i] + 2) : line[i]);
        }
        out << '\n';
    }
    // judged counts the rows that have a target, met or not, and is the denominator of the closing
    // line.
    const auto judged = std::count_if(rows.begin(), rows.end(),
                                      [](const Row& row) { return row.target.has_value(); });
    out << runs << (runs == 1 ? " run" : " runs") << " per figure. ";
    if (!judge) {
        out << "Smoke run: no target judged.\n";
    } else if (const int missed = MissedTargets(rows); missed == 0) {
        out << "All " << judged << " targets met.\n";
    } else {
        out << missed << " of " << judged << " targets MISSED.\n";
    }
    return out.str();
}

int MissedTargets(const std::vector<Row>& rows) {
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const Row& row) {
        return row.target && !row.target->metBy(row.summary);
    }));
}

} // namespace bench
