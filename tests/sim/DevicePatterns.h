#pragma once

#include "sim/device/Eeprom.h"

#include <array>
#include <cstdint>
#include <vector>

namespace sim::test {

// A cell pattern in which neighbouring cells differ and no byte repeats
// within 256, so a byte out of place shows.
inline Eeprom::Cells cellPattern(std::uint8_t seed) {
    Eeprom::Cells cells{};
    for (unsigned i = 0; i < cells.size(); ++i) {
        cells[i] = static_cast<std::uint8_t>(i * 7 + seed);
    }
    return cells;
}

inline std::vector<std::uint8_t> asVector(const Eeprom::Cells& cells) {
    return {cells.begin(), cells.end()};
}

} // namespace sim::test
