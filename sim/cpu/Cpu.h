#pragma once

#include "sim/cpu/Bus.h"
#include "sim/cpu/Registers.h"

#include <cstdint>

namespace sim::cpu {

enum class RunState {
    Running,
    Waiting, // WAIT: clocks to the core stopped until an interrupt
    Stopped, // STOP: oscillator off until an interrupt
    Faulted, // met an opcode the part does not decode
};

// An HC05 core. It owns the registers and the fetch/stack mechanics; what each
// opcode does lives in the instruction table (InstructionSet.h).
class Cpu {
public:
    // The part's address bus is narrower than 16 bits; every address the core
    // forms is cut to the mask, and the vectors sit at its top.
    static constexpr std::uint16_t kDefaultAddressMask = 0x3FFF;
    static constexpr unsigned kInterruptCycles = 10;

    explicit Cpu(std::uint16_t addressMask = kDefaultAddressMask) : mask_(addressMask) {}

    // Power-on or external reset: stack pointer to its top, interrupts
    // masked, program counter from the reset vector.
    void reset(Bus& bus);

    // Takes a pending interrupt or executes one instruction. Returns the
    // cycles used, 0 when the core is halted and nothing wakes it.
    unsigned step(Bus& bus);

    [[nodiscard]] Registers& registers() { return regs_; }
    [[nodiscard]] const Registers& registers() const { return regs_; }
    [[nodiscard]] RunState state() const { return state_; }
    [[nodiscard]] std::uint16_t faultAddress() const { return faultAddress_; }

    // The IRQ pin, active low. Asserted means the pin is held low.
    void setIrqAsserted(bool asserted) { irqAsserted_ = asserted; }
    [[nodiscard]] bool irqAsserted() const { return irqAsserted_; }

    [[nodiscard]] std::uint16_t resetVector() const { return mask_ - 1; }
    [[nodiscard]] std::uint16_t swiVector() const { return mask_ - 3; }
    [[nodiscard]] std::uint16_t irqVector() const { return mask_ - 5; }

    // The pieces the instruction handlers and the device's resident routines
    // are built from.
    [[nodiscard]] std::uint16_t address(unsigned raw) const {
        return static_cast<std::uint16_t>(raw & mask_);
    }
    std::uint8_t fetch(Bus& bus);
    std::uint16_t fetchWord(Bus& bus);
    void push(Bus& bus, std::uint8_t value);
    std::uint8_t pull(Bus& bus);
    void pushProgramCounter(Bus& bus);
    void pullProgramCounter(Bus& bus);
    void enterInterrupt(Bus& bus, std::uint16_t vectorAddress);
    void halt(RunState state) { state_ = state; }
    // An undecoded opcode: the core stops where it met it.
    void fault() { state_ = RunState::Faulted; }

private:
    Registers regs_;
    std::uint16_t mask_;
    RunState state_ = RunState::Running;
    bool irqAsserted_ = false;
    std::uint16_t faultAddress_ = 0;
};

} // namespace sim::cpu
