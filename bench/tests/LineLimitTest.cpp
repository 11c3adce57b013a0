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

void ExpectNear(std::chrono::microseconds value, std::chrono::microseconds expected,
                const char* what) {
    EXPECT_NEAR(value.count(), expected.count(), 100) << what;
}
} // namespace

TEST(LineLimit, EachExchangeIsItsCharactersTheDevicesOwnTimeAndTheAdaptersTicks) {
    struct Case {
        const char* name;
        std::chrono::milliseconds latency;
        // What Read listens for after its 256th byte.
        std::chrono::microseconds readQuiet;
        // One cell of the Write, from its byte leaving the PC to its echo
        // reaching it.
        std::chrono::microseconds cellFrom, cellTo;
        // The fast write of four cells at the luckiest start.
        std::chrono::microseconds fastFrom, fastTo;
        // How much later Boot, Read and the fast write end on average than
        // at their luckiest start.
        std::chrono::microseconds meanLater;
    };
    for (const Case& c : std::vector<Case>{
             // Each cell is an erase and a programming pass of at least 10 ms
             // each, lasting the loader's two delay loops of about 526,000
             // cycles. The fast write: two Reads and the identification (6
             // out, 2 back) with their quiet times, and four framed cells (9
             // out, 2 back and the cell each).
             {"plain port", 0ms, device::kQuietAfterRead, Characters(2) + 20ms,
              Characters(2) + 22ms, Characters(566) + 3 * device::kQuietAfterRead + 4 * 20ms,
              Characters(566) + 3 * device::kQuietAfterRead + 4 * 22ms + 1ms, 0us},
             // The adapter hands a Read's bytes over every 16 ms, so the
             // programmer listens that long and a character more. The Write's
             // lock-step rounds each cell's 23 ms up to two whole periods. In
             // the fast write every step after the first Read is in step with
             // the ticks: the identification's answer comes two periods after
             // the Read's last bytes, the first frame's answer four more (its
             // quiet time first), each other frame's three more and the final
             // Read's last bytes seventeen more. Starts spread over the period
             // end on average half a period later than the luckiest, less half
             // the step between two starts.
             {"16 ms adapter", 16ms, 16ms + device::kCharacterTime, 32ms - 100us, 32ms + 100us,
              Characters(257) + 32 * 16ms + 16ms + device::kCharacterTime,
              Characters(257) + 32 * 16ms + 16ms + device::kCharacterTime + 2ms, 7500us},
         }) {
        SCOPED_TRACE(c.name);
        const bench::Images images = bench::BenchImages();
        sim::McuConfig config = Device(bench::SimulatedDevice::kFastClockHz, images);
        config.latency = sim::toPicoseconds(c.latency);
        const bench::LineLimitSpread s =
            bench::MeasureLineLimits(config, images.written, images.fastWritten);
        const bench::LineLimits& mean = s.mean;
        const bench::LineLimits& luckiest = s.shortest;
        // The luckiest start waits less than the step between two starts
        // for the adapter's tick; at this clock the device's instructions
        // add well under a millisecond.
        const auto slack = c.latency / bench::kStartsPerPeriod + 1ms;

        // The loader's 129 bytes and its ready byte.
        EXPECT_GE(luckiest.boot, Characters(130));
        EXPECT_LT(luckiest.boot, Characters(130) + slack);
        ExpectNear(mean.boot - luckiest.boot, c.meanLater, "boot");
        // "R" and 256 bytes back, then the quiet time Read listens for a
        // byte too many.
        EXPECT_GE(luckiest.read, Characters(257) + c.readQuiet);
        EXPECT_LT(luckiest.read, Characters(257) + c.readQuiet + slack);
        ExpectNear(mean.read - luckiest.read, c.meanLater, "read");

        // "W" and 256 cells in lock-step, then the quiet time the Write
        // listens for an echo too many, by the slowest cell: the first, which
        // waits for the "W" too, or behind the adapter one that waited
        // longer for a tick.
        const auto exchange = mean.writeCells + Characters(513);
        EXPECT_GE(exchange / 256, c.cellFrom);
        EXPECT_LE(exchange / 256, c.cellTo);
        EXPECT_GE(mean.write - exchange, device::EchoSettle(c.cellFrom));
        EXPECT_LE(mean.write - exchange, device::EchoSettle(c.cellTo + Characters(1) + c.latency));
        EXPECT_LE(luckiest.write, mean.write);

        EXPECT_GE(luckiest.fastWrite, c.fastFrom);
        EXPECT_LE(luckiest.fastWrite, c.fastTo);
        ExpectNear(mean.fastWrite - luckiest.fastWrite, c.meanLater, "fast write");
    }
}

TEST(LineLimit, AClockTooFastForTheEepromIsRefusedRatherThanTimed) {
    // The delay loops then end before a cell has had its 10 ms, the cells
    // keep their old bytes, and a write's time would measure nothing real.
    const bench::Images images = bench::BenchImages();
    EXPECT_THROW(
        bench::MeasureLineLimits(Device(60'000'000, images), images.written, images.fastWritten),
        std::runtime_error);
}
