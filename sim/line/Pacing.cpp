#include "sim/line/Pacing.h"

#include <algorithm>

namespace sim::line {
namespace {

// When the simulation falls behind, it catches up in steps of this much wall
// time so that the line and the signals are still looked after.
constexpr std::chrono::milliseconds kCatchUpStepMs{20};
constexpr std::chrono::milliseconds kIdlePollMs{500};

} // namespace

Pacing::Pacing(Mcu& mcu, double speed, WallClock::time_point start)
    : mcu_(mcu), speed_(speed), start_(start), startSimulated_(mcu.now()) {}

Picoseconds Pacing::simulatedAt(WallClock::time_point wall) const {
    const std::chrono::duration<double> elapsed = wall - start_;
    return startSimulated_ + toPicoseconds(elapsed * speed_);
}

void Pacing::catchUp(WallClock::time_point wall) {
    const Picoseconds target = simulatedAt(wall);
    // An idle device costs nothing to bring level at once. Stepping it like
    // a running core would leave its clock behind the wall clock after every
    // quiet spell, and the next exchange would then race through the line
    // faster than the baud rate until it had caught up.
    if (mcu_.idle()) {
        mcu_.runUntil(target);
        return;
    }
    const Picoseconds step = toPicoseconds(std::chrono::duration<double>(kCatchUpStepMs) * speed_);
    mcu_.runUntil(std::min(target, mcu_.now() + step));
}

void Pacing::receive(std::span<const std::uint8_t> bytes, WallClock::time_point wall) {
    catchUp(wall);
    mcu_.receive(bytes);
}

std::chrono::nanoseconds Pacing::waitAfter(WallClock::time_point wall) const {
    const Picoseconds wake = mcu_.nextWake();
    if (wake == kNever) {
        return kIdlePollMs;
    }
    const Picoseconds now = simulatedAt(wall);
    if (wake <= mcu_.now()) {
        // The core is running: another slice soon, at once if it lags.
        return mcu_.now() + toPicoseconds(kCoreSlice) * speed_ < now
                   ? std::chrono::nanoseconds{0}
                   : std::chrono::nanoseconds{kCoreSlice};
    }
    if (wake <= now) {
        return std::chrono::nanoseconds{0};
    }
    const auto waitNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double, std::pico>((wake - now).count() / speed_));
    return std::min<std::chrono::nanoseconds>(waitNs, kIdlePollMs);
}

} // namespace sim::line
