#pragma once

#include <cstdint>

// Where things live in the part's address space.
namespace sim::memory_map {

inline constexpr std::uint16_t kEepromControl = 0x001C;

inline constexpr std::uint16_t kRamFirst = 0x0050;
inline constexpr std::uint16_t kRamLast = 0x00FF;

inline constexpr std::uint16_t kEepromFirst = 0x0400;
inline constexpr std::uint16_t kEepromSize = 0x0100;

inline constexpr std::uint16_t kRomFirst = 0x3F00;
inline constexpr std::uint16_t kRomSize = 0x0100;

// Entry points of the resident ROM. The two line routines are served by the
// simulator itself when the program counter arrives there.
inline constexpr std::uint16_t kReceiveRoutine = 0x3F00;
inline constexpr std::uint16_t kSendRoutine = 0x3F02;
inline constexpr std::uint16_t kBootstrap = 0x3F10;
inline constexpr std::uint16_t kSleepForever = 0x3F30;
inline constexpr std::uint16_t kReturnFromInterrupt = 0x3F40;

// The bootstrap loads code to just above the receive cell and starts it there.
inline constexpr std::uint16_t kReceiveCell = 0x0050;
inline constexpr std::uint16_t kLoadAddress = 0x0051;

} // namespace sim::memory_map
