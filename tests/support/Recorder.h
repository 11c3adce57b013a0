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
    void ShowImage() override;
    std::optional<std::string> ShowDeviceImage(std::span<const std::uint8_t> bytes) override;
    void ReportWrite(const seams::WriteSummary& summary) override;
    bool KeepUnitContent(std::span<const std::uint8_t> bytes) override;
    seams::MsgAnswer show(const std::string& text, seams::MsgStyle style,
                          const std::string& title) override;

    std::deque<seams::MsgAnswer> answers;
    bool deviceCommandsEnabled = false;
    int progressValue = 0;
    std::string statusText;
    // What Read handed over to be kept and shown, and the answer to give it.
    std::vector<std::uint8_t> deviceImage;
    std::optional<std::string> refuseDeviceImage;
    // What a write handed over to keep before changing the unit, and the answer.
    std::vector<std::uint8_t> keptContent;
    bool keepContent = true;

private:
    std::vector<std::string>& log_;
};

// "box 16 [Read] MCU not respond"
std::string BoxEntry(seams::MsgStyle style, const std::string& title, const std::string& text);

} // namespace testing_support
