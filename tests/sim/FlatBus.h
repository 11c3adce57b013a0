#pragma once

#include "sim/cpu/Bus.h"

#include <array>
#include <cstdint>

namespace sim::test {

// Plain memory over the whole 16 KiB address space, for exercising the core
// on its own. Only a stretch a test marks counts as RAM for running loops
// ahead (none unless it does): the rest stands for memory the core must not
// take for plain, though it holds values all the same.
class FlatBus final : public cpu::Bus {
public:
    FlatBus() = default;
    // The marked RAM is a view into this bus's own memory.
    FlatBus(const FlatBus&) = delete;
    FlatBus& operator=(const FlatBus&) = delete;

    void markRam(std::uint16_t first, std::uint16_t last) {
        mapRam(std::span(memory).subspan(first, last - first + 1U), first);
    }

    std::array<std::uint8_t, 0x4000> memory{};

private:
    std::uint8_t readOther(std::uint16_t address) override { return memory[address & 0x3FFF]; }
    void writeOther(std::uint16_t address, std::uint8_t value) override {
        memory[address & 0x3FFF] = value;
    }
};

} // namespace sim::test
