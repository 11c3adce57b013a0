#pragma once

// The standard exchanges with a loader as operations on the line, without
// words: Boot's upload and its ready byte, "R" and the 256 bytes, "W" and the
// 256 bytes in lock-step. Each returns what came back and why it ended; the
// commands built on them say it to the user.
#include "device/DeviceImage.h"
#include "device/LoaderLine.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace device {

// How an exchange ended.
enum class ExchangeEnd {
    Done,
    Silent,      // no byte within the receive time-out
    LineFailed,  // the line broke
    WrongAnswer, // Boot: the first byte was not the ready byte
    ExtraBytes,  // more bytes came than the unit sends, or out of step with the PC
};

ExchangeEnd FromMissing(const Received& received);

// Called before each byte or cell with how many are done so far, then once
// more with all of them.
using StepObserver = std::function<void(int done)>;

struct BootExchange {
    ExchangeEnd end = ExchangeEnd::Done;
    std::uint8_t answer = 0;
};

// The loader's table, byte by byte back to back, the observer told before
// each; then its first answer.
void SendLoader(LoaderLine& line, std::span<const std::uint8_t> table, const StepObserver& sending);
BootExchange AwaitReady(LoaderLine& line);

struct ReadExchange {
    ExchangeEnd end = ExchangeEnd::Done;
    DeviceImage bytes{};
    int received = 0;
    // How long the line had to stay quiet after the 256th byte: the longest
    // gap between them and a character, at least `minimumQuiet`. What the
    // next exchange on this line listens for after a burst.
    std::chrono::microseconds quietAfter{};
};

// "R" and the 256 bytes, the observer after each; whatever waited on the
// line before is dropped, and a byte too many after the 256th ends it as
// ExtraBytes.
ReadExchange ReadCells(LoaderLine& line, std::chrono::microseconds minimumQuiet,
                       const StepObserver& received);

struct WriteExchange {
    ExchangeEnd end = ExchangeEnd::Done;
    std::vector<int> badOffsets; // echoes that differed, ascending
    DeviceImage echoes{};        // the cells as the unit read them back
    int confirmed = 0;           // echoes that came and were this cell's
};

// Told of each cell whose echo came in step: its offset.
using CellObserver = std::function<void(int offset)>;

// "W" and the 256 bytes in lock-step. The PC never sends a byte the unit's
// one-byte receive register could lose: an echo sooner than a cell can be
// programmed, a second byte behind it, or an echo still coming after one
// that differs or after the last, and nothing more goes out (ExtraBytes).
WriteExchange WriteCells(LoaderLine& line, const DeviceImage& bytes, const CellObserver& confirmed);

} // namespace device
