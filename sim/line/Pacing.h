#pragma once

#include "sim/device/Mcu.h"

#include <chrono>
#include <cstdint>
#include <span>

namespace sim::line {

// Keeps the device in step with the wall clock: simulated time is the wall
// time since the start times the speed factor. The service calls it at each
// look with the wall time of that look, so the pacing can be run against a
// made-up clock as well as the real one.
class Pacing {
public:
    using WallClock = std::chrono::steady_clock;

    // A running core is brought level with the wall clock this often; bytes it
    // sends are at most this late.
    static constexpr std::chrono::milliseconds kCoreSlice{1};

    Pacing(Mcu& mcu, double speed, WallClock::time_point start);

    [[nodiscard]] Picoseconds simulatedAt(WallClock::time_point wall) const;
    // Runs the device towards where the wall clock says it should be.
    void catchUp(WallClock::time_point wall);
    // Bytes from the PC arrive at `wall`, not whenever the device last ran.
    void receive(std::span<const std::uint8_t> bytes, WallClock::time_point wall);
    // How long the service may wait after a look before the device needs it
    // again.
    [[nodiscard]] std::chrono::nanoseconds waitAfter(WallClock::time_point wall) const;

private:
    Mcu& mcu_;
    double speed_;
    WallClock::time_point start_;
    Picoseconds startSimulated_;
};

} // namespace sim::line
