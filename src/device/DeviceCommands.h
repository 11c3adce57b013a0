#pragma once

#include "device/Clock.h"
#include "device/DeviceImage.h"
#include "device/InterruptedWrites.h"
#include "device/SerialLink.h"
#include "seams/CommandView.h"
#include "seams/MessageBox.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace device {

// One empty poll of the line is worth this much waiting, so the poll limit is
// the same length of silence on every PC: 500,000 polls = 2.0 s, longer than
// the device needs to erase, program and read back one cell.
inline constexpr std::chrono::microseconds kPollInterval{4};
inline constexpr long long kPollLimit = 500000;
inline constexpr std::chrono::microseconds kReceiveTimeout = kPollInterval * kPollLimit;

// One character on the line: 10 bits at 9600 baud.
inline constexpr std::chrono::microseconds kCharacterTime{1042};
// After Read's 256th byte the line must stay quiet this long. The loader
// sends its bytes back to back, so a byte more (noise on the line, or the
// tail of an earlier transfer still under way) follows within a character
// time; five leave room for a driver that hands bytes over in small batches.
inline constexpr std::chrono::microseconds kQuietAfterRead = 5 * kCharacterTime;

inline constexpr const char* kNoAnswer = "MCU not respond";
inline constexpr const char* kExtraBytes =
    "The line carried more bytes than the unit sends: noise on the line, or the rest of an "
    "earlier transfer. Nothing was stored. Read again.";

// How a device command ended; the tools built on these commands branch on it.
enum class Outcome {
    Done,         // the exchange completed (a Write may still report bad cells)
    Cancelled,    // the user said Cancel; nothing was sent
    Silent,       // no byte came within the time-out
    WrongAnswer,  // Boot's first byte was not the ready byte
    LineFailed,   // the line broke (hang-up, adapter unplugged)
    ExtraBytes,   // Read saw more bytes than the unit sends; nothing was kept
    PortFailed,   // the port could not be opened; nothing was sent
    Unfinished,   // an earlier Write on this port did not finish; nothing was sent
    NotRecorded,  // a Write could not note itself as under way; nothing was sent
    ImageRefused, // the bytes read could not be kept by the window
};

// Silence, a wrong answer or a dead line: the user hears "MCU not respond".
bool IsNoAnswer(Outcome outcome);

// One received byte, or why there is none.
struct Received {
    enum class Status { Byte, TimedOut, LineFailed };
    Status status = Status::Byte;
    std::uint8_t value = 0;

    bool TimedOut() const { return status != Status::Byte; }
};

struct ReadResult {
    Outcome outcome = Outcome::Done;
    std::optional<DeviceImage> bytes; // the device's 256 bytes, when complete
};

struct WriteResult {
    Outcome outcome = Outcome::Done;
    std::vector<int> badOffsets; // read-back differed, ascending
};

// Boot, Read and Write, each in the order the user sees it: status text,
// progress, port opened and closed, message boxes and command state.
class DeviceCommands {
public:
    DeviceCommands(SerialLink& link, Clock& clock, InterruptedWrites& interrupted,
                   seams::CommandView& view, seams::MessageBox& messages);

    // Uploads the loader and judges its first answer byte. After a Write
    // that did not finish, asks first whether the unit has been reset.
    Outcome Boot();
    // Fetches the 256 EEPROM bytes and hands them to the view before the
    // port closes; nothing of an incomplete or overlong answer is kept.
    ReadResult Read();
    // Asks "Are you sure?", then programs the bytes in lock-step with the
    // device's read-back and hands the offsets that differ to the view.
    WriteResult Write(const DeviceImage& bytes);

    // The one way a byte is received: the oldest waiting byte, or why none
    // came (kPollLimit empty polls, or a line that failed).
    Received ReceiveByte();

private:
    bool openPort(const char* title);
    // The note of an unfinished write that stands for the port, if any.
    std::optional<InterruptedWrite> standingNote();
    bool refuseWhileUnfinished(const char* title);
    Outcome endWithoutAnswer(const char* title, Received::Status why);
    Outcome endWithExtraBytes();
    bool lineStaysQuiet();

    SerialLink& link_;
    Clock& clock_;
    InterruptedWrites& interrupted_;
    seams::CommandView& view_;
    seams::MessageBox& messages_;
};

} // namespace device
