#pragma once

#include "sim/cpu/Bus.h"

#include <array>
#include <cstdint>

namespace sim::test {

// Plain memory over the whole 16 KiB address space, for exercising the core
// on its own.
class FlatBus final : public cpu::Bus {
public:
    std::uint8_t read(std::uint16_t address) override { return memory[address & 0x3FFF]; }
    void write(std::uint16_t address, std::uint8_t value) override {
        memory[address & 0x3FFF] = value;
    }

    std::array<std::uint8_t, 0x4000> memory{};
};

} // namespace sim::test
