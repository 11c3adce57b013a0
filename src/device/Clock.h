/*
 * A replaceable source of steady time: Clock is the interface, and SteadyClock reads
 * std::chrono::steady_clock.
 */
#pragma once

#include <chrono>

namespace device {

class Clock {
public:
    using time_point = std::chrono::steady_clock::time_point;
    virtual ~Clock() = default;
    virtual time_point now() = 0;
};

class SteadyClock : public Clock {
public:
    time_point now() override { return std::chrono::steady_clock::now(); }
};

} // namespace device
