#pragma once

#include "sim/cpu/Bus.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace sim::cpu {

class Cpu;

enum class Mode : std::uint8_t {
    Inherent,
    InherentA,
    InherentX,
    Immediate,
    Direct,
    Extended,
    Indexed2, // X plus a 16-bit offset
    Indexed1, // X plus an 8-bit offset
    Indexed,  // X alone
    Relative,
    DirectBit,         // BSET/BCLR: bit number in the opcode, direct address
    DirectBitRelative, // BRSET/BRCLR: as above, then a branch offset
};

// Bytes an instruction occupies, opcode included.
constexpr unsigned instructionLength(Mode mode) {
    switch (mode) {
    case Mode::Inherent:
    case Mode::InherentA:
    case Mode::InherentX:
    case Mode::Indexed:
        return 1;
    case Mode::Immediate:
    case Mode::Direct:
    case Mode::Indexed1:
    case Mode::Relative:
    case Mode::DirectBit:
        return 2;
    case Mode::Extended:
    case Mode::Indexed2:
    case Mode::DirectBitRelative:
        return 3;
    }
    return 1;
}

using Execute = void (*)(Cpu&, Bus&);

struct Instruction {
    std::string_view mnemonic;
    Mode mode = Mode::Inherent;
    std::uint8_t cycles = 0; // 0 marks an opcode the part does not decode
    Execute execute = nullptr;

    [[nodiscard]] constexpr bool legal() const { return cycles != 0; }
};

// One entry per opcode value. Every slot starts out illegal and each opcode
// fills in its own.
const std::array<Instruction, 256>& instructionSet();

} // namespace sim::cpu
