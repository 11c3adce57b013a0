#pragma once

#include <string>

namespace seams {

// What a command changes in the window besides message boxes: its status and
// progress, and the command state. Data is not shown through it: a command
// returns what it produced.
class CommandView {
public:
    virtual ~CommandView() = default;
    virtual void setStatusText(const std::string& text) = 0;
    virtual void setProgressMax(int maximum) = 0;
    virtual void setProgressValue(int value) = 0;
    // Beside the status text: what is being counted and how long is left
    // ("cell 55 of 256 · 1:45 left"), and at the end how long it took.
    virtual void setProgressDetail(const std::string& text) = 0;
    // Read MCU, Write MCU, READ and WRITE share one enabled state.
    virtual void SetDeviceCommandsEnabled(bool enabled) = 0;
    // Refreshes the hex view from the working image.
    virtual void ShowImage() = 0;
};

} // namespace seams
