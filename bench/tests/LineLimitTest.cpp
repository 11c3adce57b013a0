#include "bench/LineLimit.h"

#include "bench/Images.h"
#include "bench/Settings.h"
#include "device/DeviceCommands.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
sim::McuConfig Device(std::uint32_t clockHz, const bench::Images& images) {
    sim::McuConfig config;
    config.clockHz = clockHz;
    std::copy(images.device.begin(), images.device.end(), config.eeprom.begin());
    return config;
}

// 10 bits at 9600 baud.
std::chrono::microseconds Characters(int n) {
    return std::chrono::microseconds(n * 10'000'000LL / 9600);
}
} // namespace

TEST(LineLimit, EachExchangeIsItsCharactersPlusTheDevicesOwnTime) {
    const bench::Images images = bench::BenchImages();
    const bench::LineLimits l = bench::MeasureLineLimits(
        Device(bench::SimulatedDevice::kFastClockHz, images), images.written, images.fastWritten);
    // The loader's 129 bytes and its ready byte; "R" and 256 bytes back,
    // then the quiet time Read listens for a byte too many; at this clock the
    // device's instructions add well under a millisecond.
    EXPECT_GE(l.boot, Characters(130));
    EXPECT_LT(l.boot, Characters(130) + 1ms);
    EXPECT_GE(l.read, Characters(257) + device::kQuietAfterRead);
    EXPECT_LT(l.read, Characters(257) + device::kQuietAfterRead + 1ms);
    // Each cell is an erase and a programming pass of at least 10 ms each,
    // lasting the loader's two delay loops of about 526,000 cycles.
    const auto cell = l.writeCells / 256;
    EXPECT_GE(cell, 20ms);
    EXPECT_LT(cell, 22ms);
    EXPECT_GE(l.write, Characters(513) + l.writeCells - 1us);
    // A fast write of four cells: two Reads and the identification (6 out,
    // 2 back) with their quiet times, and four framed cells (9 out, 2 back
    // and the cell each).
    const auto fastLine = 2 * (Characters(257) + device::kQuietAfterRead) + Characters(8) +
                          device::kQuietAfterRead + 4 * (Characters(11) + cell);
    EXPECT_GE(l.fastWrite, fastLine - 4 * 1ms);
    EXPECT_LT(l.fastWrite, fastLine + 4 * 1ms);
}

TEST(LineLimit, AClockTooFastForTheEepromIsRefusedRatherThanTimed) {
    // The delay loops then end before a cell has had its 10 ms, the cells
    // keep their old bytes, and a write's time would measure nothing real.
    const bench::Images images = bench::BenchImages();
    EXPECT_THROW(
        bench::MeasureLineLimits(Device(60'000'000, images), images.written, images.fastWritten),
        std::runtime_error);
}
