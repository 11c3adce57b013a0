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

// The fast loader answers its identification within a few character times;
// the standard loader never does. Time enough for a USB adapter's latency.
inline constexpr std::chrono::milliseconds kIdentifyPatience{200};

// One character on the line: 10 bits at 9600 baud.
inline constexpr std::chrono::microseconds kCharacterTime{1042};
// After Read's 256th byte the line must stay quiet this long. The loader
// sends its bytes back to back, so a byte more (noise on the line, or the
// tail of an earlier transfer still under way) follows within a character
// time; about five leave room for a driver that hands bytes over in small
// batches. Whole milliseconds, as the serial class's waits are.
inline constexpr std::chrono::microseconds kQuietAfterRead = std::chrono::milliseconds(5);

inline constexpr const char* kNoAnswer = "MCU not respond";
inline constexpr const char* kWriteTitle = "Write";
inline constexpr int kImageBytes = static_cast<int>(kImageSize);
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
    NotKept,      // the unit's content could not be kept before a write; nothing was written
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

// A write through the fast loader, or the full Write it fell back to.
struct FastWriteResult {
    Outcome outcome = Outcome::Done;
    bool fast = false;           // the fast loader answered; else the full Write ran
    std::vector<int> badOffsets; // differing after the final read (or the echoes), ascending
    std::vector<int> changed;    // the cells the one-cell writes went to, ascending
    // The unit's 256 bytes before the write and after it, as read: each Read
    // is kept as a backup like any other.
    std::optional<DeviceImage> before;
    std::optional<DeviceImage> after;
};

// Which loader Boot sends.
enum class Loader { Standard, Fast };

// Boot, Read and Write, each in the order the user sees it: status text,
// progress, port opened and closed, message boxes and command state.
class DeviceCommands {
public:
    DeviceCommands(SerialLink& link, Clock& clock, InterruptedWrites& interrupted,
                   seams::CommandView& view, seams::MessageBox& messages);

    // Uploads the loader and judges its first answer byte. After a Write
    // that did not finish, asks first whether the unit has been reset.
    Outcome Boot(Loader loader = Loader::Standard);
    // Fetches the 256 EEPROM bytes and hands them to the view before the
    // port closes; nothing of an incomplete or overlong answer is kept.
    ReadResult Read();
    // Asks "Are you sure?", then programs the bytes in lock-step with the
    // device's read-back and hands the offsets that differ to the view.
    WriteResult Write(const DeviceImage& bytes);
    // Asks "Are you sure?", reads the unit, and when the fast loader answers
    // its identification programs only the cells that differ, then reads all
    // 256 back and reports those that still differ. With any other loader it
    // says so and runs the full Write's exchange instead.
    FastWriteResult FastWrite(const DeviceImage& bytes);

    // The note of an unfinished write that stands for the selected port, if
    // any: none while another program has the port open, whose own write
    // under way the note may be (the port's lock then says busy).
    std::optional<InterruptedWrite> standingNote();

    // The one way a byte is received: the oldest waiting byte, or why none
    // came (kPollLimit empty polls, or a line that failed).
    Received ReceiveByte();

private:
    // The same, waiting at most `patience`.
    Received receiveWithin(std::chrono::microseconds patience);
    bool openPort(const char* title);
    // "R" and the 256 bytes, with progress; nothing when the answer was
    // missing or overlong, the command then ended and `failure` says how.
    std::optional<DeviceImage> receiveImage(const char* title, Outcome& failure);
    // The write's note, before its first byte that programs; false when it
    // cannot be kept, the command then ended.
    bool noteWrite(const char* title);
    void forgetWrite(const char* title);
    // "W" and the 256 bytes in lock-step; Done, or the no-answer ending's outcome.
    Outcome writeExchange(const DeviceImage& bytes, std::vector<int>& bad);
    // The full Write once confirmed: port, note, exchange, report.
    Outcome fullWrite(const DeviceImage& bytes, std::vector<int>& bad);
    // Asks the unit which loader runs: true when the fast loader answered.
    bool fastLoaderAnswers();
    // One cell through the fast loader; Done, or the no-answer ending's outcome.
    Outcome writeCell(std::uint8_t offset, std::uint8_t value);
    // Lets whatever is still arriving go by, for at most one receive time-out.
    void drainLine();
    bool refuseWhileUnfinished(const char* title);
    Outcome endWithoutAnswer(const char* title, Received::Status why);
    Outcome endWithExtraBytes(const char* title);
    bool lineStaysQuiet();

    SerialLink& link_;
    Clock& clock_;
    InterruptedWrites& interrupted_;
    seams::CommandView& view_;
    seams::MessageBox& messages_;
};

} // namespace device
