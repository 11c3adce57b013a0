#include "sim/cpu/CountingLoop.h"

#include "sim/cpu/Cpu.h"
#include "sim/cpu/InstructionSet.h"
#include "sim/cpu/Registers.h"

#include <algorithm>

namespace sim::cpu {
namespace {

constexpr std::uint8_t kIncDirect = 0x3C;
constexpr std::uint8_t kBne = 0x26;
// The counting instruction and its address, BNE and its offset.
constexpr unsigned kPairLength = 4;
constexpr unsigned kPassesPerWrap = 256;

// "INC/DEC dir; BNE rel" at an address, all of it in RAM.
struct CountAndBranch {
    std::uint8_t counter;
    bool countsUp;
    std::uint16_t target;
    unsigned countCycles;
};

// Each byte is known to be RAM before it is read, so looking has no effect.
std::optional<CountAndBranch> countAndBranchAt(const Cpu& cpu, Bus& bus, std::uint16_t at) {
    const std::uint16_t counterAt = cpu.address(at + 1);
    const std::uint16_t branchAt = cpu.address(at + 2);
    const std::uint16_t offsetAt = cpu.address(at + 3);
    if (!bus.isRam(at) || !bus.isRam(counterAt) || !bus.isRam(branchAt) || !bus.isRam(offsetAt)) {
        return std::nullopt;
    }
    const std::uint8_t opcode = bus.read(at);
    const std::uint8_t counter = bus.read(counterAt);
    if (!countsInLoop(opcode) || bus.read(branchAt) != kBne || !bus.isRam(counter)) {
        return std::nullopt;
    }
    const auto offset = static_cast<std::int8_t>(bus.read(offsetAt));
    return CountAndBranch{counter, opcode == kIncDirect, cpu.address(at + kPairLength + offset),
                          instructionSet()[opcode].cycles};
}

// A counter inside the loop's code would change the code as it runs.
bool outside(const Cpu& cpu, std::uint8_t counter, std::uint16_t codeStart, unsigned codeLength) {
    return cpu.address(counter - codeStart) >= codeLength;
}

unsigned passesToZero(bool countsUp, std::uint8_t value) {
    const unsigned toZero = countsUp ? (kPassesPerWrap - value) % kPassesPerWrap : value;
    return toZero == 0 ? kPassesPerWrap : toZero;
}

} // namespace

unsigned CountingLoop::passesWithin(std::uint64_t cycleSlots) const {
    // Pass n's last instruction starts (n - 1) * passCycles + lastStart
    // cycles from now.
    if (cycleSlots <= lastStart) {
        return 0;
    }
    const std::uint64_t fit = (cycleSlots - lastStart - 1) / passCycles + 1;
    return fit < passes ? static_cast<unsigned>(fit) : passes;
}

std::optional<CountingLoop> findCountingLoop(const Cpu& cpu, Bus& bus) {
    const Registers& r = cpu.registers();
    if (cpu.state() != RunState::Running || (cpu.irqAsserted() && !r.flag(ccr::kInterruptMask))) {
        return std::nullopt;
    }
    const std::uint16_t pc = r.pc;
    const std::optional<CountAndBranch> here = countAndBranchAt(cpu, bus, pc);
    if (!here) {
        return std::nullopt;
    }
    const unsigned branchCycles = instructionSet()[kBne].cycles;

    if (here->target == pc && outside(cpu, here->counter, pc, kPairLength)) {
        CountingLoop loop;
        loop.counter = here->counter;
        loop.countsUp = here->countsUp;
        loop.passes = passesToZero(here->countsUp, bus.read(here->counter));
        loop.exits = true;
        loop.passCycles = here->countCycles + branchCycles;
        loop.lastStart = here->countCycles;
        return loop;
    }

    // The outer count of a wrapped loop, reached with the inner one just run
    // out: each pass that branches back runs the inner loop from zero, all
    // 256 of its passes, and comes back here. The pass that falls through is
    // left to stepping.
    const auto innerStart = cpu.address(pc - kPairLength);
    if (here->target != innerStart) {
        return std::nullopt;
    }
    const std::optional<CountAndBranch> inner = countAndBranchAt(cpu, bus, innerStart);
    if (!inner || inner->target != innerStart || inner->counter == here->counter ||
        !outside(cpu, inner->counter, innerStart, 2 * kPairLength) ||
        !outside(cpu, here->counter, innerStart, 2 * kPairLength) ||
        bus.read(inner->counter) != 0) {
        return std::nullopt;
    }
    const std::uint64_t innerPass = inner->countCycles + branchCycles;
    CountingLoop loop;
    loop.counter = here->counter;
    loop.countsUp = here->countsUp;
    loop.wrapsInner = true;
    loop.passes = passesToZero(here->countsUp, bus.read(here->counter)) - 1;
    loop.exits = false;
    loop.passCycles = here->countCycles + branchCycles + kPassesPerWrap * innerPass;
    loop.lastStart = loop.passCycles - branchCycles;
    return loop.passes > 0 ? std::optional(loop) : std::nullopt;
}

std::uint64_t runCountingLoop(Cpu& cpu, Bus& bus, const CountingLoop& loop, unsigned passes) {
    passes = std::min(passes, loop.passes);
    if (passes == 0) {
        return 0;
    }
    Registers& r = cpu.registers();
    const std::uint8_t before = bus.read(loop.counter);
    const auto after = static_cast<std::uint8_t>(loop.countsUp ? before + passes : before - passes);
    bus.write(loop.counter, after);
    // The last count decides the flags: the inner counter's return to zero
    // for a wrapped loop.
    r.setNegativeZero(loop.wrapsInner ? 0 : after);
    if (loop.exits && passes == loop.passes) {
        r.pc = cpu.address(r.pc + kPairLength);
    }
    return std::uint64_t{passes} * loop.passCycles;
}

} // namespace sim::cpu
