#pragma once

// The words the device commands say, in one place: a change of wording is
// made here and nowhere near the bytes on the line. Each text that the
// programmer has always shown stays its first line; what is added says what
// the program knows and what to do next.
#include "device/Exchanges.h"
#include "device/SerialLink.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace device {

inline constexpr const char* kNoAnswer = "MCU not respond";
inline constexpr const char* kAreYouSure = "Are you sure?";
inline constexpr const char* kExtraBytes =
    "The line carried more bytes than the unit sends: noise on the line, or the rest of an "
    "earlier transfer. Nothing was stored. Read again.";

// Cells by their device address, as the hex dump shows them: "0405 04FF",
// or "none".
std::string AddressList(const std::vector<int>& offsets);

// "MCU not respond", then what the program knows: the port, how long it
// waited or what came instead, and what to check.
//   command: "Boot", "Read", "Write"
struct NoAnswer {
    const char* command;
    const PortName& port;
    ExchangeEnd why;         // Silent, LineFailed or WrongAnswer
    std::uint8_t answer = 0; // WrongAnswer: the byte that came
    int received = 0;        // bytes or cells answered before it stopped
    std::chrono::microseconds waited{};
};
std::string NoAnswerText(const NoAnswer& what);

// What a write is about to do, under "Are you sure?": the port, how many
// cells, how long it takes, and where the unit's content was kept.
struct WriteIntent {
    const PortName& port;
    int cells = 256;
    bool framed = false;          // the fast loader's frames
    std::filesystem::path backup; // empty: none was kept
    bool backupRefused = false;   // the user asked for none
};
std::string ConfirmationText(const WriteIntent& intent);

// The expected time of a write of so many cells, at the unit's usual pace.
std::chrono::seconds ExpectedWriteTime(int cells, bool framed);

// The closing report of a write: the count and every differing offset as
// the programmer has always shown them, then, on lines of their own, what a
// fast write wrote and what changed unasked, by device address, where the
// unit's content before and after was kept, and what to do about cells that
// did not program.
struct WriteOutcome {
    std::vector<int> badOffsets{};       // differing from the image at the end, ascending
    bool cellByCell = false;             // the fast loader wrote single cells
    std::vector<int> written{};          // cellByCell: the cells written
    std::vector<int> changedUnwritten{}; // cellByCell: differing although not written
    std::filesystem::path backupBefore{};
    std::filesystem::path backupAfter{};
};
std::string WriteReportText(const WriteOutcome& outcome);

// The echoes stopped matching the cells sent: the Write stopped.
std::string OutOfStepText(int offset);
// A fast write's answer was not its cell's: it stopped.
std::string LineFailedText(int offset, const std::vector<int>& confirmed);

} // namespace device
