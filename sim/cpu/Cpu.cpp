/*
 * Runs the simulated core. reset loads the stack top, masks interrupts and takes the start address
 * from the reset vector. step either takes a pending unmasked IRQ or decodes one opcode through
 * the instruction table and returns its cycles. The fetch, stack and program-counter helpers are
 * what the table's handlers call, and every address they form is passed through address() so it
 * stays within the mask.
 */
#include "sim/cpu/Cpu.h"

#include "sim/cpu/InstructionSet.h"

namespace sim::cpu {

void Cpu::reset(Bus& bus) {
    regs_.sp = kStackTop;
    regs_.cc = ccr::kAlwaysSet | ccr::kInterruptMask;
    state_ = RunState::Running;
    const std::uint16_t vector = resetVector();
    // Vectors hold the high byte first, then the low byte.
    regs_.pc = address((bus.read(vector) << 8) | bus.read(address(vector + 1)));
}

unsigned Cpu::step(Bus& bus) {
    if (state_ == RunState::Faulted) {
        return 0;
    }
    // The pin is level-sensitive here; a masked request waits, and it is also
    // what brings a WAIT or STOP back to life (both clear the mask on entry).
    if (irqAsserted_ && !regs_.flag(ccr::kInterruptMask)) {
        state_ = RunState::Running;
        enterInterrupt(bus, irqVector());
        return kInterruptCycles;
    }
    if (state_ != RunState::Running) {
        return 0;
    }
    // Kept so that a fault can put the program counter back on the undecoded opcode rather than
    // past it.
    const std::uint16_t opcodeAddress = regs_.pc;
    const Instruction& instruction = instructionSet()[fetch(bus)];
    instruction.execute(*this, bus);
    if (state_ == RunState::Faulted) {
        faultAddress_ = opcodeAddress;
        regs_.pc = opcodeAddress;
        return 0;
    }
    return instruction.cycles;
}

std::uint8_t Cpu::fetch(Bus& bus) {
    const std::uint8_t value = bus.read(regs_.pc);
    regs_.pc = address(regs_.pc + 1);
    return value;
}

std::uint16_t Cpu::fetchWord(Bus& bus) {
    const std::uint8_t high = fetch(bus);
    return static_cast<std::uint16_t>((high << 8) | fetch(bus));
}

void Cpu::push(Bus& bus, std::uint8_t value) {
    bus.write(regs_.sp, value);
    // The kStackWindow bits are forced on and only the remaining bits count down, so the pointer
    // wraps within the stack area instead of leaving it.
    regs_.sp = static_cast<std::uint8_t>(kStackWindow | ((regs_.sp - 1) & ~kStackWindow));
}

std::uint8_t Cpu::pull(Bus& bus) {
    // Pre-increment mirrors push's post-decrement, so a pull reads back the last byte pushed.
    regs_.sp = static_cast<std::uint8_t>(kStackWindow | ((regs_.sp + 1) & ~kStackWindow));
    return bus.read(regs_.sp);
}

// The low byte goes first, so it ends up at the higher address.
void Cpu::pushProgramCounter(Bus& bus) {
    push(bus, static_cast<std::uint8_t>(regs_.pc & 0xFF));
    push(bus, static_cast<std::uint8_t>(regs_.pc >> 8));
}

void Cpu::pullProgramCounter(Bus& bus) {
    const std::uint8_t high = pull(bus);
    regs_.pc = address((high << 8) | pull(bus));
}

void Cpu::enterInterrupt(Bus& bus, std::uint16_t vectorAddress) {
    // Pushes PC, X, A and then CC, the reverse of RTI's pull order; the mask is set only after CC
    // is stacked, so RTI restores the mask as it was before the interrupt.
    pushProgramCounter(bus);
    push(bus, regs_.x);
    push(bus, regs_.a);
    push(bus, regs_.cc);
    regs_.setFlag(ccr::kInterruptMask, true);
    regs_.pc = address((bus.read(vectorAddress) << 8) | bus.read(address(vectorAddress + 1)));
}

} // namespace sim::cpu
