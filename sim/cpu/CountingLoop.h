#pragma once

#include "sim/cpu/Bus.h"

#include <cstdint>
#include <optional>

namespace sim::cpu {

class Cpu;

// A counting loop: INC dir or DEC dir, then BNE back to it,
//
//   loop:  inc  count   ; 3C dd   (or dec: 3A dd)
//          bne  loop    ; 26 FC
//
// and one wrapped around such a loop, counting its full turns:
//
//   inner: inc  fine    ; 3C dd
//          bne  inner   ; 26 FC
//          inc  coarse  ; 3C ee
//          bne  inner   ; 26 F8
//
// which is how code on this part waits. Stepped, one such delay costs
// hundreds of thousands of instructions; run here, the passes go in one
// move with exactly the effect stepping would have had on the counters, the
// condition codes, the program counter and the cycles.
//
// Only loops whose code and counters are plain RAM qualify (a counter in the
// EEPROM or an I/O register could change under it or react to being read),
// and only while no interrupt is due, since stepping would take it between
// two instructions.
struct CountingLoop {
    std::uint8_t counter = 0; // the direct address this loop counts
    bool countsUp = true;     // INC, else DEC
    bool wrapsInner = false;  // each pass runs the inner loop 256 times
    unsigned passes = 0;      // that may be run ahead from here
    bool exits = false;       // after the last of them, BNE falls through
    std::uint64_t passCycles = 0;
    std::uint64_t lastStart = 0; // cycles into a pass where its last instruction starts

    // Whole passes whose every instruction starts within the first
    // `cycleSlots` cycles from now: where stepping up to a run limit would
    // stop too.
    [[nodiscard]] unsigned passesWithin(std::uint64_t cycleSlots) const;
};

// Whether an instruction with this opcode can begin a counting loop; a cheap
// look before findCountingLoop.
constexpr bool countsInLoop(std::uint8_t opcode) {
    return opcode == 0x3C || opcode == 0x3A; // INC dir, DEC dir
}

// The loop the core stands at, if any, with passes left to run ahead. Reads
// only RAM.
std::optional<CountingLoop> findCountingLoop(const Cpu& cpu, Bus& bus);

// Runs `passes` passes (at most loop.passes) of the loop found at the core's
// program counter; returns the cycles they take.
std::uint64_t runCountingLoop(Cpu& cpu, Bus& bus, const CountingLoop& loop, unsigned passes);

} // namespace sim::cpu
