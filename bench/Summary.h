#pragma once

#include <vector>

namespace bench {

struct Summary {
    double min = 0;
    double median = 0;
    double max = 0;
};

// Of at least one value; the median of an even count is the mean of the
// middle two.
Summary Summarize(std::vector<double> values);

} // namespace bench
