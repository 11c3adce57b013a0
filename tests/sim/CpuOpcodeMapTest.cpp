#include "FlatBus.h"
#include "sim/cpu/Cpu.h"
#include "sim/cpu/InstructionSet.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>

namespace sim::test {
namespace {

// Cycles of every opcode as the HC05 opcode map lays them out: row = high
// nibble, column = low nibble, 0 = not an instruction. Written down from the
// family's reference opcode map, independently of how the instruction table
// is put together, and checked against a second published HC05 table.
// clang-format off
constexpr std::array<std::array<std::uint8_t, 16>, 16> kOpcodeMapCycles = {{
    /* 0 BRSET/BRCLR */ {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
    /* 1 BSET/BCLR   */ {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
    /* 2 branches    */ {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
    /* 3 direct      */ {5, 0, 0, 5, 5, 0, 5, 5, 5, 5, 5, 0, 5, 4, 0, 5},
    /* 4 A, MUL      */ {3, 0, 11, 3, 3, 0, 3, 3, 3, 3, 3, 0, 3, 3, 0, 3},
    /* 5 X           */ {3, 0, 0, 3, 3, 0, 3, 3, 3, 3, 3, 0, 3, 3, 0, 3},
    /* 6 X+8         */ {6, 0, 0, 6, 6, 0, 6, 6, 6, 6, 6, 0, 6, 5, 0, 6},
    /* 7 X           */ {5, 0, 0, 5, 5, 0, 5, 5, 5, 5, 5, 0, 5, 4, 0, 5},
    /* 8 control     */ {9, 6, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2},
    /* 9 control     */ {0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 0, 2},
    /* A immediate   */ {2, 2, 2, 2, 2, 2, 2, 0, 2, 2, 2, 2, 0, 6, 2, 0},
    /* B direct      */ {3, 3, 3, 3, 3, 3, 3, 4, 3, 3, 3, 3, 2, 5, 3, 4},
    /* C extended    */ {4, 4, 4, 4, 4, 4, 4, 5, 4, 4, 4, 4, 3, 6, 4, 5},
    /* D X+16        */ {5, 5, 5, 5, 5, 5, 5, 6, 5, 5, 5, 5, 4, 7, 5, 6},
    /* E X+8         */ {4, 4, 4, 4, 4, 4, 4, 5, 4, 4, 4, 4, 3, 6, 4, 5},
    /* F X           */ {3, 3, 3, 3, 3, 3, 3, 4, 3, 3, 3, 3, 2, 5, 3, 4},
}};
// clang-format on

std::uint8_t mapCycles(unsigned opcode) {
    return kOpcodeMapCycles[opcode >> 4][opcode & 0x0F];
}

TEST(OpcodeMap, EveryOpcodeHasTheCyclesOfTheReferenceMap) {
    const auto& set = cpu::instructionSet();
    unsigned legal = 0;
    for (unsigned op = 0; op < 256; ++op) {
        EXPECT_EQ(set[op].cycles, mapCycles(op))
            << std::hex << "opcode 0x" << op << " " << set[op].mnemonic;
        EXPECT_EQ(set[op].legal(), mapCycles(op) != 0) << std::hex << "opcode 0x" << op;
        legal += set[op].legal() ? 1 : 0;
    }
    EXPECT_EQ(legal, 210U) << "the HC05 decodes 210 opcodes";
}

TEST(OpcodeMap, AnUndecodedOpcodeStopsTheCoreWhereItStands) {
    constexpr std::uint16_t kAt = 0x0200;
    for (unsigned op = 0; op < 256; ++op) {
        if (mapCycles(op) != 0) {
            continue;
        }
        FlatBus bus;
        bus.memory[kAt] = static_cast<std::uint8_t>(op);
        bus.memory[kAt + 1] = 0x9D;
        cpu::Cpu core;
        core.registers().pc = kAt;
        EXPECT_EQ(core.step(bus), 0U) << std::hex << "opcode 0x" << op;
        EXPECT_EQ(core.state(), cpu::RunState::Faulted) << std::hex << "opcode 0x" << op;
        EXPECT_EQ(core.faultAddress(), kAt);
        EXPECT_EQ(core.registers().pc, kAt);
        EXPECT_EQ(core.step(bus), 0U) << "stays stopped";
    }
}

} // namespace
} // namespace sim::test
