#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// How the simulated device runs for every figure of one benchmark run.
struct SimulatedDevice {
    // The loader's two delay loops take about 526,000 bus cycles; at this
    // clock each lasts just over the 10 ms the EEPROM needs to erase or
    // program, so a cell takes about 21 ms instead of 0.53 s and still
    // programs correctly. A faster clock would leave every cell unwritten.
    static constexpr std::uint32_t kFastClockHz = 50'000'000;

    std::uint32_t clockHz = kFastClockHz;
    // 1 keeps the line at a true 9600 baud; anything else scales the line too.
    double speed = 1.0;

    // mcusim's options for it, the image and link path aside.
    std::vector<std::string> options() const;
};

struct Settings {
    int runs = 5;
    // One short run that exercises every measurement but those behind the
    // adapter, and judges no target.
    bool smoke = false;
    SimulatedDevice device;
    // The commands are timed again with the unit behind a USB serial adapter
    // whose latency timer has this period, the common adapters' own default;
    // zero leaves those figures out.
    std::chrono::milliseconds adapterLatency{16};
    std::filesystem::path programmer;
    std::filesystem::path mcusim;
};

struct ParsedSettings {
    Settings settings;
    bool help = false;
    std::string error; // non-empty when the arguments were refused
};

ParsedSettings ParseSettings(const std::vector<std::string>& arguments);
std::string BenchUsage(const std::string& program);

} // namespace bench
