#pragma once

#include "sim/device/SimTime.h"

#include <bitset>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace sim {

// The two directions of the line.
enum class Direction {
    ToUnit, // bytes from the PC
    ToPc,   // bytes from the unit
};

// One byte of the line going wrong, once. The byte is named by its place
// among the bytes that enter the line in that direction from the moment the
// fault is armed: 0 is the next one. Only bytes the PC or the unit send are
// counted; bytes the line itself adds (noise, a first answer, inserted
// bytes) are not, so several faults armed together name their bytes
// independently of each other.
struct LineFault {
    enum class Kind {
        Lose,    // the byte never arrives; its character time still passes
        Replace, // it arrives as `value`
        Insert,  // `value` arrives first, taking a character time of its own
    };

    Direction direction = Direction::ToUnit;
    std::uint64_t index = 0;
    Kind kind = Kind::Lose;
    std::uint8_t value = 0; // Replace and Insert only

    friend bool operator==(const LineFault&, const LineFault&) = default;
};

// Faults staged on the line. All but the injected ones act towards the PC
// and count the bytes the device sent, a first answer included; stray noise
// bytes are the line's, not the device's, and do not count.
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
    // Single bytes going wrong, counted from power-on.
    std::vector<LineFault> injected;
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
