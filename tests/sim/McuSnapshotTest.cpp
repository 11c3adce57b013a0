#include "DevicePatterns.h"
#include "LoaderExchange.h"
#include "device/BootLoaderImage.h"
#include "sim/device/Mcu.h"

#include <chrono>
#include <gtest/gtest.h>

namespace sim::test {
namespace {

using namespace std::chrono_literals;

const Eeprom::Cells kCells = cellPattern(0x31);

Mcu bootedUnit() {
    McuConfig config;
    config.eeprom = kCells;
    Mcu mcu(config);
    LoaderExchange pc(mcu);
    EXPECT_EQ(pc.boot(device::BootLoaderImage), std::vector<std::uint8_t>{0x0A});
    return mcu;
}

TEST(McuSnapshot, ACopyGoesItsOwnWayAndLeavesTheOriginalAlone) {
    const Mcu original = bootedUnit();
    const Picoseconds bootedAt = original.now();

    Mcu copy = original;
    EXPECT_EQ(copy.now(), bootedAt);
    LoaderExchange onCopy(copy);
    const std::vector<std::uint8_t> data = {0xDE, 0xAD, 0xBE};
    ASSERT_EQ(onCopy.write(data), data);
    EXPECT_EQ(copy.eeprom()[2], 0xBE);

    EXPECT_EQ(original.now(), bootedAt);
    EXPECT_EQ(original.eeprom(), kCells);
    // And the original still runs from where it was copied.
    Mcu again = original;
    LoaderExchange onAgain(again);
    EXPECT_EQ(onAgain.read(), asVector(kCells));
}

// Taken while a cell is being erased, with the program voltage on and the
// loader inside its delay: copy construction and assignment give devices
// that finish the write exactly as the original does, to the picosecond.
TEST(McuSnapshot, CopiesTakenMidWriteFinishItExactlyAsTheOriginal) {
    Mcu original = bootedUnit();
    original.receive('W');
    original.receive(0x5A);
    original.runFor(toPicoseconds(100ms));
    ASSERT_TRUE(original.takeSent().empty());

    Mcu constructed = original;
    McuConfig other;
    other.clockHz = 4'000'000;
    Mcu assigned(other);
    assigned = original;

    std::vector<std::vector<SentByte>> echoes;
    for (Mcu* mcu : {&constructed, &assigned, &original}) {
        mcu->receive(0xA5);
        mcu->runFor(toPicoseconds(2s), StopOn::Idle);
        echoes.push_back(mcu->takeSent());
    }
    ASSERT_EQ(echoes[2].size(), 2U);
    EXPECT_EQ(echoes[2][0].value, 0x5A);
    EXPECT_EQ(echoes[2][1].value, 0xA5);
    EXPECT_EQ(echoes[0], echoes[2]);
    EXPECT_EQ(echoes[1], echoes[2]);
    EXPECT_EQ(constructed.now(), original.now());
    EXPECT_EQ(assigned.now(), original.now());
    EXPECT_EQ(constructed.eeprom(), original.eeprom());
    EXPECT_EQ(assigned.eeprom(), original.eeprom());
    EXPECT_EQ(original.eeprom()[1], 0xA5);
}

} // namespace
} // namespace sim::test
