#pragma once

#include <string>

namespace seams {

// What a command changes in the window besides message boxes.
class CommandView {
public:
    virtual ~CommandView() = default;
    virtual void setStatusText(const std::string& text) = 0;
    virtual void setProgressMax(int maximum) = 0;
    virtual void setProgressValue(int value) = 0;
    // Read MCU, Write MCU, READ and WRITE share one enabled state.
    virtual void SetDeviceCommandsEnabled(bool enabled) = 0;
    // Refreshes the hex view from the working image.
    virtual void ShowImage() = 0;
};

} // namespace seams
