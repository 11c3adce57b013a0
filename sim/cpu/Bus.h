#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace sim::cpu {

// What the core sees of the world: one read and one write per bus cycle that
// touches memory. The device decides what lives at each address, so the core
// stays ignorant of RAM, EEPROM, ROM and registers alike.
//
// Plain RAM is where nearly every access goes (the code the part is sent
// runs there, and the stack is there), so a device hands its RAM over once
// and those accesses take a short, direct way; everything else goes to the
// device's own readOther and writeOther.
class Bus {
public:
    virtual ~Bus() = default;

    std::uint8_t read(std::uint16_t address) {
        return isRam(address) ? ram_[address - ramFirst_] : readOther(address);
    }
    void write(std::uint16_t address, std::uint8_t value) {
        if (isRam(address)) {
            ram_[address - ramFirst_] = value;
        } else {
            writeOther(address, value);
        }
    }

    // Plain RAM: a read gives back what was last written, only the core
    // changes it, and neither a read nor a write does anything else. Only
    // code and data there may be run ahead of time (see CountingLoop.h).
    [[nodiscard]] bool isRam(std::uint16_t address) const {
        return static_cast<std::size_t>(address - ramFirst_) < ram_.size();
    }

protected:
    Bus() = default;
    Bus(const Bus&) = default;
    Bus& operator=(const Bus&) = default;

    // The RAM from address `first` on.
    void mapRam(std::span<std::uint8_t> ram, std::uint16_t first) {
        ram_ = ram;
        ramFirst_ = first;
    }

    virtual std::uint8_t readOther(std::uint16_t address) = 0;
    virtual void writeOther(std::uint16_t address, std::uint8_t value) = 0;

private:
    std::span<std::uint8_t> ram_;
    std::uint16_t ramFirst_ = 0;
};

} // namespace sim::cpu
