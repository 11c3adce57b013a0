#pragma once

#include "sim/cpu/Bus.h"
#include "sim/device/Eeprom.h"
#include "sim/device/MemoryMap.h"
#include "sim/device/SimTime.h"

#include <array>
#include <cstdint>
#include <optional>

namespace sim {

// The part's memory map as the core sees it: I/O registers (of which only
// the EEPROM control register is modelled), RAM, the EEPROM array and the
// resident ROM. Unmapped addresses read $00 and ignore writes.
//
// A view over the device's parts, made for each run of the core: the device
// itself then holds no references into itself and copies as a plain value.
class DeviceBus final : public cpu::Bus {
public:
    using Ram = std::array<std::uint8_t, memory_map::kRamLast - memory_map::kRamFirst + 1>;

    // The EEPROM's operations are timed, so the bus reads the clock of the
    // device that owns it.
    DeviceBus(Ram& ram, Eeprom& eeprom, const Picoseconds& now) : eeprom_(eeprom), now_(now) {
        mapRam(ram, memory_map::kRamFirst);
    }

    // Set when the EEPROM holds the bus; the device lets that time pass.
    std::optional<Picoseconds> takeHold() {
        const auto hold = hold_;
        hold_.reset();
        return hold;
    }

private:
    std::uint8_t readOther(std::uint16_t address) override;
    void writeOther(std::uint16_t address, std::uint8_t value) override;

    Eeprom& eeprom_;
    const Picoseconds& now_;
    std::optional<Picoseconds> hold_;
};

} // namespace sim
