#pragma once

#include <chrono>
#include <cstdint>

namespace sim {

// Simulated time. Picoseconds keep a cycle of any realistic bus clock close to
// exact, and 64 bits of them still cover months of simulated running.
using Picoseconds = std::chrono::duration<std::int64_t, std::pico>;

inline constexpr Picoseconds kNever = Picoseconds::max();

// Start bit, eight data bits, stop bit.
inline constexpr unsigned kBitsPerCharacter = 10;

constexpr Picoseconds cyclePeriod(std::uint32_t clockHz) {
    return Picoseconds{(std::int64_t{1'000'000'000'000} + clockHz / 2) / clockHz};
}

constexpr Picoseconds characterTime(std::uint32_t baud) {
    return Picoseconds{(std::int64_t{1'000'000'000'000} * kBitsPerCharacter + baud / 2) / baud};
}

template <typename Rep, typename Period>
constexpr Picoseconds toPicoseconds(std::chrono::duration<Rep, Period> d) {
    return std::chrono::duration_cast<Picoseconds>(d);
}

} // namespace sim
