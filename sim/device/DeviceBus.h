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
class DeviceBus final : public cpu::Bus {
public:
    using Ram = std::array<std::uint8_t, memory_map::kRamLast - memory_map::kRamFirst + 1>;

    // The EEPROM's operations are timed, so the bus reads the clock of the
    // device that owns it.
    DeviceBus(Eeprom& eeprom, const Picoseconds& now) : eeprom_(eeprom), now_(now) {}

    std::uint8_t read(std::uint16_t address) override;
    void write(std::uint16_t address, std::uint8_t value) override;

    [[nodiscard]] Ram& ram() { return ram_; }
    [[nodiscard]] const Ram& ram() const { return ram_; }

    // Set when the EEPROM holds the bus; the device lets that time pass.
    std::optional<Picoseconds> takeHold() {
        const auto hold = hold_;
        hold_.reset();
        return hold;
    }

private:
    Eeprom& eeprom_;
    const Picoseconds& now_;
    Ram ram_{};
    std::optional<Picoseconds> hold_;
};

} // namespace sim
