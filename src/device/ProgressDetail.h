#pragma once

#include <chrono>
#include <string>

namespace device {

// The second field beside the status text while a command runs: what is
// being counted and, for writes, how long is left at the pace measured so
// far ("cell 55 of 256 · 1:45 left", "byte 120 of 256"); at the end, how long
// it took ("done in 2:21").
class ProgressDetail {
public:
    enum class Unit { Byte, Cell };

    void start(Unit unit, int total, std::chrono::steady_clock::time_point now);
    // The text once `done` of them are done at `now`.
    std::string at(int done, std::chrono::steady_clock::time_point now) const;
    std::string finished(std::chrono::steady_clock::time_point now) const;

private:
    Unit unit_ = Unit::Byte;
    int total_ = 0;
    std::chrono::steady_clock::time_point started_{};
};

// "1:45", "0:07", "12:03": minutes and seconds, rounded up to the second.
std::string MinutesAndSeconds(std::chrono::steady_clock::duration duration);

} // namespace device
