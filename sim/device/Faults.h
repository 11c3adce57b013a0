#pragma once

#include "sim/device/SimTime.h"

#include <bitset>
#include <cstdint>
#include <map>
#include <optional>

namespace sim {

// Faults staged on the line towards the PC. Counts are of bytes the device
// sent; stray noise bytes are the line's, not the device's, and do not count.
struct LineFaults {
    // A byte that goes out ahead of the device's very first byte, so the PC
    // sees it as the first answer; the real byte follows it.
    std::optional<std::uint8_t> firstAnswer;
    // The device's bytes after this many never reach the line.
    std::optional<std::uint64_t> silentAfterBytes;
    // After every so many bytes on the line, one stray byte follows.
    std::optional<std::uint64_t> noiseEveryBytes;
    std::uint8_t noiseByte = 0xFF; // a short glitch on an idle line reads as all ones
    // The line goes dead after this many bytes: nothing more in either direction.
    std::optional<std::uint64_t> hangUpAfterBytes;
};

// Faults staged in EEPROM cells, by offset from $0400.
struct CellFaults {
    // Erase and programming leave these cells as they were.
    std::bitset<256> stuck;
    // Each read of these cells gives the opposite of the previous read in
    // bit 0, starting with the true value.
    std::bitset<256> unstable;
    // A written cell takes at least this long in all, from the start of its
    // erase to the end of its programming; the part holds the bus meanwhile.
    std::map<std::uint8_t, Picoseconds> slowCellTime;
    std::optional<Picoseconds> everyCellTime;

    [[nodiscard]] std::optional<Picoseconds> cellTime(std::uint8_t offset) const {
        if (const auto it = slowCellTime.find(offset); it != slowCellTime.end()) {
            return it->second;
        }
        return everyCellTime;
    }
};

struct Faults {
    // The part comes up in its ordinary operating mode instead of the
    // bootstrap: it sleeps and never answers.
    bool noBootstrap = false;
    LineFaults line;
    CellFaults cells;
};

} // namespace sim
