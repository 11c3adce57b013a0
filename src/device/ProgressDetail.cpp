#include "device/ProgressDetail.h"

#include <cstdio>

namespace device {

std::string MinutesAndSeconds(std::chrono::steady_clock::duration duration) {
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(duration).count();
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

void ProgressDetail::start(Unit unit, int total, std::chrono::steady_clock::time_point now) {
    unit_ = unit;
    total_ = total;
    started_ = now;
}

std::string ProgressDetail::at(int done, std::chrono::steady_clock::time_point now) const {
    std::string text = (unit_ == Unit::Cell ? "cell " : "byte ") + std::to_string(done) + " of " +
                       std::to_string(total_);
    // A read's bytes come faster than anyone reads a time; a write's cells
    // take half a second each, and its end is worth knowing.
    if (unit_ == Unit::Cell && done > 0 && done < total_) {
        const auto perCell = (now - started_) / done;
        text += " \u00B7 " + MinutesAndSeconds(perCell * (total_ - done)) + " left";
    }
    return text;
}

std::string ProgressDetail::finished(std::chrono::steady_clock::time_point now) const {
    return "done in " + MinutesAndSeconds(now - started_);
}

} // namespace device
