/*
 * Checks the Cpu one instruction at a time. Each InstructionCase places its code at kOrigin on a
 * FlatBus, pokes memory, loads the registers, runs one step, and compares the cycles, pc,
 * registers, flags, the listed memory bytes and that the core is still running. Further tests
 * cover WAIT and STOP halting until the IRQ pin is asserted, an IRQ held off by the mask, and
 * reset taking its vector.
 */
#include "FlatBus.h"
#include "sim/cpu/Cpu.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace sim::test {
namespace {

using cpu::Cpu;

// Chosen so that the two bytes of a return address differ.
constexpr std::uint16_t kOrigin = 0x0240;

// One-letter aliases for the condition-code bits let expectations read as E | C | N; E is in every
// expected cc, so the always-set bit is checked each time.
constexpr std::uint8_t C = cpu::ccr::kCarry;
constexpr std::uint8_t Z = cpu::ccr::kZero;
constexpr std::uint8_t N = cpu::ccr::kNegative;
constexpr std::uint8_t I = cpu::ccr::kInterruptMask;
constexpr std::uint8_t H = cpu::ccr::kHalfCarry;
constexpr std::uint8_t E = cpu::ccr::kAlwaysSet;

// One byte to place at an address before the step, or to expect there after it.
struct Poke {
    std::uint16_t address;
    std::uint8_t value;
};

// Cases name only the fields they change; the rest keep these defaults, so an expected state of {}
// means A and X are zero, cc is E alone and sp is 0xFF. Designated initialisers must follow
// declaration order, which is why cases write .a, .x, .cc, .sp in that sequence.
struct State {
    std::uint8_t a = 0;
    std::uint8_t x = 0;
    std::uint8_t cc = E;
    // 0xFF is the top of the stack, so the first pushed byte lands at 0x00FF.
    std::uint8_t sp = 0xFF;
};

// One instruction at kOrigin, executed once from `before`.
struct InstructionCase {
    // The defaults let most rows leave out the expected memory and the IRQ pin; rows in
    // instructionCases are positional and must match this parameter order.
    InstructionCase(std::string name, std::vector<std::uint8_t> code, State before,
                    std::vector<Poke> memory, State after, std::uint16_t pc, unsigned cycles,
                    std::vector<Poke> memoryAfter = {}, bool irqAsserted = false)
        : name(std::move(name)), code(std::move(code)), before(before), memory(std::move(memory)),
          after(after), pc(pc), cycles(cycles), memoryAfter(std::move(memoryAfter)),
          irqAsserted(irqAsserted) {}

