#pragma once

#include <cstdint>
#include <vector>

namespace bench {

// What the simulated device holds when it starts, and what each Write puts
// there instead: every cell changes, so every cell really programs.
struct Images {
    std::vector<std::uint8_t> device;
    std::vector<std::uint8_t> written;
    // What a fast write puts on a device that holds `written`: four cells
    // changed, at offsets and with values that are the loaders' commands.
    std::vector<std::uint8_t> fastWritten;
};

Images BenchImages();

} // namespace bench
