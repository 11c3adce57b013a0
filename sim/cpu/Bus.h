#pragma once

#include <cstdint>

namespace sim::cpu {

// What the core sees of the world: one read and one write per bus cycle that
// touches memory. The device decides what lives at each address, so the core
// stays ignorant of RAM, EEPROM, ROM and registers alike.
class Bus {
public:
    virtual ~Bus() = default;
    virtual std::uint8_t read(std::uint16_t address) = 0;
    virtual void write(std::uint16_t address, std::uint8_t value) = 0;

    // Plain RAM: a read gives back what was last written, only the core
    // changes it, and neither a read nor a write does anything else. Only
    // code and data there may be run ahead of time (see CountingLoop.h).
    [[nodiscard]] virtual bool isRam(std::uint16_t /*address*/) const { return false; }
};

} // namespace sim::cpu
