#pragma once

#include <cstdint>

namespace sim::cpu {

// Condition code register bits. The top three bits have no flip-flops behind
// them and always read as 1.
namespace ccr {
inline constexpr std::uint8_t kCarry = 0x01;
inline constexpr std::uint8_t kZero = 0x02;
inline constexpr std::uint8_t kNegative = 0x04;
inline constexpr std::uint8_t kInterruptMask = 0x08;
inline constexpr std::uint8_t kHalfCarry = 0x10;
inline constexpr std::uint8_t kAlwaysSet = 0xE0;
} // namespace ccr

// The stack pointer is six bits wide on this family: it always addresses
// $00C0-$00FF and wraps inside that window instead of running into RAM below.
inline constexpr std::uint8_t kStackTop = 0xFF;
inline constexpr std::uint8_t kStackWindow = 0xC0;

struct Registers {
    std::uint8_t a = 0;
    std::uint8_t x = 0;
    std::uint8_t sp = kStackTop;
    std::uint8_t cc = ccr::kAlwaysSet | ccr::kInterruptMask;
    std::uint16_t pc = 0;

    [[nodiscard]] bool flag(std::uint8_t bit) const { return (cc & bit) != 0; }
    void setFlag(std::uint8_t bit, bool on) { cc = on ? (cc | bit) : (cc & ~bit); }
    void setNegativeZero(std::uint8_t value) {
        setFlag(ccr::kNegative, (value & 0x80) != 0);
        setFlag(ccr::kZero, value == 0);
    }
};

} // namespace sim::cpu
