#include "sim/cpu/CountingLoop.h"

#include "FlatBus.h"
#include "sim/cpu/Cpu.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace sim::test {
namespace {

using cpu::Cpu;

constexpr std::uint16_t kRamFirst = 0x0050;
constexpr std::uint16_t kRamLast = 0x00FF;
constexpr std::uint16_t kCode = 0x0080;
constexpr std::uint8_t kFine = 0xC0;
constexpr std::uint8_t kCoarse = 0xC1;
constexpr std::uint8_t kIrqMask = cpu::ccr::kInterruptMask;

struct Poke {
    std::uint16_t address;
    std::uint8_t value;
};

struct LoopCase {
    std::string name;
    std::vector<std::uint8_t> code; // placed at kCode
    std::vector<Poke> memory;
    std::uint16_t pc = kCode;
    // What findCountingLoop should make of it: nothing, or this many passes.
    std::optional<unsigned> passes;
    bool irqPending = false;
    std::uint16_t ramFirst = kRamFirst;
};

void PrintTo(const LoopCase& c, std::ostream* os) {
    *os << c.name;
}

// INC fine / BNE back, then INC coarse / BNE back to the first: the
// standard loader's delay.
const std::vector<std::uint8_t> kWrapped = {0x3C,    kFine, 0x26, 0xFC, 0x3C,
                                            kCoarse, 0x26,  0xF8, 0x9D};
const std::vector<std::uint8_t> kIncLoop = {0x3C, kFine, 0x26, 0xFC, 0x9D};
const std::vector<std::uint8_t> kDecLoop = {0x3A, kFine, 0x26, 0xFC, 0x9D};

std::vector<LoopCase> loopCases() {
    return {
        {"IncFromZero", kIncLoop, {}, kCode, 256},
        {"IncFromNonZero", kIncLoop, {{kFine, 0x37}}, kCode, 0x100 - 0x37},
        {"IncFromFF", kIncLoop, {{kFine, 0xFF}}, kCode, 1},
        {"DecFromNonZero", kDecLoop, {{kFine, 5}}, kCode, 5},
        {"DecFromZero", kDecLoop, {}, kCode, 256},
        // At the outer count with the inner one run out: every pass that
        // branches back; the one that falls through is stepped.
        {"WrappedFromZero", kWrapped, {}, kCode + 4, 255},
        {"WrappedFromNonZero", kWrapped, {{kCoarse, 0xF0}}, kCode + 4, 15},
        {"WrappedAtItsLastPass", kWrapped, {{kCoarse, 0xFF}}, kCode + 4, std::nullopt},
        {"WrappedWithTheInnerCountNotRunOut", kWrapped, {{kFine, 3}}, kCode + 4, std::nullopt},
        {"WrappedEnteredAtTheInnerLoop", kWrapped, {{kFine, 3}}, kCode, 0x100 - 3},
        {"BranchLeadsElsewhere", {0x3C, kFine, 0x26, 0xFA}, {}, kCode, std::nullopt},
        {"NotACountingInstruction", {0x3D, kFine, 0x26, 0xFC}, {}, kCode, std::nullopt},
        {"CounterIsTheLoopsOwnCode", {0x3C, 0x83, 0x26, 0xFC}, {}, kCode, std::nullopt},
        // The EEPROM control register, say: counting it would program.
        {"CounterOutsideRam", {0x3C, 0x1C, 0x26, 0xFC}, {}, kCode, std::nullopt},
        {"CodeOutsideRam", kIncLoop, {}, kCode, std::nullopt, false, kCode + 2},
        {"InterruptDue", kIncLoop, {}, kCode, std::nullopt, true},
    };
}

struct Machine {
    FlatBus bus;
    Cpu cpu;
};

void load(Machine& m, const LoopCase& c) {
    m.bus.markRam(c.ramFirst, kRamLast);
    for (std::size_t k = 0; k < c.code.size(); ++k) {
        m.bus.memory[kCode + k] = c.code[k];
    }
    for (const Poke& p : c.memory) {
        m.bus.memory[p.address] = p.value;
    }
    m.cpu.registers().pc = c.pc;
    m.cpu.registers().cc = cpu::ccr::kAlwaysSet | (c.irqPending ? 0 : kIrqMask);
    m.cpu.setIrqAsserted(c.irqPending);
}

// Instructions start while fewer than `budget` cycles have passed, one at a
// time or, when `ahead`, with counting loops run ahead; the cycles used.
std::uint64_t run(Machine& m, std::uint64_t budget, bool ahead) {
    std::uint64_t cycles = 0;
    while (cycles < budget) {
        if (ahead) {
            if (const auto loop = cpu::findCountingLoop(m.cpu, m.bus)) {
                const std::uint64_t used =
                    cpu::runCountingLoop(m.cpu, m.bus, *loop, loop->passesWithin(budget - cycles));
                if (used > 0) {
                    cycles += used;
                    continue;
                }
            }
        }
        const unsigned used = m.cpu.step(m.bus);
        if (used == 0) {
            break;
        }
        cycles += used;
    }
    return cycles;
}

void expectSame(const Machine& stepped, std::uint64_t steppedCycles, const Machine& ahead,
                std::uint64_t aheadCycles) {
    EXPECT_EQ(aheadCycles, steppedCycles);
    EXPECT_EQ(ahead.cpu.registers().pc, stepped.cpu.registers().pc);
    EXPECT_EQ(ahead.cpu.registers().cc, stepped.cpu.registers().cc);
    EXPECT_EQ(ahead.cpu.registers().a, stepped.cpu.registers().a);
    EXPECT_EQ(ahead.cpu.registers().x, stepped.cpu.registers().x);
    EXPECT_EQ(ahead.cpu.registers().sp, stepped.cpu.registers().sp);
    EXPECT_EQ(ahead.bus.memory, stepped.bus.memory);
}

class CountingLoopCase : public ::testing::TestWithParam<LoopCase> {};

TEST_P(CountingLoopCase, IsFoundOnlyWhereItMayRunAhead) {
    Machine m;
    load(m, GetParam());
    const std::optional<cpu::CountingLoop> loop = cpu::findCountingLoop(m.cpu, m.bus);
    ASSERT_EQ(loop.has_value(), GetParam().passes.has_value());
    if (loop) {
        EXPECT_EQ(loop->passes, *GetParam().passes);
    }
}

// Up to the end of the code, and up to budgets that end inside a pass, on
// the boundary of one and inside the inner loop of a wrapped one: the
// instruction starting right at the budget's end is the first one not run.
TEST_P(CountingLoopCase, RunsAheadExactlyAsSteppingWould) {
    for (const std::uint64_t budget : {1ULL, 5ULL, 6ULL, 8ULL, 9ULL, 13ULL, 100ULL, 2055ULL,
                                       2056ULL, 2057ULL, 4117ULL, 30'000ULL, 600'000ULL}) {
        SCOPED_TRACE("budget " + std::to_string(budget));
        Machine stepped;
        load(stepped, GetParam());
        Machine ahead;
        load(ahead, GetParam());
        const std::uint64_t steppedCycles = run(stepped, budget, false);
        const std::uint64_t aheadCycles = run(ahead, budget, true);
        expectSame(stepped, steppedCycles, ahead, aheadCycles);
    }
}

INSTANTIATE_TEST_SUITE_P(Loops, CountingLoopCase, ::testing::ValuesIn(loopCases()),
                         [](const auto& info) { return info.param.name; });

// The whole of the standard loader's delay goes in three moves and two
// steps: inner loop, outer passes, inner loop, last outer pass.
TEST(CountingLoop, TheLoadersDelayTakesAHandfulOfMoves) {
    Machine m;
    load(m, {"Delay", kWrapped, {}, kCode, 0});
    int moves = 0;
    std::uint64_t cycles = 0;
    while (m.cpu.registers().pc != kCode + 8) {
        ASSERT_LT(++moves, 10);
        if (const auto loop = cpu::findCountingLoop(m.cpu, m.bus)) {
            cycles += cpu::runCountingLoop(m.cpu, m.bus, *loop, loop->passes);
        } else {
            cycles += m.cpu.step(m.bus);
        }
    }
    EXPECT_EQ(cycles, 256 * 256 * 8 + 256 * 8);
    EXPECT_EQ(m.bus.memory[kFine], 0);
    EXPECT_EQ(m.bus.memory[kCoarse], 0);
}

} // namespace
} // namespace sim::test
