#include "cli/Console.h"

#include <algorithm>

namespace cli {

namespace {
constexpr std::size_t kLabelWidth = 22;
constexpr int kBarWidth = 32;
} // namespace

Console::Console(std::ostream& out, std::ostream& err, bool drawBars)
    : out_(out), err_(err), drawBars_(drawBars) {}

Console::~Console() {
    endBar();
}

std::ostream& Console::out() {
    endBar();
    return out_;
}

std::ostream& Console::err() {
    endBar();
    return err_;
}

void Console::endBar() {
    if (barOpen_) {
        err_ << '\n' << std::flush;
        barOpen_ = false;
    }
}

void Console::startStage(const std::string& label) {
    endBar();
    label_ = label;
    if (drawBars_) {
        err_ << label_ << std::flush;
        barOpen_ = true;
    } else {
        err_ << label_ << '\n' << std::flush;
    }
}

void Console::setProgressMax(int maximum) {
    maximum_ = maximum;
}

void Console::setProgressValue(int value) {
    // A value of 0 is the bar being reset after its stage, not progress: the
    // finished bar stays on screen as it ended.
    if (!drawBars_ || !barOpen_ || maximum_ <= 0 || value <= 0) {
        return;
    }
    const int shown = std::min(value, maximum_);
    const int filled = shown * kBarWidth / maximum_;
    std::string label = label_;
    label.resize(std::max(label.size(), kLabelWidth), ' ');
    err_ << '\r' << label << " [" << std::string(static_cast<std::size_t>(filled), '#')
         << std::string(static_cast<std::size_t>(kBarWidth - filled), '.') << "] " << shown << '/'
         << maximum_ << std::flush;
}

} // namespace cli
