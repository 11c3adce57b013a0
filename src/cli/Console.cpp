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
    detail_.clear();
    // The label's own line stands for the start.
    tenthsPrinted_ = 0;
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
    value_ = value;
    drawBar();
}

void Console::setProgressDetail(const std::string& detail) {
    detail_ = detail;
    if (drawBars_) {
        drawBar();
        return;
    }
    if (label_.empty() || maximum_ <= 0) {
        return;
    }
    // A finished stage says how long it took, once; a running one a line at
    // every tenth of the way.
    const bool finished = detail.starts_with("done");
    const int tenths = finished ? 11 : std::clamp(value_ * 10 / maximum_, 0, 10);
    if (tenths > tenthsPrinted_) {
        tenthsPrinted_ = tenths;
        err_ << label_ << ' ' << detail << '\n' << std::flush;
    }
}

void Console::drawBar() {
    // A value of 0 is the bar being reset after its stage, not progress: the
    // finished bar stays on screen as it ended.
    if (!drawBars_ || !barOpen_ || maximum_ <= 0 || value_ <= 0) {
        return;
    }
    const int shown = std::min(value_, maximum_);
    const int filled = shown * kBarWidth / maximum_;
    std::string label = label_;
    label.resize(std::max(label.size(), kLabelWidth), ' ');
    err_ << '\r' << label << " [" << std::string(static_cast<std::size_t>(filled), '#')
         << std::string(static_cast<std::size_t>(kBarWidth - filled), '.') << "] ";
    if (detail_.empty()) {
        err_ << shown << '/' << maximum_;
    } else {
        err_ << detail_;
    }
    // Clears what a longer text before left at the end of the line.
    err_ << "\x1b[K" << std::flush;
}

} // namespace cli
