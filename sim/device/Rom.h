#pragma once

#include "sim/device/MemoryMap.h"

#include <array>
#include <cstdint>
#include <initializer_list>

namespace sim {

// The part's resident ROM, $3F00-$3FFF. The bootstrap is real 6805 code and
// runs on the simulated core; only the two line routines are served by the
// simulator (their entries hold an RTS, which is where a routine would end).
//
// Bootstrap: the receive routine stores each byte at $0050+X. With X = 0 the
// count lands in $0050; the code bytes follow with X = 1, 2, ... until X
// equals the count, which places them from $0051 on. Then it jumps there.
namespace rom {

using Image = std::array<std::uint8_t, memory_map::kRomSize>;

namespace detail {

// Anything not written below parks the part, so a stray jump into the
// ROM shows as a silent device instead of running on by luck.
constexpr std::uint8_t kUnused = 0x8E; // STOP

constexpr void place(Image& rom, std::uint16_t address, std::initializer_list<std::uint8_t> bytes) {
    auto at = static_cast<std::size_t>(address - memory_map::kRomFirst);
    for (std::uint8_t b : bytes) {
        rom[at++] = b;
    }
}

constexpr void placeVector(Image& rom, std::uint16_t address, std::uint16_t target) {
    place(rom, address,
          {static_cast<std::uint8_t>(target >> 8), static_cast<std::uint8_t>(target)});
}

constexpr Image build() {
    using namespace memory_map;
    Image rom{};
    rom.fill(kUnused);
    place(rom, kReceiveRoutine, {0x81});
    place(rom, kSendRoutine, {0x81});
    place(rom, kBootstrap,
          {
              0x9C,             // RSP
              0x5F,             // CLRX
              0xCD, 0x3F, 0x00, // JSR  receive          ; count -> $0050
              0xB3, 0x50,       // CPX  $50              ; next:
              0x27, 0x06,       // BEQ  start
              0x5C,             // INCX
              0xCD, 0x3F, 0x00, // JSR  receive          ; code byte -> $0050+X
              0x20, 0xF6,       // BRA  next
              0xCC, 0x00, 0x51, // JMP  $0051            ; start:
          });
    place(rom, kSleepForever, {0x8E, 0x20, 0xFD});  // STOP / BRA *-3
    place(rom, kReturnFromInterrupt, {0x80});       // RTI
    placeVector(rom, 0x3FF6, kReturnFromInterrupt); // serial interface
    placeVector(rom, 0x3FF8, kReturnFromInterrupt); // timer
    placeVector(rom, 0x3FFA, kReturnFromInterrupt); // IRQ pin
    placeVector(rom, 0x3FFC, kReturnFromInterrupt); // SWI
    placeVector(rom, 0x3FFE, kBootstrap);           // reset
    return rom;
}

} // namespace detail

inline constexpr Image kImage = detail::build();

} // namespace rom

} // namespace sim
