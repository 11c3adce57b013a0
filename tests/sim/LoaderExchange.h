#pragma once

#include "sim/device/Mcu.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace sim::test {

// Plays the PC's side of the exchanges against an in-process device: send
// some bytes, then collect answers until enough have come, the device has
// gone idle, or the patience per answer has run out.
class LoaderExchange {
public:
    static constexpr std::chrono::seconds kPatience{3};

    explicit LoaderExchange(Mcu& mcu) : mcu_(mcu) {}

    std::vector<SentByte> transact(std::span<const std::uint8_t> bytes, std::size_t answers,
                                   Picoseconds patience = toPicoseconds(kPatience));

    std::vector<std::uint8_t> boot(std::span<const std::uint8_t> image);
    std::vector<std::uint8_t> read();
    // "W", then each byte in lock-step with its echo. Stops early, with fewer
    // echoes, when one does not come.
    std::vector<std::uint8_t> write(std::span<const std::uint8_t> data);

    static std::vector<std::uint8_t> values(const std::vector<SentByte>& bytes);

private:
    Mcu& mcu_;
};

} // namespace sim::test
