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
using Kind = LineFault::Kind;

const std::vector<std::uint8_t> kSent = {0x10, 0x11, 0x12, 0x13};

// A byte at the PC: its value, and its time as the time the fault-free echo
// number `slot` came, plus some character times.
struct Arrival {
    std::uint8_t value;
    std::size_t slot;
    int extraCharacters = 0;
};

struct FaultCase {
    std::string name;
    std::vector<LineFault> faults;
    std::vector<Arrival> atPc;
    std::uint64_t toUnitBytes = 4;
    std::uint64_t toPcBytes = 4;
    std::size_t stillPending = 0;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

LineFault fault(Direction direction, std::uint64_t index, Kind kind, std::uint8_t value = 0) {
    return {direction, index, kind, value};
}

constexpr Direction kToUnit = Direction::ToUnit;
constexpr Direction kToPc = Direction::ToPc;

std::vector<FaultCase> faultCases() {
    return {
        {"ToUnitLose", {fault(kToUnit, 1, Kind::Lose)}, {{0x10, 0}, {0x12, 2}, {0x13, 3}}, 4, 3},
        {"ToUnitReplace",
         {fault(kToUnit, 1, Kind::Replace, 0xEE)},
         {{0x10, 0}, {0xEE, 1}, {0x12, 2}, {0x13, 3}}},
        // The inserted byte takes the lost one's slot on the wire and pushes
        // the rest back by a character time.
        {"ToUnitInsert",
         {fault(kToUnit, 1, Kind::Insert, 0x57)},
         {{0x10, 0}, {0x57, 1}, {0x11, 2}, {0x12, 3}, {0x13, 3, 1}},
         4,
         5},
        {"ToPcLose", {fault(kToPc, 1, Kind::Lose)}, {{0x10, 0}, {0x12, 2}, {0x13, 3}}},
        {"ToPcReplace",
         {fault(kToPc, 1, Kind::Replace, 0xEE)},
         {{0x10, 0}, {0xEE, 1}, {0x12, 2}, {0x13, 3}}},
        // The unit's transmitter waits a character time for the inserted
        // byte, and so does everything it sends after it.
        {"ToPcInsert",
         {fault(kToPc, 1, Kind::Insert, 0x57)},
         {{0x10, 0}, {0x57, 1}, {0x11, 1, 1}, {0x12, 2, 1}, {0x13, 3, 1}}},
        // Each direction counts its own bytes: the unit sends only three.
        {"OneFaultEachWay",
         {fault(kToUnit, 0, Kind::Lose), fault(kToPc, 2, Kind::Replace, 0x99)},
         {{0x11, 1}, {0x12, 2}, {0x99, 3}},
         4,
         3},
        {"TwoFaultsOnOneByteApplyInTheOrderArmed",
         {fault(kToUnit, 0, Kind::Insert, 0x57), fault(kToUnit, 0, Kind::Replace, 0xEE)},
         {{0x57, 0}, {0xEE, 1}, {0x11, 2}, {0x12, 3}, {0x13, 3, 1}},
         4,
         5},
        {"BeyondTheExchange",
         {fault(kToPc, 4, Kind::Lose)},
         {{0x10, 0}, {0x11, 1}, {0x12, 2}, {0x13, 3}},
         4,
         4,
         1},
    };
}

class McuLineFault : public ::testing::TestWithParam<FaultCase> {
protected:
    // Booted once: every case starts from a copy, its faults counted from
    // there, past the upload's bytes.
    static const Mcu& booted() {
        static const Mcu unit = echoUnit();
        return unit;
    }

    static std::vector<SentByte> exchange(Mcu& mcu) {
        mcu.receive(kSent);
        mcu.runFor(toPicoseconds(1s), StopOn::Idle);
        return mcu.takeSent();
    }
};

TEST_P(McuLineFault, ChangesExactlyTheBytesItNames) {
    Mcu clean = booted();
    const std::vector<SentByte> echoes = exchange(clean);
    ASSERT_EQ(LoaderExchange::values(echoes), kSent);

    Mcu mcu = booted();
    const std::uint64_t toUnitBefore = mcu.lineBytes(kToUnit);
    const std::uint64_t toPcBefore = mcu.lineBytes(kToPc);
    mcu.armFaults(GetParam().faults);
    EXPECT_EQ(mcu.faultsPending(), GetParam().faults.size());

    std::vector<SentByte> expected;
    for (const Arrival& a : GetParam().atPc) {
        expected.push_back({a.value, echoes[a.slot].at + mcu.characterTime() * a.extraCharacters});
    }
    EXPECT_EQ(exchange(mcu), expected);
    EXPECT_EQ(mcu.lineBytes(kToUnit) - toUnitBefore, GetParam().toUnitBytes);
    EXPECT_EQ(mcu.lineBytes(kToPc) - toPcBefore, GetParam().toPcBytes);
    EXPECT_EQ(mcu.faultsPending(), GetParam().stillPending);
}

INSTANTIATE_TEST_SUITE_P(Kinds, McuLineFault, ::testing::ValuesIn(faultCases()),
                         [](const auto& info) { return info.param.name; });

// Faults in the configuration count from power-on and come back with every
// power-on; faults armed later go with it.
TEST(McuLineFaults, ConfiguredOnesCountFromEachPowerOn) {
    McuConfig config;
    config.faults.line.injected = {fault(kToPc, 0, Kind::Replace, 0x0B)};
    Mcu mcu(config);
    LoaderExchange pc(mcu);
    EXPECT_EQ(pc.boot(device::BootLoaderImage), std::vector<std::uint8_t>{0x0B});
    EXPECT_EQ(mcu.lineBytes(kToUnit), device::BootLoaderImage.size());
    EXPECT_EQ(mcu.lineBytes(kToPc), 1U);

    mcu.armFaults(std::vector{fault(kToPc, 0, Kind::Replace, 0x77)});
    mcu.powerOn();
    EXPECT_EQ(mcu.lineBytes(kToUnit), 0U);
    EXPECT_EQ(mcu.faultsPending(), 1U);
    EXPECT_EQ(pc.boot(device::BootLoaderImage), std::vector<std::uint8_t>{0x0B});
    EXPECT_EQ(mcu.faultsPending(), 0U);
}

} // namespace
} // namespace sim::test
