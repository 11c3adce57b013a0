#pragma once

#include "cli/Console.h"
#include "seams/CommandView.h"

#include <functional>

namespace cli {

// The device commands' view on a terminal. Only the status texts that name
// work under way ("Reading...") are shown, as the label of a progress line;
// the texts a command sets at its end ("MCU ready", "MCU not respond")
// repeat the message it has just shown, which the terminal has printed already.
class TerminalView : public seams::CommandView {
public:
    explicit TerminalView(Console& console) : console_(console) {}

    void setStatusText(const std::string& text) override;
    void setProgressMax(int maximum) override { console_.setProgressMax(maximum); }
    void setProgressValue(int value) override { console_.setProgressValue(value); }
    void SetDeviceCommandsEnabled(bool enabled) override { deviceCommandsEnabled_ = enabled; }
    void setProgressDetail(const std::string& text) override { console_.setProgressDetail(text); }
    // There is no hex view: the image goes to files.
    void ShowImage() override {}

    bool deviceCommandsEnabled() const { return deviceCommandsEnabled_; }

private:
    Console& console_;
    bool deviceCommandsEnabled_ = false;
};

} // namespace cli