    std::string name;
    std::vector<std::uint8_t> code;
    State before;
    std::vector<Poke> memory;
    State after;
    std::uint16_t pc;
    unsigned cycles;
    // Only these addresses are compared after the step; the rest of memory is not checked.
    std::vector<Poke> memoryAfter;
    // Applied to the pin before the step, so BIL and BIH see it while they run.
    bool irqAsserted;
};

// next(2) is 0x0242, the address after a two-byte instruction.
std::uint16_t next(unsigned length) {
    return kOrigin + length;
}

// A relative branch lands at the address after its own bytes plus the
// signed offset.
std::uint16_t branchTarget(unsigned length, int offset) {
    // branchTarget(2, -128) is 0x0240 + 2 - 128 = 0x01C2; the sum is taken as int and narrowed to
    // the 16-bit return type.
    return kOrigin + length + offset;
}

// The stacked return address after an instruction of this length.
Poke returnLow(unsigned length) {
    // The low byte is pushed first, at 0x00FF; after a three-byte instruction the return address
    // 0x0243 puts 0x43 there.
    return {0x00FF, static_cast<std::uint8_t>(next(length) & 0xFF)};
}
Poke returnHigh(unsigned length) {
    // The high byte goes one below, at 0x00FE; for 0x0243 that is 0x02.
    return {0x00FE, static_cast<std::uint8_t>(next(length) >> 8)};
}

// Rows give name, code, state before, memory before, state after, expected pc, cycles, then
// optionally memory after and the IRQ pin. The stack cases trace the push order: SWI puts pc low
// at 0x00FF, pc high at 0x00FE, X at 0x00FD, A at 0x00FC and cc at 0x00FB, leaving sp at 0xFA and
// taking the vector at 0x3FFC; RTI pops them back in reverse, and its expected cc shows E set even
// though the stacked byte lacks it.
std::vector<InstructionCase> instructionCases() {
    // Worked sums from the rows: the 8-bit offset 0xF0 plus X 0x20 reaches 0x0110; the 16-bit
    // offset 0x3FFF plus X 2 wraps to 0x0001; MUL of 0x34 by 0x12 gives 0x03A8, split as X 0x03
    // and A 0xA8 with H and C cleared; a JSR with sp at 0xC0 pushes its low byte at 0x00C0 and its
    // high byte at 0x00FF, leaving sp at 0xFE.
    return {
        // Loads in every addressing mode: the operand and the cycles differ.
        {"LDA immediate negative", {0xA6, 0x80}, {}, {}, {.a = 0x80, .cc = E | N}, next(2), 2},
        {"LDA immediate zero", {0xA6, 0x00}, {.a = 0x12}, {}, {.cc = E | Z}, next(2), 2},
        {"LDA direct", {0xB6, 0x50}, {}, {{0x0050, 0x42}}, {.a = 0x42}, next(2), 3},
        {"LDA extended", {0xC6, 0x12, 0x34}, {}, {{0x1234, 0x17}}, {.a = 0x17}, next(3), 4},
        {"LDA indexed 16-bit offset",
         {0xD6, 0x10, 0x00},
         {.x = 0x10},
         {{0x1010, 0x99}},
         {.a = 0x99, .x = 0x10, .cc = E | N},
         next(3),
         5},
        {"LDA indexed 8-bit offset carries into the high byte",
         {0xE6, 0xF0},
         {.x = 0x20},
         {{0x0110, 0x21}},
         {.a = 0x21, .x = 0x20},
         next(2),
         4},
        {"LDA indexed", {0xF6}, {.x = 0x60}, {{0x0060, 0x05}}, {.a = 0x05, .x = 0x60}, next(1), 3},
        {"LDA indexed 16-bit wraps at the top of the address space",
         {0xD6, 0x3F, 0xFF},
         {.x = 0x02},
         {{0x0001, 0x33}},
         {.a = 0x33, .x = 0x02},
         next(3),
         5},
        {"LDX immediate zero", {0xAE, 0x00}, {.x = 0x44}, {}, {.cc = E | Z}, next(2), 2},

        // Stores set N and Z from the stored value.
        {"STA direct",
         {0xB7, 0x60},
         {.a = 0x80},
         {},
         {.a = 0x80, .cc = E | N},
         next(2),
         4,
         {{0x0060, 0x80}}},
        {"STA extended",
         {0xC7, 0x04, 0x00},
         {.a = 0x01},
         {},
         {.a = 0x01},
         next(3),
         5,
         {{0x0400, 0x01}}},
        {"STA indexed 16-bit offset",
         {0xD7, 0x12, 0x00},
         {.a = 0x00, .x = 0x34},
         {},
         {.x = 0x34, .cc = E | Z},
         next(3),
         6,
         {{0x1234, 0x00}}},
        {"STA indexed 8-bit offset",
         {0xE7, 0x10},
         {.a = 0x07, .x = 0x50},
         {},
         {.a = 0x07, .x = 0x50},
         next(2),
         5,
         {{0x0060, 0x07}}},
        {"STX indexed", {0xFF}, {.x = 0x70}, {}, {.x = 0x70}, next(1), 4, {{0x0070, 0x70}}},

        // Arithmetic: carry, borrow and the half carry out of bit 3.
        {"ADD half carry", {0xAB, 0x08}, {.a = 0x08}, {}, {.a = 0x10, .cc = E | H}, next(2), 2},
        {"ADD carry out and zero",
         {0xAB, 0x01},
         {.a = 0xFF},
         {},
         {.cc = E | H | C | Z},
         next(2),
         2},
        {"ADC adds the carry",
         {0xA9, 0x00},
         {.a = 0x7F, .cc = E | C},
         {},
         {.a = 0x80, .cc = E | H | N},
         next(2),
         2},
        {"ADC direct", {0xB9, 0x50}, {.a = 0x01}, {{0x0050, 0x02}}, {.a = 0x03}, next(2), 3},
        {"SUB borrows", {0xA0, 0x01}, {.a = 0x00}, {}, {.a = 0xFF, .cc = E | C | N}, next(2), 2},
        {"SUB equal gives zero, no borrow",
         {0xA0, 0x42},
         {.a = 0x42, .cc = E | C},
         {},
         {.cc = E | Z},
         next(2),
         2},
        {"SBC subtracts the borrow",
         {0xA2, 0x00},
         {.a = 0x00, .cc = E | C},
         {},
         {.a = 0xFF, .cc = E | C | N},
         next(2),
         2},
        {"CMP equal leaves A", {0xA1, 0x10}, {.a = 0x10}, {}, {.a = 0x10, .cc = E | Z}, next(2), 2},
        {"CMP direct lower",
         {0xB1, 0x50},
         {.a = 0x52},
         {{0x0050, 0x57}},
         {.a = 0x52, .cc = E | C | N},
         next(2),
         3},
        {"CPX lower sets borrow",
         {0xA3, 0x20},
         {.x = 0x10},
         {},
         {.x = 0x10, .cc = E | C | N},
         next(2),
         2},
        {"MUL",
         {0x42},
         {.a = 0x34, .x = 0x12, .cc = E | H | C},
         {},
         {.a = 0xA8, .x = 0x03},
         next(1),
         11},

        // Logic.
        {"AND to zero", {0xA4, 0x0F}, {.a = 0xF0}, {}, {.cc = E | Z}, next(2), 2},
        {"BIT leaves A", {0xA5, 0x80}, {.a = 0x80}, {}, {.a = 0x80, .cc = E | N}, next(2), 2},
        {"EOR", {0xA8, 0xFF}, {.a = 0x0F}, {}, {.a = 0xF0, .cc = E | N}, next(2), 2},
        {"ORA", {0xAA, 0x01}, {.a = 0x00, .cc = E | Z}, {}, {.a = 0x01}, next(2), 2},

        // Read-modify-write on A, X and memory.
        {"NEGA nonzero sets carry",
         {0x40},
         {.a = 0x01},
         {},
         {.a = 0xFF, .cc = E | C | N},
         next(1),
         3},
        {"NEG direct of zero clears carry",
         {0x30, 0x50},
         {.cc = E | C},
         {{0x0050, 0x00}},
         {.cc = E | Z},
         next(2),
         5,
         {{0x0050, 0x00}}},
        {"COMX", {0x53}, {.x = 0x00}, {}, {.x = 0xFF, .cc = E | C | N}, next(1), 3},
        {"LSRA", {0x44}, {.a = 0x01, .cc = E | N}, {}, {.cc = E | C | Z}, next(1), 3},
        {"RORA takes carry into bit 7",
         {0x46},
         {.a = 0x02, .cc = E | C},
         {},
         {.a = 0x81, .cc = E | N},
         next(1),
         3},
        {"ASRA keeps the sign", {0x47}, {.a = 0x81}, {}, {.a = 0xC0, .cc = E | C | N}, next(1), 3},
        {"LSLA", {0x48}, {.a = 0x80}, {}, {.cc = E | C | Z}, next(1), 3},
        {"ROLA takes carry into bit 0",
         {0x49},
         {.a = 0x40, .cc = E | C},
         {},
         {.a = 0x81, .cc = E | N},
         next(1),
         3},
        {"DEC direct keeps carry",
         {0x3A, 0x50},
         {.cc = E | C},
         {{0x0050, 0x00}},
         {.cc = E | C | N},
         next(2),
         5,
         {{0x0050, 0xFF}}},
        {"INC indexed 8-bit offset",
         {0x6C, 0x05},
         {.x = 0x50},
         {{0x0055, 0x7F}},
         {.x = 0x50, .cc = E | N},
         next(2),
         6,
         {{0x0055, 0x80}}},
        {"INC indexed",
         {0x7C},
         {.x = 0x60},
         {{0x0060, 0xFF}},
         {.x = 0x60, .cc = E | Z},
         next(1),
         5,
         {{0x0060, 0x00}}},
        {"TST direct does not write",
         {0x3D, 0x50},
         {},
         {{0x0050, 0x00}},
         {.cc = E | Z},
         next(2),
         4,
         {{0x0050, 0x00}}},
        {"TST indexed 8-bit offset",
         {0x6D, 0x01},
         {.x = 0x4F},
         {{0x0050, 0x90}},
         {.x = 0x4F, .cc = E | N},
         next(2),
         5},
        {"TSTX", {0x5D}, {.x = 0x00}, {}, {.cc = E | Z}, next(1), 3},
        {"CLR indexed",
         {0x7F},
         {.x = 0x60, .cc = E | N},
         {{0x0060, 0x55}},
         {.x = 0x60, .cc = E | Z},
         next(1),
         5,
         {{0x0060, 0x00}}},
        {"CLRA", {0x4F}, {.a = 0x80, .cc = E | N | C}, {}, {.cc = E | Z | C}, next(1), 3},

        // Register and flag instructions.
        {"TAX leaves the flags", {0x97}, {.a = 0x00, .x = 0x55}, {}, {}, next(1), 2},
        {"TXA",
         {0x9F},
         {.x = 0x80, .cc = E | Z},
         {},
         {.a = 0x80, .x = 0x80, .cc = E | Z},
         next(1),
         2},
        {"CLC", {0x98}, {.cc = E | C | Z}, {}, {.cc = E | Z}, next(1), 2},
        {"SEC", {0x99}, {}, {}, {.cc = E | C}, next(1), 2},
        {"CLI", {0x9A}, {.cc = E | I}, {}, {}, next(1), 2},
        {"SEI", {0x9B}, {}, {}, {.cc = E | I}, next(1), 2},
        {"RSP", {0x9C}, {.sp = 0xC5}, {}, {.sp = 0xFF}, next(1), 2},
        {"NOP", {0x9D}, {.a = 1, .x = 2}, {}, {.a = 1, .x = 2}, next(1), 2},

        // Branches: the offset limits and each condition both ways.
        {"BRA +127", {0x20, 0x7F}, {}, {}, {}, branchTarget(2, 127), 3},
        {"BRA -128", {0x20, 0x80}, {}, {}, {}, branchTarget(2, -128), 3},
        {"BRA to itself", {0x20, 0xFE}, {}, {}, {}, kOrigin, 3},
        {"BRN", {0x21, 0x10}, {}, {}, {}, next(2), 3},
        {"BHI taken", {0x22, 0x10}, {}, {}, {}, branchTarget(2, 0x10), 3},
        {"BHI not taken on carry", {0x22, 0x10}, {.cc = E | C}, {}, {.cc = E | C}, next(2), 3},
        {"BLS taken on zero",
         {0x23, 0x10},
         {.cc = E | Z},
         {},
         {.cc = E | Z},
         branchTarget(2, 0x10),
         3},
        {"BLS not taken", {0x23, 0x10}, {}, {}, {}, next(2), 3},
        {"BCC taken", {0x24, 0xF0}, {}, {}, {}, branchTarget(2, -16), 3},
        {"BCS not taken", {0x25, 0xF0}, {}, {}, {}, next(2), 3},
        {"BNE not taken on zero", {0x26, 0x08}, {.cc = E | Z}, {}, {.cc = E | Z}, next(2), 3},
        {"BEQ taken", {0x27, 0x08}, {.cc = E | Z}, {}, {.cc = E | Z}, branchTarget(2, 8), 3},
        {"BHCC not taken", {0x28, 0x08}, {.cc = E | H}, {}, {.cc = E | H}, next(2), 3},
        {"BHCS taken", {0x29, 0x08}, {.cc = E | H}, {}, {.cc = E | H}, branchTarget(2, 8), 3},
        {"BPL not taken", {0x2A, 0x08}, {.cc = E | N}, {}, {.cc = E | N}, next(2), 3},
        {"BMI taken", {0x2B, 0x08}, {.cc = E | N}, {}, {.cc = E | N}, branchTarget(2, 8), 3},
        {"BMC taken", {0x2C, 0x08}, {}, {}, {}, branchTarget(2, 8), 3},
        {"BMS not taken", {0x2D, 0x08}, {}, {}, {}, next(2), 3},
        // The mask stays set so that the low pin is not taken as an interrupt.
        {"BIL taken while the pin is low",
         {0x2E, 0x08},
         {.cc = E | I},
         {},
         {.cc = E | I},
         branchTarget(2, 8),
         3,
         {},
         true},
        {"BIL not taken", {0x2E, 0x08}, {}, {}, {}, next(2), 3},
        {"BIH taken", {0x2F, 0x08}, {}, {}, {}, branchTarget(2, 8), 3},
        {"BIH not taken while the pin is low",
         {0x2F, 0x08},
         {.cc = E | I},
         {},
         {.cc = E | I},
         next(2),
         3,
         {},
         true},

        // Bit manipulation leaves the flags; bit tests put the bit in carry.
        {"BSET 7",
         {0x1E, 0x50},
         {.cc = E | Z},
         {{0x0050, 0x00}},
         {.cc = E | Z},
         next(2),
         5,
         {{0x0050, 0x80}}},
        {"BCLR 0", {0x11, 0x50}, {}, {{0x0050, 0xFF}}, {}, next(2), 5, {{0x0050, 0xFE}}},
        {"BSET 2 on the EEPROM control register",
         {0x14, 0x1C},
         {},
         {{0x001C, 0x02}},
         {},
         next(2),
         5,
         {{0x001C, 0x06}}},
        {"BRSET 3 taken sets carry",
         {0x06, 0x50, 0x05},
         {},
         {{0x0050, 0x08}},
         {.cc = E | C},
         branchTarget(3, 5),
         5},
        {"BRSET 3 not taken clears carry",
         {0x06, 0x50, 0x05},
         {.cc = E | C},
         {{0x0050, 0xF7}},
         {},
         next(3),
         5},
        {"BRCLR 0 to itself", {0x01, 0x50, 0xFD}, {.cc = E | C}, {{0x0050, 0xFE}}, {}, kOrigin, 5},
        {"BRCLR 7 not taken sets carry",
         {0x0F, 0x50, 0x80},
         {},
         {{0x0050, 0x80}},
         {.cc = E | C},
         next(3),
         5},
        {"BRSET 0 -128",
         {0x00, 0x50, 0x80},
         {},
         {{0x0050, 0x01}},
         {.cc = E | C},
         branchTarget(3, -128),
         5},

        // Jumps and subroutines. The return address goes on the stack low
        // byte first, so the low byte sits at the higher address.
        {"JMP extended", {0xCC, 0x12, 0x34}, {}, {}, {}, 0x1234, 3},
        {"JMP direct", {0xBC, 0x80}, {}, {}, {}, 0x0080, 2},
        {"JMP indexed", {0xFC}, {.x = 0x51}, {}, {.x = 0x51}, 0x0051, 2},
        {"JMP indexed 16-bit offset", {0xDC, 0x10, 0x00}, {.x = 0x01}, {}, {.x = 0x01}, 0x1001, 4},
        {"JSR extended",
         {0xCD, 0x3F, 0x02},
         {},
         {},
         {.sp = 0xFD},
         0x3F02,
         6,
         {returnLow(3), returnHigh(3)}},
        {"JSR direct",
         {0xBD, 0xCA},
         {},
         {},
         {.sp = 0xFD},
         0x00CA,
         5,
         {returnLow(2), returnHigh(2)}},
        {"JSR indexed 8-bit offset",
         {0xED, 0x02},
         {.x = 0x50},
         {},
         {.x = 0x50, .sp = 0xFD},
         0x0052,
         6,
         {returnLow(2), returnHigh(2)}},
        {"JSR indexed",
         {0xFD},
         {.x = 0x51},
         {},
         {.x = 0x51, .sp = 0xFD},
         0x0051,
         5,
         {returnLow(1), returnHigh(1)}},
        {"JSR indexed 16-bit offset",
         {0xDD, 0x01, 0x00},
         {.x = 0x05},
         {},
         {.x = 0x05, .sp = 0xFD},
         0x0105,
         7,
         {returnLow(3), returnHigh(3)}},
        {"BSR backwards",
         {0xAD, 0xFC},
         {},
         {},
         {.sp = 0xFD},
         branchTarget(2, -4),
         6,
         {returnLow(2), returnHigh(2)}},
        {"JSR with the stack at its bottom wraps to the top",
         {0xCD, 0x12, 0x34},
         {.sp = 0xC0},
         {},
         {.sp = 0xFE},
         0x1234,
         6,
         {{0x00C0, returnLow(3).value}, {0x00FF, returnHigh(3).value}}},
        {"RTS", {0x81}, {.sp = 0xFD}, {{0x00FE, 0x12}, {0x00FF, 0x34}}, {.sp = 0xFF}, 0x1234, 6},
        {"SWI stacks everything and masks",
         {0x83},
         {.a = 0xAA, .x = 0xBB, .cc = E | C},
         {{0x3FFC, 0x20}, {0x3FFD, 0x00}},
         {.a = 0xAA, .x = 0xBB, .cc = E | C | I, .sp = 0xFA},
         0x2000,
         10,
         {returnLow(1), returnHigh(1), {0x00FD, 0xBB}, {0x00FC, 0xAA}, {0x00FB, E | C}}},
        {"RTI unstacks everything",
         {0x80},
         {.cc = E | I, .sp = 0xFA},
         {{0x00FB, Z | N}, {0x00FC, 0x11}, {0x00FD, 0x22}, {0x00FE, 0x12}, {0x00FF, 0x34}},
         {.a = 0x11, .x = 0x22, .cc = E | Z | N},
         0x1234,
         9},
    };
}

// Prints only the case name, so a failing parameter is identified by it in gtest's output.
void PrintTo(const InstructionCase& c, std::ostream* os) {
    *os << c.name;
}

class InstructionTest : public ::testing::TestWithParam<InstructionCase> {};

TEST_P(InstructionTest, ResultFlagsAndCycles) {
    const InstructionCase& c = GetParam();
    FlatBus bus;
    // The instruction bytes go first; a poke at one of their addresses would overwrite them.
    for (std::size_t i = 0; i < c.code.size(); ++i) {
        bus.memory[kOrigin + i] = c.code[i];
    }
    for (const Poke& p : c.memory) {
        bus.memory[p.address] = p.value;
    }
    Cpu core;
    // In the cases that assert the pin, the mask stays set, so the step runs the instruction
    // rather than taking an interrupt.
    core.setIrqAsserted(c.irqAsserted);
    // A reference, so the checks after the step read the core's live registers.
    cpu::Registers& r = core.registers();
    // The braces follow the register order a, x, sp, cc, pc, which differs from State's order of
    // cc before sp; each field is named from before so none is swapped.
    r = {c.before.a, c.before.x, c.before.sp, c.before.cc, kOrigin};

    // One step runs one instruction and returns the cycles it took.
    const unsigned cycles = core.step(bus);

    EXPECT_EQ(cycles, c.cycles);
    EXPECT_EQ(r.pc, c.pc);
    EXPECT_EQ(r.a, c.after.a);
    EXPECT_EQ(r.x, c.after.x);
    // On a mismatch the flag bytes are shown in hex, where single bits are easier to read.
    EXPECT_EQ(r.cc, c.after.cc) << std::hex << "cc 0x" << int(r.cc) << " expected 0x"
                                << int(c.after.cc);
    EXPECT_EQ(r.sp, c.after.sp);
    for (const Poke& p : c.memoryAfter) {
        EXPECT_EQ(bus.memory[p.address], p.value) << std::hex << "at $" << p.address;
    }
    // No case halts the core, so every one must leave it running.
    EXPECT_EQ(core.state(), cpu::RunState::Running);
}

// gtest allows only letters, digits and underscores in parameter names, so every other character
// becomes '_': "BRA +127" gives "BRA__127". The mapped names must stay unique, or instantiation
// fails.
std::string caseName(const ::testing::TestParamInfo<InstructionCase>& info) {
    std::string name;
    for (char ch : info.param.name) {
        // The cast to unsigned char keeps isalnum defined for characters above 0x7F.
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Hc05, InstructionTest, ::testing::ValuesIn(instructionCases()), caseName);

// The low-power instructions open the mask and halt; only an interrupt
// brings the core back, through the IRQ vector.
TEST(CpuInterrupt, WaitAndStopHaltUntilTheIrqPin) {
    // Both low-power opcodes go through the same sequence; only the halted state differs.
    for (const std::uint8_t opcode : {0x8F /* WAIT */, 0x8E /* STOP */}) {
        FlatBus bus;
        bus.memory[kOrigin] = opcode;
        // The IRQ vector is stored high byte first, so 0x25 then 0x00 sends the core to 0x2500.
        bus.memory[0x3FFA] = 0x25;
        bus.memory[0x3FFB] = 0x00;
        Cpu core;
        core.registers().pc = kOrigin;

        // The halting instruction itself takes 2 cycles.
        EXPECT_EQ(core.step(bus), 2U);
        EXPECT_EQ(core.state(), opcode == 0x8F ? cpu::RunState::Waiting : cpu::RunState::Stopped);
        // The mask set at construction is cleared by WAIT and STOP, so a later IRQ can be taken.
        EXPECT_FALSE(core.registers().flag(I));
        // A halted core returns 0 cycles while no interrupt is due.
        EXPECT_EQ(core.step(bus), 0U) << "nothing happens without an interrupt";

        core.setIrqAsserted(true);
        // With the pin asserted and the mask clear, the step takes the interrupt and reports
        // kInterruptCycles.
        EXPECT_EQ(core.step(bus), Cpu::kInterruptCycles);
        EXPECT_EQ(core.state(), cpu::RunState::Running);
        EXPECT_EQ(core.registers().pc, 0x2500);
        // Taking the interrupt sets the mask again.
        EXPECT_TRUE(core.registers().flag(I));
        // The stacked low byte is 0x41, from 0x0241, the address after the one-byte WAIT or STOP.
        EXPECT_EQ(bus.memory[0x00FF], (kOrigin + 1) & 0xFF) << "returns after the WAIT/STOP";
    }
}

TEST(CpuInterrupt, MaskedIrqWaits) {
    FlatBus bus;
    bus.memory[kOrigin] = 0x9D; // NOP
    Cpu core;
    // A fresh Cpu has the mask set, so the asserted pin must not interrupt.
    core.registers().pc = kOrigin; // reset state: mask set
    core.setIrqAsserted(true);
    // The NOP runs in its 2 cycles and pc moves past it, showing the interrupt was not taken.
    EXPECT_EQ(core.step(bus), 2U);
    EXPECT_EQ(core.registers().pc, kOrigin + 1);
}

TEST(CpuReset, TakesTheResetVectorWithTheStackAtTheTop) {
    FlatBus bus;
    // The reset vector, high byte first, points at 0x3F10.
    bus.memory[0x3FFE] = 0x3F;
    bus.memory[0x3FFF] = 0x10;
    Cpu core;
    // sp and cc start away from their reset values, so the checks below show that reset changes
    // them.
    core.registers().sp = 0xC3;
    core.registers().cc = E;
    core.reset(bus);
    EXPECT_EQ(core.registers().pc, 0x3F10);
    // The stack pointer returns to the top whatever it held before.
    EXPECT_EQ(core.registers().sp, 0xFF);
    EXPECT_TRUE(core.registers().flag(I));
}

} // namespace
} // namespace sim::test
