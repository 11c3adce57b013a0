/*
 * Sorts its own copy of the values and reads the minimum, median and maximum from the ends and the
 * middle of the sorted list.
 */
#include "bench/Summary.h"

#include <algorithm>
#include <stdexcept>

namespace bench {

Summary Summarize(std::vector<double> values) {
    if (values.empty()) {
        throw std::invalid_argument("no values to summarize");
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // For 1, 2, 3 and 9 the middle index is 2, so the median is (2 + 3) / 2 = 2.5.
    const double median =
        values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return {values.front(), median, values.back()};
}

} // namespace bench
