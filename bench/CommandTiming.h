#pragma once

#include "bench/Images.h"
#include "bench/LineLimit.h"
#include "bench/Settings.h"

#include <chrono>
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

// Boot, Read and Write clicked in the real window over the real serial class,
// once per run, each run against a freshly started simulated device. Throws
// when a command does not do its job, so no time is ever taken of a failure,
// and when one beats its line limit: the simulated line then did not keep to
// its baud rate and the ratio would flatter the programmer.
std::vector<CommandTimes> TimeCommands(const Settings& settings, const Images& images,
                                       const LineLimits& limits);

} // namespace bench
