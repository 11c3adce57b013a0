#pragma once

#include "bench/Images.h"
#include "bench/LineLimit.h"
#include "bench/Settings.h"

#include <chrono>
#include <span>
#include <vector>

namespace bench {

// Wall time of each command from the click to its closing message box.
struct CommandTimes {
    std::chrono::microseconds boot;
    std::chrono::microseconds read;
    std::chrono::microseconds write;
    // With the Setup menu's "Fast loader": four changed cells.
    std::chrono::microseconds fastWrite;
};

// How the unit's line reaches the PC for one set of command times.
struct PcLine {
    // The latency timer of the USB adapter the PC reads the unit through;
    // zero for a plain serial port.
    std::chrono::milliseconds adapterLatency{0};
    // The least each command can take over this line.
    LineLimits shortest;
};

// Boot, Read and Write clicked in the real window over the real serial class,
// once per run and line, each against a freshly started simulated device:
// every run over the first line, then every run over the next. Returns each
// line's times, in the order of `lines`. Throws when a command does not do
// its job, so no time is ever taken of a failure, and when one beats its
// line's shortest: the simulated line then did not keep to its baud rate and
// the ratio would flatter the programmer.
std::vector<std::vector<CommandTimes>> TimeCommands(const Settings& settings, const Images& images,
                                                    std::span<const PcLine> lines);

} // namespace bench
