#pragma once

#include "app/seams/CommandView.h"
#include "app/seams/MessageBox.h"
#include "device/Clock.h"
#include "device/SerialLink.h"
#include "image/WorkImage.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace device {

// One empty poll of the line is worth this much waiting, so the poll limit is
// the same length of silence on every PC: 500,000 polls = 2.0 s, longer than
// the device needs to erase, program and read back one cell.
inline constexpr std::chrono::microseconds kPollInterval{4};
inline constexpr long long kPollLimit = 500000;
inline constexpr std::chrono::microseconds kReceiveTimeout = kPollInterval * kPollLimit;

inline constexpr const char* kNoAnswer = "MCU not respond";

// How a device command ended; the tools built on these commands branch on it.
enum class Outcome {
    Done,       // the exchange completed (a Write may still report bad cells)
    Cancelled,  // the user said Cancel to "Are you sure?"
    NoAnswer,   // the device stayed silent, answered wrongly, or the line failed
    PortFailed, // the port could not be opened; nothing was sent
    ImageFailed // the working image could not be read or stored
};

// Boot, Read and Write, each in the order the user sees it: status text,
// progress, port opened and closed, message boxes and command state.
class DeviceCommands {
public:
    DeviceCommands(SerialLink& link, Clock& clock, image::WorkImage& work, seams::CommandView& view,
                   seams::MessageBox& messages);

    // Uploads the loader and judges its first answer byte.
    Outcome Boot();
    // Fetches the 256 EEPROM bytes. They reach the working image only when
    // all have arrived, so the image, the view and a later Save As agree.
    Outcome Read();
    // Programs the working image into the EEPROM in lock-step with the
    // device's read-back bytes and reports the offsets that differ.
    Outcome Write();

    // The one way a byte is received: returns the oldest waiting byte, or 0
    // with TimedOut set to 1 after kPollLimit empty polls or a failed line.
    std::uint8_t ReceiveByte();

    // Offsets whose read-back differed in the last completed Write.
    const std::vector<int>& writeErrors() const { return writeErrors_; }

    // Set to 1 by a receive that timed out; only Read and Write reset it.
    std::int16_t TimedOut = 0;

private:
    bool openPort(const char* title);
    void endWithoutAnswer(const char* title);

    SerialLink& link_;
    Clock& clock_;
    image::WorkImage& work_;
    seams::CommandView& view_;
    seams::MessageBox& messages_;
    std::vector<int> writeErrors_;
};

// "Writing is finished. Number of errors=2\r\n05 1A "
std::string WriteReport(const std::vector<int>& badOffsets);

} // namespace device
