/*
 * Builds, at compile time, the 256-entry table that maps each opcode to a mnemonic, an addressing
 * mode, a cycle count and a handler. Cpu::step fetches an opcode and calls that entry's handler,
 * which fetches its own operand bytes through the core and so leaves the PC past the whole
 * instruction. Handlers are templates instantiated per mode and per operation, so one arithmetic
 * or read-modify-write function serves every row of its column. Any slot left unassigned keeps a
 * handler that faults the core.
 */
#include "sim/cpu/InstructionSet.h"

#include "sim/cpu/Cpu.h"
#include "sim/cpu/Registers.h"

#include <utility>

namespace sim::cpu {
namespace {

using Table = std::array<Instruction, 256>;

// ---------------------------------------------------------------- addressing

template <Mode M> std::uint16_t effectiveAddress(Cpu& cpu, Bus& bus) {
    // A direct address is a single byte, so it reaches only the first 256 addresses and needs no
    // mask.
    if constexpr (M == Mode::Direct) {
        return cpu.fetch(bus);
    } else if constexpr (M == Mode::Extended) {
        return cpu.address(cpu.fetchWord(bus));
    } else if constexpr (M == Mode::Indexed2) {
        // The 16-bit offset plus X is masked, so the sum wraps within the part's address space.
        const std::uint16_t offset = cpu.fetchWord(bus);
        return cpu.address(offset + cpu.registers().x);
    } else if constexpr (M == Mode::Indexed1) {
        // An unsigned one-byte offset, 0 to 255, is added to X.
        const std::uint8_t offset = cpu.fetch(bus);
        return cpu.address(offset + cpu.registers().x);
    } else {
        static_assert(M == Mode::Indexed);
        // X alone addresses the first 256 bytes.
        return cpu.registers().x;
    }
}

template <Mode M> std::uint8_t readOperand(Cpu& cpu, Bus& bus) {
    // The operand is the byte after the opcode; fetch also moves the PC past it.
    if constexpr (M == Mode::Immediate) {
        return cpu.fetch(bus);
    } else {
        return bus.read(effectiveAddress<M>(cpu, bus));
    }
}

void branchBy(Cpu& cpu, std::uint8_t offset) {
    Registers& r = cpu.registers();
    // The offset is signed and counts from the PC after the operand fetch, that is, from the next
    // instruction: a two-byte branch at $0100 with offset $FE lands back on $0100.
    r.pc = cpu.address(r.pc + static_cast<std::int8_t>(offset));
}

// ------------------------------------------------------------ the arithmetic

// Carry is a borrow here: set when the unsigned right side (plus the borrow)
// exceeds the left side.
std::uint8_t subtract(Registers& r, std::uint8_t left, std::uint8_t right, bool borrowIn) {
    // Example: left 5, right 5 with a borrow in gives a subtrahend of 6 > 5, so the result wraps
    // to $FF and carry is set.
    const unsigned subtrahend = right + (borrowIn ? 1U : 0U);
    const auto value = static_cast<std::uint8_t>(left - subtrahend);
    r.setFlag(ccr::kCarry, subtrahend > left);
    r.setNegativeZero(value);
    return value;
}

// Half carry is the carry out of bit 3, which BCD fix-ups in software rely on.
std::uint8_t add(Registers& r, std::uint8_t left, std::uint8_t right, bool carryIn) {
    const unsigned sum = left + right + (carryIn ? 1U : 0U);
    const auto value = static_cast<std::uint8_t>(sum);
    // XOR of both operands and the sum leaves in bit 4 the carry into that bit, which is the carry
    // out of bit 3: $0F + $01 = $10 sets H.
    r.setFlag(ccr::kHalfCarry, ((left ^ right ^ sum) & 0x10) != 0);
    // With a carry in, sum can reach $1FF; anything above $FF sets carry.
    r.setFlag(ccr::kCarry, sum > 0xFF);
    r.setNegativeZero(value);
    return value;
}

using Operation = void (*)(Registers&, std::uint8_t);

void sub(Registers& r, std::uint8_t m) {
    r.a = subtract(r, r.a, m, false);
}
void cmp(Registers& r, std::uint8_t m) {
    // CMP and CPX keep only the flags of the subtraction; the register is left unchanged.
    subtract(r, r.a, m, false);
}
void sbc(Registers& r, std::uint8_t m) {
    // The carry flag serves as the borrow in, which lets multi-byte subtraction chain byte by
    // byte.
    r.a = subtract(r, r.a, m, r.flag(ccr::kCarry));
}
void cpx(Registers& r, std::uint8_t m) {
    subtract(r, r.x, m, false);
}
void bitAnd(Registers& r, std::uint8_t m) {
    r.a &= m;
    r.setNegativeZero(r.a);
}
void bitTest(Registers& r, std::uint8_t m) {
    // BIT sets N and Z from A AND M but leaves A unchanged.
    r.setNegativeZero(r.a & m);
}
void lda(Registers& r, std::uint8_t m) {
    r.a = m;
    r.setNegativeZero(r.a);
}
void eor(Registers& r, std::uint8_t m) {
    r.a ^= m;
    r.setNegativeZero(r.a);
}
void adc(Registers& r, std::uint8_t m) {
    r.a = add(r, r.a, m, r.flag(ccr::kCarry));
}
void ora(Registers& r, std::uint8_t m) {
    r.a |= m;
    r.setNegativeZero(r.a);
}
void addToA(Registers& r, std::uint8_t m) {
    r.a = add(r, r.a, m, false);
}
void ldx(Registers& r, std::uint8_t m) {
    r.x = m;
    r.setNegativeZero(r.x);
}

using Modify = std::uint8_t (*)(Registers&, std::uint8_t);

std::uint8_t neg(Registers& r, std::uint8_t m) {
    // Two's complement: carry is set for every operand except 0, so $01 becomes $FF with carry
    // set.
    const auto value = static_cast<std::uint8_t>(0U - m);
    r.setFlag(ccr::kCarry, value != 0);
    r.setNegativeZero(value);
    return value;
}
std::uint8_t com(Registers& r, std::uint8_t m) {
    const auto value = static_cast<std::uint8_t>(~m);
    // Carry is set unconditionally, whatever the operand.
    r.setFlag(ccr::kCarry, true);
    r.setNegativeZero(value);
    return value;
}
std::uint8_t lsr(Registers& r, std::uint8_t m) {
    const auto value = static_cast<std::uint8_t>(m >> 1);
    r.setFlag(ccr::kCarry, (m & 0x01) != 0);
    r.setNegativeZero(value);
    return value;
}
std::uint8_t ror(Registers& r, std::uint8_t m) {
    // The old carry enters bit 7 and bit 0 leaves into carry, so a run of RORs shifts a value
    // spread over several bytes.
    const auto value = static_cast<std::uint8_t>((m >> 1) | (r.flag(ccr::kCarry) ? 0x80 : 0));
    r.setFlag(ccr::kCarry, (m & 0x01) != 0);
    r.setNegativeZero(value);
    return value;
}
std::uint8_t asr(Registers& r, std::uint8_t m) {
    // Bit 7 is copied back in to keep the sign: $81 becomes $C0, with carry set from bit 0.
    const auto value = static_cast<std::uint8_t>((m >> 1) | (m & 0x80));
    r.setFlag(ccr::kCarry, (m & 0x01) != 0);
    r.setNegativeZero(value);
    return value;
}
std::uint8_t lsl(Registers& r, std::uint8_t m) {
    const auto value = static_cast<std::uint8_t>(m << 1);
    r.setFlag(ccr::kCarry, (m & 0x80) != 0);
    r.setNegativeZero(value);
    return value;
}
std::uint8_t rol(Registers& r, std::uint8_t m) {
    const auto value = static_cast<std::uint8_t>((m << 1) | (r.flag(ccr::kCarry) ? 0x01 : 0));
    r.setFlag(ccr::kCarry, (m & 0x80) != 0);
    r.setNegativeZero(value);
    return value;
}
std::uint8_t dec(Registers& r, std::uint8_t m) {
    // DEC and INC change only N and Z and leave carry alone; $00 decrements to $FF.
    const auto value = static_cast<std::uint8_t>(m - 1);
    r.setNegativeZero(value);
    return value;
}
std::uint8_t inc(Registers& r, std::uint8_t m) {
    const auto value = static_cast<std::uint8_t>(m + 1);
    r.setNegativeZero(value);
    return value;
}
std::uint8_t tst(Registers& r, std::uint8_t m) {
    r.setNegativeZero(m);
    return m;
}
std::uint8_t clr(Registers& r, std::uint8_t /*m*/) {
    // N and Z are set from zero whatever the operand, so CLR always leaves Z set and N clear.
    r.setNegativeZero(0);
    return 0;
}

// ------------------------------------------------------------- the handlers

template <Mode M, Operation Op> void registerMemory(Cpu& cpu, Bus& bus) {
    Op(cpu.registers(), readOperand<M>(cpu, bus));
}

template <Mode M> void sta(Cpu& cpu, Bus& bus) {
    Registers& r = cpu.registers();
    bus.write(effectiveAddress<M>(cpu, bus), r.a);
    // STA and STX set N and Z from the stored value, just as a load would.
    r.setNegativeZero(r.a);
}

template <Mode M> void stx(Cpu& cpu, Bus& bus) {
    Registers& r = cpu.registers();
    bus.write(effectiveAddress<M>(cpu, bus), r.x);
    r.setNegativeZero(r.x);
}

template <Mode M> void jmp(Cpu& cpu, Bus& bus) {
    cpu.registers().pc = effectiveAddress<M>(cpu, bus);
}

template <Mode M> void jsr(Cpu& cpu, Bus& bus) {
    // The target is formed before anything is pushed, so the stacked return address is the one
    // past the operand bytes.
    const std::uint16_t target = effectiveAddress<M>(cpu, bus);
    cpu.pushProgramCounter(bus);
    cpu.registers().pc = target;
}

// In this table only TST passes kWriteBack false, which makes it read and set flags without
// writing back.
template <Mode M, Modify Op, bool kWriteBack> void readModifyWrite(Cpu& cpu, Bus& bus) {
    Registers& r = cpu.registers();
    // The inherent modes work on A or X directly and touch no memory.
    if constexpr (M == Mode::InherentA) {
        const std::uint8_t value = Op(r, r.a);
        if constexpr (kWriteBack) {
            r.a = value;
        }
    } else if constexpr (M == Mode::InherentX) {
        const std::uint8_t value = Op(r, r.x);
        if constexpr (kWriteBack) {
            r.x = value;
        }
    } else {
        // The address is formed once and serves both the read and the write, so the operand bytes
        // are fetched only once.
        const std::uint16_t ea = effectiveAddress<M>(cpu, bus);
        const std::uint8_t value = Op(r, bus.read(ea));
        if constexpr (kWriteBack) {
            bus.write(ea, value);
        }
    }
}

using Condition = bool (*)(const Cpu&);

bool always(const Cpu& /*cpu*/) {
    return true;
}
bool never(const Cpu& /*cpu*/) {
    return false;
}
bool higher(const Cpu& c) {
    return !c.registers().flag(ccr::kCarry) && !c.registers().flag(ccr::kZero);
}
bool lowerOrSame(const Cpu& c) {
    // This is true when either carry or zero is set.
    return !higher(c);
}
bool carryClear(const Cpu& c) {
    return !c.registers().flag(ccr::kCarry);
}
bool carrySet(const Cpu& c) {
    return c.registers().flag(ccr::kCarry);
}
bool notEqual(const Cpu& c) {
    return !c.registers().flag(ccr::kZero);
}
bool equal(const Cpu& c) {
    return c.registers().flag(ccr::kZero);
}
bool halfCarryClear(const Cpu& c) {
    return !c.registers().flag(ccr::kHalfCarry);
}
bool halfCarrySet(const Cpu& c) {
    return c.registers().flag(ccr::kHalfCarry);
}
bool plus(const Cpu& c) {
    return !c.registers().flag(ccr::kNegative);
}
bool minus(const Cpu& c) {
    return c.registers().flag(ccr::kNegative);
}
bool maskClear(const Cpu& c) {
    return !c.registers().flag(ccr::kInterruptMask);
}
bool maskSet(const Cpu& c) {
    return c.registers().flag(ccr::kInterruptMask);
}
bool irqPinLow(const Cpu& c) {
    return c.irqAsserted();
}
bool irqPinHigh(const Cpu& c) {
    return !c.irqAsserted();
}

template <Condition C> void branch(Cpu& cpu, Bus& bus) {
    // The offset is fetched whether or not the branch is taken, so an untaken branch still moves
    // past it.
    const std::uint8_t offset = cpu.fetch(bus);
    if (C(cpu)) {
        branchBy(cpu, offset);
    }
}

void bsr(Cpu& cpu, Bus& bus) {
    const std::uint8_t offset = cpu.fetch(bus);
    // The push comes after the offset fetch, so the return address is the instruction after BSR.
    cpu.pushProgramCounter(bus);
    branchBy(cpu, offset);
}

template <unsigned Bit, bool kSet> void bitSetClear(Cpu& cpu, Bus& bus) {
    const std::uint8_t address = cpu.fetch(bus);
    const std::uint8_t value = bus.read(address);
    // Only the chosen bit changes, but the byte is read and written back as a whole.
    constexpr auto mask = static_cast<std::uint8_t>(1U << Bit);
    bus.write(address, kSet ? (value | mask) : (value & ~mask));
}

// The tested bit lands in carry whether or not the branch is taken, which is
// what lets software shift a serial bit stream in with BRSET/BRCLR + ROR.
template <unsigned Bit, bool kBranchIfSet> void bitTestBranch(Cpu& cpu, Bus& bus) {
    const std::uint8_t address = cpu.fetch(bus);
    // The branch counts from the address after all three bytes: opcode, address and offset.
    const std::uint8_t offset = cpu.fetch(bus);
    const bool set = (bus.read(address) & (1U << Bit)) != 0;
    cpu.registers().setFlag(ccr::kCarry, set);
    if (set == kBranchIfSet) {
        branchBy(cpu, offset);
    }
}

void mul(Cpu& cpu, Bus& /*bus*/) {
    Registers& r = cpu.registers();
    // 8 × 8 → 16 bits: X = $10 and A = $20 give $0200, leaving X = $02 and A = $00.
    const unsigned product = r.x * r.a;
    r.x = static_cast<std::uint8_t>(product >> 8);
    r.a = static_cast<std::uint8_t>(product);
    r.setFlag(ccr::kHalfCarry, false);
    r.setFlag(ccr::kCarry, false);
}

void rti(Cpu& cpu, Bus& bus) {
    Registers& r = cpu.registers();
    // CC is pulled first, reversing enterInterrupt's order, and kAlwaysSet is ORed in so those
    // bits stay set whatever byte was stacked.
    r.cc = cpu.pull(bus) | ccr::kAlwaysSet;
    r.a = cpu.pull(bus);
    r.x = cpu.pull(bus);
    cpu.pullProgramCounter(bus);
}

void rts(Cpu& cpu, Bus& bus) {
    cpu.pullProgramCounter(bus);
}
void swi(Cpu& cpu, Bus& bus) {
    cpu.enterInterrupt(bus, cpu.swiVector());
}

// Both low-power instructions open the interrupt mask so that an interrupt
// can end them.
void stop(Cpu& cpu, Bus& /*bus*/) {
    cpu.registers().setFlag(ccr::kInterruptMask, false);
    // The core stays halted until Cpu::step sees an unmasked, asserted IRQ.
    cpu.halt(RunState::Stopped);
}
void wait(Cpu& cpu, Bus& /*bus*/) {
    cpu.registers().setFlag(ccr::kInterruptMask, false);
    cpu.halt(RunState::Waiting);
}

void tax(Cpu& cpu, Bus& /*bus*/) {
    cpu.registers().x = cpu.registers().a;
}
void txa(Cpu& cpu, Bus& /*bus*/) {
    cpu.registers().a = cpu.registers().x;
}
void clc(Cpu& cpu, Bus& /*bus*/) {
    cpu.registers().setFlag(ccr::kCarry, false);
}
void sec(Cpu& cpu, Bus& /*bus*/) {
    cpu.registers().setFlag(ccr::kCarry, true);
}
void cli(Cpu& cpu, Bus& /*bus*/) {
    cpu.registers().setFlag(ccr::kInterruptMask, false);
}
void sei(Cpu& cpu, Bus& /*bus*/) {
    cpu.registers().setFlag(ccr::kInterruptMask, true);
}
void rsp(Cpu& cpu, Bus& /*bus*/) {
    // Only SP is reset; what was on the stack stays in memory.
    cpu.registers().sp = kStackTop;
}
void nop(Cpu& /*cpu*/, Bus& /*bus*/) {}
void illegal(Cpu& cpu, Bus& /*bus*/) {
    // Cpu::step sees the Faulted state and rewinds the PC to this opcode.
    cpu.fault();
}

// ---------------------------------------------------------------- the table

// Cycles per row of the memory modes. A store spends one cycle more than a
// load (the write), a jump one less (no operand read), a subroutine call
// three more (stacking the return address).
struct MemoryRowCycles {
    // One cycle count for each of the five memory modes, in the order of rows $Bx to $Fx.
    std::uint8_t direct, extended, indexed2, indexed1, indexed;
};
// A direct load reads one operand byte and costs 3 cycles; an extended load reads two address
// bytes and costs 4.
constexpr MemoryRowCycles kLoadCycles{3, 4, 5, 4, 3};
constexpr MemoryRowCycles kStoreCycles{4, 5, 6, 5, 4};
constexpr MemoryRowCycles kJumpCycles{2, 3, 4, 3, 2};
constexpr MemoryRowCycles kCallCycles{5, 6, 7, 6, 5};
constexpr std::uint8_t kImmediateCycles = 2;

// Rows $3x-$7x: memory, A, X, X+8, X. TST only reads, so it saves the write.
struct ModifyRowCycles {
    std::uint8_t direct, inherentA, inherentX, indexed1, indexed;
};
// The Indexed1 form takes 6 cycles, one more than direct, because it adds the offset to X.
constexpr ModifyRowCycles kModifyCycles{5, 3, 3, 6, 5};
constexpr ModifyRowCycles kTestCycles{4, 3, 3, 5, 4};

// pick<Mode>() gives the handler of that mode for one operation.
template <typename Pick>
constexpr void fillMemoryRows(Table& t, unsigned column, std::string_view name,
                              MemoryRowCycles cycles, Pick pick) {
    // pick is a templated lambda, so its call operator must be named explicitly to pass the mode
    // as a template argument.
    t[0xB0 | column] = {name, Mode::Direct, cycles.direct,
                        pick.template operator()<Mode::Direct>()};
    t[0xC0 | column] = {name, Mode::Extended, cycles.extended,
                        pick.template operator()<Mode::Extended>()};
    t[0xD0 | column] = {name, Mode::Indexed2, cycles.indexed2,
                        pick.template operator()<Mode::Indexed2>()};
    t[0xE0 | column] = {name, Mode::Indexed1, cycles.indexed1,
                        pick.template operator()<Mode::Indexed1>()};
    t[0xF0 | column] = {name, Mode::Indexed, cycles.indexed,
                        pick.template operator()<Mode::Indexed>()};
}

template <Operation Op>
constexpr void addOperation(Table& t, unsigned column, std::string_view name) {
    // Row $Ax holds the immediate form of every register–memory operation.
    t[0xA0 | column] = {name, Mode::Immediate, kImmediateCycles,
                        &registerMemory<Mode::Immediate, Op>};
    fillMemoryRows(t, column, name, kLoadCycles,
                   []<Mode M>() -> Execute { return &registerMemory<M, Op>; });
}

template <Modify Op, bool kWriteBack = true>
constexpr void addModify(Table& t, unsigned column, std::string_view name,
                         ModifyRowCycles cycles = kModifyCycles) {
    // Rows $3x to $7x share one column per operation, so the column's low nibble picks the
    // operation and the row picks the mode.
    t[0x30 | column] = {name, Mode::Direct, cycles.direct,
                        &readModifyWrite<Mode::Direct, Op, kWriteBack>};
    t[0x40 | column] = {name, Mode::InherentA, cycles.inherentA,
                        &readModifyWrite<Mode::InherentA, Op, kWriteBack>};
    t[0x50 | column] = {name, Mode::InherentX, cycles.inherentX,
                        &readModifyWrite<Mode::InherentX, Op, kWriteBack>};
    t[0x60 | column] = {name, Mode::Indexed1, cycles.indexed1,
                        &readModifyWrite<Mode::Indexed1, Op, kWriteBack>};
    t[0x70 | column] = {name, Mode::Indexed, cycles.indexed,
                        &readModifyWrite<Mode::Indexed, Op, kWriteBack>};
}

template <unsigned... Bits>
constexpr void addBitInstructions(Table& t, std::integer_sequence<unsigned, Bits...> /*bits*/) {
    ((t[0x00 + 2 * Bits] = {"BRSET", Mode::DirectBitRelative, 5, &bitTestBranch<Bits, true>}), ...);
    ((t[0x01 + 2 * Bits] = {"BRCLR", Mode::DirectBitRelative, 5, &bitTestBranch<Bits, false>}),
     ...);
    ((t[0x10 + 2 * Bits] = {"BSET", Mode::DirectBit, 5, &bitSetClear<Bits, true>}), ...);
    ((t[0x11 + 2 * Bits] = {"BCLR", Mode::DirectBit, 5, &bitSetClear<Bits, false>}), ...);
}

constexpr std::uint8_t kBranchCycles = 3;

constexpr Table buildInstructionSet() {
    Table t{};
    // Every slot starts as an illegal opcode, so anything not filled in below faults the core.
    for (Instruction& slot : t) {
        slot = {"", Mode::Inherent, 0, &illegal};
    }

    addBitInstructions(t, std::make_integer_sequence<unsigned, 8>{});

    t[0x20] = {"BRA", Mode::Relative, kBranchCycles, &branch<always>};
    t[0x21] = {"BRN", Mode::Relative, kBranchCycles, &branch<never>};
    t[0x22] = {"BHI", Mode::Relative, kBranchCycles, &branch<higher>};
    t[0x23] = {"BLS", Mode::Relative, kBranchCycles, &branch<lowerOrSame>};
    t[0x24] = {"BCC", Mode::Relative, kBranchCycles, &branch<carryClear>};
    t[0x25] = {"BCS", Mode::Relative, kBranchCycles, &branch<carrySet>};
    t[0x26] = {"BNE", Mode::Relative, kBranchCycles, &branch<notEqual>};
    t[0x27] = {"BEQ", Mode::Relative, kBranchCycles, &branch<equal>};
    t[0x28] = {"BHCC", Mode::Relative, kBranchCycles, &branch<halfCarryClear>};
    t[0x29] = {"BHCS", Mode::Relative, kBranchCycles, &branch<halfCarrySet>};
    t[0x2A] = {"BPL", Mode::Relative, kBranchCycles, &branch<plus>};
    t[0x2B] = {"BMI", Mode::Relative, kBranchCycles, &branch<minus>};
    t[0x2C] = {"BMC", Mode::Relative, kBranchCycles, &branch<maskClear>};
    t[0x2D] = {"BMS", Mode::Relative, kBranchCycles, &branch<maskSet>};
    t[0x2E] = {"BIL", Mode::Relative, kBranchCycles, &branch<irqPinLow>};
    t[0x2F] = {"BIH", Mode::Relative, kBranchCycles, &branch<irqPinHigh>};

    addModify<neg>(t, 0x0, "NEG");
    addModify<com>(t, 0x3, "COM");
    addModify<lsr>(t, 0x4, "LSR");
    addModify<ror>(t, 0x6, "ROR");
    addModify<asr>(t, 0x7, "ASR");
    addModify<lsl>(t, 0x8, "LSL");
    addModify<rol>(t, 0x9, "ROL");
    addModify<dec>(t, 0xA, "DEC");
    addModify<inc>(t, 0xC, "INC");
    addModify<tst, false>(t, 0xD, "TST", kTestCycles);
    addModify<clr>(t, 0xF, "CLR");
    // MUL takes $42, a column the read-modify-write rows leave free; the other free columns in
    // those rows stay illegal.
    t[0x42] = {"MUL", Mode::Inherent, 11, &mul};

    t[0x80] = {"RTI", Mode::Inherent, 9, &rti};
    t[0x81] = {"RTS", Mode::Inherent, 6, &rts};
    t[0x83] = {"SWI", Mode::Inherent, 10, &swi};
    t[0x8E] = {"STOP", Mode::Inherent, 2, &stop};
    t[0x8F] = {"WAIT", Mode::Inherent, 2, &wait};
    t[0x97] = {"TAX", Mode::Inherent, 2, &tax};
    t[0x98] = {"CLC", Mode::Inherent, 2, &clc};
    t[0x99] = {"SEC", Mode::Inherent, 2, &sec};
    t[0x9A] = {"CLI", Mode::Inherent, 2, &cli};
    t[0x9B] = {"SEI", Mode::Inherent, 2, &sei};
    t[0x9C] = {"RSP", Mode::Inherent, 2, &rsp};
    t[0x9D] = {"NOP", Mode::Inherent, 2, &nop};
    t[0x9F] = {"TXA", Mode::Inherent, 2, &txa};

    addOperation<sub>(t, 0x0, "SUB");
    addOperation<cmp>(t, 0x1, "CMP");
    addOperation<sbc>(t, 0x2, "SBC");
    addOperation<cpx>(t, 0x3, "CPX");
    addOperation<bitAnd>(t, 0x4, "AND");
    addOperation<bitTest>(t, 0x5, "BIT");
    addOperation<lda>(t, 0x6, "LDA");
    addOperation<eor>(t, 0x8, "EOR");
    addOperation<adc>(t, 0x9, "ADC");
    addOperation<ora>(t, 0xA, "ORA");
    addOperation<addToA>(t, 0xB, "ADD");
    addOperation<ldx>(t, 0xE, "LDX");
    // Stores and jumps have no immediate form; $AD in that row is BSR.
    fillMemoryRows(t, 0x7, "STA", kStoreCycles, []<Mode M>() -> Execute { return &sta<M>; });
    fillMemoryRows(t, 0xF, "STX", kStoreCycles, []<Mode M>() -> Execute { return &stx<M>; });
    fillMemoryRows(t, 0xC, "JMP", kJumpCycles, []<Mode M>() -> Execute { return &jmp<M>; });
    fillMemoryRows(t, 0xD, "JSR", kCallCycles, []<Mode M>() -> Execute { return &jsr<M>; });
    // $AD is the immediate slot of the JSR column, which fillMemoryRows does not touch.
    t[0xAD] = {"BSR", Mode::Relative, 6, &bsr};

    return t;
}

// Because it is built as a constexpr, the table is a constant ready before any code runs, and a
// bad entry shows up as a compile error.
constexpr Table kInstructionSet = buildInstructionSet();

} // namespace

// Returns the one shared table, indexed by the opcode byte.
const std::array<Instruction, 256>& instructionSet() {
    return kInstructionSet;
}

} // namespace sim::cpu
