#pragma once

#include "seams/CommandView.h"
#include "seams/MessageBox.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// Stands in for the window: records every visible step into one log, in
// order, so a command's whole sequence can be compared with what the user
// must see. Message boxes answer from a script (OK when it runs out).
class Recorder : public seams::CommandView, public seams::MessageBox {
public:
    explicit Recorder(std::vector<std::string>& log) : log_(log) {}

    void setStatusText(const std::string& text) override;
    void setProgressMax(int maximum) override;
    void setProgressValue(int value) override;
    void SetDeviceCommandsEnabled(bool enabled) override;
    void setProgressDetail(const std::string& text) override { progressDetail = text; }
    void ShowImage() override;
    seams::MsgAnswer show(const std::string& text, seams::MsgStyle style,
                          const std::string& title) override;

    std::deque<seams::MsgAnswer> answers;
    bool deviceCommandsEnabled = false;
    int progressValue = 0;
    std::string statusText;
    // The field beside the status text, as last set: not logged, as it
    // changes with every byte.
    std::string progressDetail;

private:
    std::vector<std::string>& log_;
};

// "box 16 [Read] MCU not respond"
std::string BoxEntry(seams::MsgStyle style, const std::string& title, const std::string& text);

} // namespace testing_support
