#pragma once

#include "sim/device/Faults.h"
#include "sim/device/SimTime.h"

#include <array>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <optional>

namespace sim {

// Bits of the EEPROM control register at $001C.
namespace eeprom_control {
inline constexpr std::uint8_t kProgramVoltage = 0x01; // on: the latched operation runs
inline constexpr std::uint8_t kLatch = 0x02;          // stores to the array latch address/data
inline constexpr std::uint8_t kErase = 0x04;          // with the latch: byte erase, not program
inline constexpr std::uint8_t kImplemented = 0x07;
} // namespace eeprom_control

// The 256-byte EEPROM at $0400-$04FF and its control register.
//
// A cell changes only through the latch / program-voltage sequence: with the
// latch bit set, a store to the array latches the address and data instead of
// writing; turning the program voltage on starts the operation (erase or
// program, as chosen by the erase bit); turning it off again ends it. The
// operation takes effect only if the voltage stayed on for the full operation
// time; one cut short leaves the cell as it was.
//
// The erased state is $00 and programming can only set bits, so a cell holds
// exactly the written byte only after an erase followed by a programming
// pass. While the latch bit is set the array is cut off from the read path
// and every read gives $FF.
class Eeprom {
public:
    static constexpr std::size_t kCellCount = 256;
    static constexpr std::uint8_t kErased = 0x00;
    static constexpr std::uint8_t kReadWhileLatched = 0xFF;
    static constexpr std::chrono::milliseconds kOperationTimeMs{10};

    using Cells = std::array<std::uint8_t, kCellCount>;

    explicit Eeprom(CellFaults faults = {});

    [[nodiscard]] const Cells& cells() const { return cells_; }
    void setCells(const Cells& cells) { cells_ = cells; }
    void setCell(std::uint8_t offset, std::uint8_t value) { cells_[offset] = value; }

    // A read from the CPU, with what the staged faults make of it.
    std::uint8_t read(std::uint8_t offset);
    void write(std::uint8_t offset, std::uint8_t value);

    [[nodiscard]] std::uint8_t control() const { return control_; }
    // Returns the time until which the part holds the bus, when a slow cell's
    // programming ends before its staged time.
    std::optional<Picoseconds> writeControl(std::uint8_t value, Picoseconds now);

    // Power-on: the register clears and anything latched is forgotten.
    void reset();

private:
    std::optional<Picoseconds> endOperation(Picoseconds now);

    CellFaults faults_;
    Cells cells_{};
    std::uint8_t control_ = 0;
    std::optional<std::uint8_t> latchedOffset_;
    std::uint8_t latchedData_ = 0;
    bool operationErases_ = false;
    Picoseconds operationStart_{};
    // The cell whose erase-and-program sequence is under way, for slow cells.
    std::optional<std::uint8_t> sequenceCell_;
    Picoseconds sequenceStart_{};
    std::bitset<kCellCount> unstablePhase_;
};

} // namespace sim
