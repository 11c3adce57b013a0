#pragma once

#include "sim/cpu/Bus.h"

#include <array>
#include <cstdint>

namespace sim::test {

// Plain memory over the whole 16 KiB address space, for exercising the core
// on its own. Only addresses from ramFirst to ramLast count as RAM for
// running loops ahead (none unless a test sets them): the rest stands for
// memory the core must not take for plain.
class FlatBus final : public cpu::Bus {
public:
    std::uint8_t read(std::uint16_t address) override { return memory[address & 0x3FFF]; }
    void write(std::uint16_t address, std::uint8_t value) override {
        memory[address & 0x3FFF] = value;
    }
    [[nodiscard]] bool isRam(std::uint16_t address) const override {
        return address >= ramFirst && address <= ramLast;
    }

    std::array<std::uint8_t, 0x4000> memory{};
    std::uint16_t ramFirst = 1;
    std::uint16_t ramLast = 0;
};

} // namespace sim::test
