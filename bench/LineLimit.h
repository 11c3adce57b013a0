#pragma once

#include "sim/device/Mcu.h"

#include <chrono>
#include <cstdint>
#include <span>

namespace bench {

// The shortest each exchange can possibly take on the line: the device model
// in simulated time, served by a PC that sends each byte the instant it may
// and loses no time between them. What remains is the line's characters and
// the device's own time (its instructions, and for a write each cell's
// program cycle), so a programmer that matched it would add nothing at all.
struct LineLimits {
    std::chrono::microseconds boot;  // 129 characters out, the ready byte back
    std::chrono::microseconds read;  // 1 out, 256 back, then the quiet time Read waits for
    // 1 + 256 out, 256 back in lock-step, 256 cells, then the quiet time
    // Write listens for an echo too many
    std::chrono::microseconds write;
    // How much of write is the device programming cells rather than the line.
    std::chrono::microseconds writeCells;
    // Through the fast loader, on a device that holds `written`: "R" and the
    // 256 bytes, the identification and its two-byte answer, each changed
    // cell's nine-byte frame, the cell and its two-byte answer, then "R"
    // again; each Read and the identification with the quiet time the
    // programmer listens for after it.
    std::chrono::microseconds fastWrite;
};

// The device's EEPROM starts as config.eeprom; written is what the write
// sends, fastWritten what the fast write then sends.
LineLimits MeasureLineLimits(const sim::McuConfig& config, std::span<const std::uint8_t> written,
                             std::span<const std::uint8_t> fastWritten);

} // namespace bench
