#include "bench/Settings.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(BenchSettings, ArgumentsGiveRunsAndTheDevicesPace) {
    struct Case {
        std::vector<std::string> arguments;
        int runs;
        double speed;
        std::chrono::milliseconds adapterLatency;
    };
    for (const Case& c : std::vector<Case>{
             {{}, 5, 1.0, 16ms},
             {{"--runs", "9"}, 9, 1.0, 16ms},
             // The smoke run is one quick pass, without the commands behind
             // the adapter; the line is then no longer 9600 baud, which is
             // why it judges nothing.
             {{"--smoke"}, 1, 4.0, 0ms},
             {{"--runs", "7", "--smoke"}, 1, 4.0, 0ms},
             {{"--runs=9", "--runs", "6"}, 6, 1.0, 16ms},
         }) {
        const bench::ParsedSettings parsed = bench::ParseSettings(c.arguments);
        ASSERT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.settings.runs, c.runs);
        EXPECT_EQ(parsed.settings.device.speed, c.speed);
        EXPECT_EQ(parsed.settings.adapterLatency, c.adapterLatency);
        // Slowed by as much as it is sped up: a cell still takes the 21 ms of
        // the fastest part, which the programmer's echo check allows.
        EXPECT_EQ(parsed.settings.device.clockHz * parsed.settings.device.speed,
                  bench::SimulatedDevice::kFastClockHz);
    }
}

TEST(BenchSettings, FewerThanFiveRunsAndUnknownArgumentsAreRefused) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--runs", "4"},
                                               {"--runs", "5x"},
                                               {"--runs"},
                                               {"--runs", "4", "--runs", "9"},
                                               {"--fast"},
                                               {"--smoke", "all"}}) {
        EXPECT_NE(bench::ParseSettings(arguments).error, "") << arguments.front();
    }
}
