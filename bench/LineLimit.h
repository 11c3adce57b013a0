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
// Behind a USB adapter the PC also waits for each of the adapter's deliveries,
// and listens after a Read as long as the programmer's own rule says for the
// gaps the adapter left between the bytes.
struct LineLimits {
    std::chrono::microseconds boot; // 129 characters out, the ready byte back
    std::chrono::microseconds read; // 1 out, 256 back, then the quiet time Read waits for
    // 1 + 256 out, 256 back in lock-step, 256 cells, then the quiet time
    // Write listens for an echo too many
    std::chrono::microseconds write;
    // How much of write is not the line's characters: the device programming
    // cells, and behind an adapter the waits for its deliveries.
    std::chrono::microseconds writeCells;
    // Through the fast loader, on a device that holds `written`: "R" and the
    // 256 bytes, the identification and its two-byte answer, each changed
    // cell's nine-byte frame, the cell and its two-byte answer, then "R"
    // again; each Read and the identification with the quiet time the
    // programmer listens for after it.
    std::chrono::microseconds fastWrite;
};

// An adapter hands bytes over on the ticks of a timer that runs on its own,
// so where in the timer's period an exchange starts is chance, for the
// programmer as for any PC, and moves its end by up to a period. Each
// exchange is therefore measured from starts spread evenly over one period.
// On a plain port there is one measurement and both are the same.
struct LineLimitSpread {
    // What a PC that loses no time takes on average: the figure the
    // programmer is held to.
    LineLimits mean;
    // At the luckiest start: no real run can be quicker.
    LineLimits shortest;
};

// How many starts one period of the adapter's timer is measured from.
inline constexpr int kStartsPerPeriod = 16;

// The device's EEPROM starts as config.eeprom, and config.latency says what
// adapter, if any, the PC reads it through; written is what the write sends,
// fastWritten what the fast write then sends.
LineLimitSpread MeasureLineLimits(const sim::McuConfig& config,
                                  std::span<const std::uint8_t> written,
                                  std::span<const std::uint8_t> fastWritten);

} // namespace bench
