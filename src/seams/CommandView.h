#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace seams {

// What a write did to the unit, for its closing report.
struct WriteSummary {
    std::vector<int> badOffsets = {}; // differing from what was to be written, ascending
    bool cellByCell = false;          // the fast loader wrote single cells
    std::vector<int> written = {};    // cellByCell: the cells written, ascending
    // cellByCell: cells that differ although they were not written (they
    // held the image's value before), ascending; each is also in badOffsets.
    std::vector<int> changedUnwritten = {};
};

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
    // Read's 256 bytes have all arrived: the window keeps them as its working
    // image and shows them. Returns why they could not be kept, or nothing.
    virtual std::optional<std::string> ShowDeviceImage(std::span<const std::uint8_t> bytes) = 0;
    // A write got every answer: what it did, for the closing report.
    virtual void ReportWrite(const WriteSummary& summary) = 0;
    // What the unit held, read before a write changes a cell of it: kept as
    // a backup. False when it could not be kept and nothing is to be
    // written (the view has said why).
    virtual bool KeepUnitContent(std::span<const std::uint8_t> bytes) = 0;
};

} // namespace seams
