#include "DevicePatterns.h"
#include "EchoUnit.h"
#include "LoaderExchange.h"
#include "device/BootLoaderImage.h"
#include "sim/device/Mcu.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace sim::test {
namespace {

using namespace std::chrono_literals;

const Picoseconds kLatency = toPicoseconds(16ms);

McuConfig withLatency(Picoseconds latency, std::uint32_t baud = McuConfig::kDefaultBaud) {
    McuConfig config;
    config.latency = latency;
    config.baud = baud;
    config.eeprom = cellPattern(0x2B);
    return config;
}

Picoseconds nextTick(Picoseconds at) {
    return kLatency * ((at.count() + kLatency.count() - 1) / kLatency.count());
}

TEST(McuLatency, AnEchoWaitsForTheAdaptersNextTick) {
    Mcu plain = echoUnit(withLatency({}));
    Mcu adapter = echoUnit(withLatency(kLatency));
    const Picoseconds sendAt = toPicoseconds(50ms);
    for (Mcu* mcu : {&plain, &adapter}) {
        mcu->runUntil(sendAt);
        mcu->receive(0x42);
    }
    ASSERT_EQ(plain.runFor(toPicoseconds(1s), StopOn::ByteSent), RunResult::ByteSent);
    const Picoseconds onTheLine = plain.takeSent().at(0).at;
    const Picoseconds tick = nextTick(onTheLine);
    ASSERT_GT(tick, onTheLine);

    // Complete on the line, but held: nothing yet, and the device knows when.
    adapter.runUntil(onTheLine + Picoseconds{1});
    EXPECT_TRUE(adapter.takeSent().empty());
    EXPECT_EQ(adapter.nextWake(), tick);
    EXPECT_FALSE(adapter.idle());

    EXPECT_EQ(adapter.runFor(toPicoseconds(1s), StopOn::ByteSent), RunResult::ByteSent);
    EXPECT_EQ(adapter.now(), tick);
    EXPECT_EQ(adapter.takeSent(), (std::vector<SentByte>{{0x42, tick}}));
    EXPECT_TRUE(adapter.idle());
}

struct BurstCase {
    std::string name;
    std::uint32_t baud;
    // Whether the buffer fills before a tick empties it.
    bool fillsBuffer;
};

void PrintTo(const BurstCase& c, std::ostream* os) {
    *os << c.name;
}

// "R" to the standard loader from the same moment, once with a plain port
// and once through the adapter: the 256 bytes as they complete on the line,
// and as the PC gets them.
std::pair<std::vector<SentByte>, std::vector<SentByte>> readBurst(std::uint32_t baud) {
    Mcu plain(withLatency({}, baud));
    Mcu adapter(withLatency(kLatency, baud));
    std::vector<std::vector<SentByte>> bursts;
    for (Mcu* mcu : {&plain, &adapter}) {
        mcu->receive(device::BootLoaderImage);
        mcu->runUntil(toPicoseconds(300ms));
        EXPECT_EQ(LoaderExchange::values(mcu->takeSent()), std::vector<std::uint8_t>{0x0A});
        mcu->receive('R');
        mcu->runUntil(toPicoseconds(1s));
        bursts.push_back(mcu->takeSent());
    }
    return {bursts[0], bursts[1]};
}

class McuLatencyBurst : public ::testing::TestWithParam<BurstCase> {};

// The adapter's rule, worked through the completion times: a batch starts
// with the first byte held and goes at the first tick at or after that
// byte's completion, or when its 62nd byte completes, whichever is sooner.
TEST_P(McuLatencyBurst, GoesToThePcInBatches) {
    const auto [onTheLine, atPc] = readBurst(GetParam().baud);
    ASSERT_EQ(onTheLine.size(), 256U);
    ASSERT_EQ(LoaderExchange::values(atPc), LoaderExchange::values(onTheLine));

    std::vector<Picoseconds> expected(onTheLine.size());
    std::size_t batchStart = 0;
    int fullBatches = 0;
    for (std::size_t k = 0; k <= onTheLine.size(); ++k) {
        const bool ends = k == onTheLine.size() ||
                          onTheLine[k].at > nextTick(onTheLine[batchStart].at) ||
                          k - batchStart == 62;
        if (!ends) {
            continue;
        }
        const bool full = k - batchStart == 62;
        fullBatches += full ? 1 : 0;
        const Picoseconds at = full ? onTheLine[k - 1].at : nextTick(onTheLine[batchStart].at);
        for (std::size_t j = batchStart; j < k; ++j) {
            expected[j] = at;
        }
        batchStart = k;
    }
    for (std::size_t k = 0; k < atPc.size(); ++k) {
        ASSERT_EQ(atPc[k].at, expected[k]) << "byte " << k;
    }
    EXPECT_EQ(fullBatches > 0, GetParam().fillsBuffer);
}

INSTANTIATE_TEST_SUITE_P(
    Bauds, McuLatencyBurst,
    ::testing::Values(
        // About 15 characters to a tick.
        BurstCase{"At9600", 9600, false},
        // 160 characters to a tick: the buffer fills twice, a tick takes the rest.
        BurstCase{"At100000", 100'000, true}),
    [](const auto& info) { return info.param.name; });

// A power-on drops what the adapter holds along with everything on the line.
TEST(McuLatency, PowerOnDropsWhatIsOnItsWay) {
    Mcu mcu(withLatency(kLatency));
    LoaderExchange pc(mcu);
    ASSERT_EQ(pc.boot(device::BootLoaderImage), std::vector<std::uint8_t>{0x0A});
    const Picoseconds tick = nextTick(mcu.now());
    mcu.runUntil(tick);
    mcu.receive('R');
    mcu.runUntil(tick + kLatency - Picoseconds{1});
    ASSERT_TRUE(mcu.takeSent().empty());
    mcu.receive(std::vector<std::uint8_t>{0x01, 0x02});
    // Left alone, the unit would hand the PC what the adapter holds.
    Mcu leftAlone = mcu;
    leftAlone.runUntil(tick + kLatency);
    ASSERT_GT(leftAlone.takeSent().size(), 10U);

    mcu.powerOn();
    EXPECT_EQ(mcu.runFor(toPicoseconds(1s), StopOn::Idle), RunResult::Idle);
    EXPECT_TRUE(mcu.takeSent().empty());
    EXPECT_EQ(mcu.ram()[0], 0x00) << "the bootstrap got a count byte";
    EXPECT_EQ(pc.boot(device::BootLoaderImage), std::vector<std::uint8_t>{0x0A});
}

} // namespace
} // namespace sim::test
