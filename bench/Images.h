#pragma once

#include <cstdint>
#include <vector>

namespace bench {

// What the simulated device holds when it starts, and what each Write puts
// there instead: every cell changes, so every cell really programs.
struct Images {
    std::vector<std::uint8_t> device;
    std::vector<std::uint8_t> written;
};

Images BenchImages();

} // namespace bench
