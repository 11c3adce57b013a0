/*
 * Drives the simulated device with each kind of staged fault and checks what reaches the PC
 * through the loader exchange. Each test builds a fresh device through the fixture, and its EEPROM
 * always starts as the same cell pattern, so expected reads are slices of that pattern.
 * startBooted also uploads the standard loader and requires its ready byte first. Line faults
 * count that ready byte as the line's first byte, which is why the cell counts below are one less
 * than the fault's number.
 */
#include "DevicePatterns.h"
#include "LoaderExchange.h"
#include "device/BootLoaderImage.h"
#include "sim/device/Mcu.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>

namespace sim::test {
namespace {

using namespace std::chrono_literals;

const Eeprom::Cells kCells = cellPattern(0x21);

McuConfig withFaults(const Faults& faults) {
    McuConfig config;
    config.eeprom = kCells;
    config.faults = faults;
    return config;
}

// The expected answer of a read that a line fault cuts short: the first count cells of the
// pattern.
std::vector<std::uint8_t> firstCells(std::size_t count) {
    return {kCells.begin(), kCells.begin() + static_cast<std::ptrdiff_t>(count)};
}

class McuFaults : public ::testing::Test {
protected:
    // The exchange is built on the device just made, so both are replaced together on each call.
    void start(const Faults& faults) {
        mcu_ = std::make_unique<Mcu>(withFaults(faults));
        pc_ = std::make_unique<LoaderExchange>(*mcu_);
    }
    // Started and with the loader running.
    void startBooted(const Faults& faults) {
        start(faults);
        // A fatal assertion in a helper only leaves the helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_EQ(pc_->boot(device::BootLoaderImage), std::vector<std::uint8_t>{0x0A});
    }

    Mcu& mcu() { return *mcu_; }
    LoaderExchange& pc() { return *pc_; }

private:
    std::unique_ptr<Mcu> mcu_;
    std::unique_ptr<LoaderExchange> pc_;
};

TEST_F(McuFaults, WithoutBootstrapNothingComesBack) {
    Faults faults;
    faults.noBootstrap = true;
    start(faults);
    EXPECT_TRUE(pc().boot(device::BootLoaderImage).empty());
    EXPECT_TRUE(mcu().idle());
    EXPECT_NE(mcu().cpu().state(), cpu::RunState::Running);
}

TEST_F(McuFaults, FirstAnswerGoesOutAheadOfTheReadyByte) {
    Faults faults;
    faults.line.firstAnswer = 0x80;
    start(faults);
    const std::vector<SentByte> answers = pc().transact(device::BootLoaderImage, 2);
    EXPECT_EQ(LoaderExchange::values(answers), (std::vector<std::uint8_t>{0x80, 0x0A}));
    EXPECT_EQ(pc().read(), firstCells(256)) << "only the very first byte is affected";
}

TEST_F(McuFaults, SilentAfterNBytes) {
    Faults faults;
    faults.line.silentAfterBytes = 10;
    ASSERT_NO_FATAL_FAILURE(startBooted(faults));
    // Ten bytes allowed: the ready byte plus nine cells, after which the unit goes quiet without
    // hanging up.
    EXPECT_EQ(pc().read(), firstCells(9));
    EXPECT_FALSE(mcu().hungUp());
}

TEST_F(McuFaults, HangUpAfterNBytesEndsTheLine) {
    Faults faults;
    faults.line.hangUpAfterBytes = 5;
    ASSERT_NO_FATAL_FAILURE(startBooted(faults));
    const std::uint8_t r = 'R';
    // Five bytes allowed: the ready byte and four cells reach the PC before the line ends.
    EXPECT_EQ(LoaderExchange::values(pc().transact(std::span(&r, 1), 256)), firstCells(4));
    EXPECT_TRUE(mcu().hungUp());
    mcu().receive('R');
    // Once hung up, a further command ends the run with HungUp instead of Idle, and nothing is
    // sent.
    EXPECT_EQ(mcu().runFor(toPicoseconds(1s), StopOn::Idle), RunResult::HungUp);
    EXPECT_TRUE(mcu().takeSent().empty());
}

TEST_F(McuFaults, NoiseByteAfterEveryNBytesOnTheLine) {
    Faults faults;
    faults.line.noiseEveryBytes = 100;
    faults.line.noiseByte = 0xEE;
    ASSERT_NO_FATAL_FAILURE(startBooted(faults));

    // The ready byte was the first of the line's hundred.
    std::vector<std::uint8_t> expected;
    // Starts at 1 for the ready byte; over 256 cells onLine reaches 100 and 200, so two noise
    // bytes are added and 258 arrive in all.
    std::size_t onLine = 1;
    for (const std::uint8_t cell : kCells) {
        expected.push_back(cell);
        if (++onLine % 100 == 0) {
            expected.push_back(0xEE);
        }
    }
    const std::uint8_t r = 'R';
    const std::vector<SentByte> got = pc().transact(std::span(&r, 1), expected.size());
    EXPECT_EQ(LoaderExchange::values(got), expected);
    // The stray byte takes its own slot on the line.
    ASSERT_EQ(got.size(), 258U);
    // Cells 0 to 98 are line bytes 2 to 100, so the first noise byte lands at index 99.
    EXPECT_EQ(got[99].value, 0xEE);
    // The cells on either side are two character times apart, so the noise byte used a full slot
    // of its own.
    EXPECT_EQ(got[100].at - got[98].at, 2 * mcu().characterTime());
}

TEST_F(McuFaults, StuckCellKeepsItsOldValue) {
    Faults faults;
    faults.cells.stuck.set(5);
    ASSERT_NO_FATAL_FAILURE(startBooted(faults));
    std::vector<std::uint8_t> data(8);
    for (std::size_t i = 0; i < data.size(); ++i) {
        // Inverting each cell makes every written value differ from the old one, so a stuck cell
        // shows.
        data[i] = static_cast<std::uint8_t>(~kCells[i]);
    }
    std::vector<std::uint8_t> expected = data;
    expected[5] = kCells[5];

    // The echo reports the stuck cell's old value, and only cell 5 keeps it in the EEPROM.
    EXPECT_EQ(pc().write(data), expected);
    EXPECT_EQ(mcu().eeprom()[5], kCells[5]);
    EXPECT_EQ(mcu().eeprom()[4], data[4]);
}

TEST_F(McuFaults, UnstableCellReadsDifferentlyEachTime) {
    Faults faults;
    faults.cells.unstable.set(7);
    ASSERT_NO_FATAL_FAILURE(startBooted(faults));
    const std::vector<std::uint8_t> first = pc().read();
    const std::vector<std::uint8_t> second = pc().read();
    ASSERT_EQ(first.size(), 256U);
    ASSERT_EQ(second.size(), 256U);
    for (std::size_t i = 0; i < 256; ++i) {
        if (i == 7) {
            // The unstable cell flips only its lowest bit between consecutive reads; every other
            // cell reads the same both times.
            EXPECT_EQ(first[i] ^ second[i], 0x01);
        } else {
            EXPECT_EQ(first[i], second[i]) << "cell " << i;
        }
    }
}

// From the data byte's arrival to the start of its echo.
std::vector<double> cellSeconds(Mcu& mcu, LoaderExchange& pc, std::size_t cells) {
    // One W, then the data bytes one at a time, each sent only once the device is idle, so every
    // measurement starts from a quiet line.
    mcu.receive('W');
    std::vector<double> seconds;
    for (std::size_t i = 0; i < cells; ++i) {
        mcu.runFor(toPicoseconds(1s), StopOn::Idle);
        const Picoseconds sentAt = mcu.now();
        const std::uint8_t data = kCells[i];
        const std::vector<SentByte> echo = pc.transact(std::span(&data, 1), 1, toPicoseconds(10s));
        // No echo within 10 s ends the measurement early; the caller checks how many were taken.
        if (echo.empty()) {
            break;
        }
        // Removes one character time for the data byte to arrive and one for the echo to complete.
        const Picoseconds cell = echo[0].at - sentAt - 2 * mcu.characterTime();
        seconds.push_back(std::chrono::duration<double>(cell).count());
    }
    return seconds;
}

// A staged time lengthens a cell; it cannot make one faster than the
// loader's own delays, and a cell's own time beats the general one.
TEST_F(McuFaults, SlowCellsTakeTheirStagedTime) {
    Faults faults;
    faults.cells.everyCellTime = toPicoseconds(1s);
    faults.cells.slowCellTime[1] = toPicoseconds(2s);
    faults.cells.slowCellTime[2] = toPicoseconds(100ms);
    ASSERT_NO_FATAL_FAILURE(startBooted(faults));

    const std::vector<double> seconds = cellSeconds(mcu(), pc(), 3);
    ASSERT_EQ(seconds.size(), 3U);
    EXPECT_NEAR(seconds[0], 1.0, 0.001);
    EXPECT_NEAR(seconds[1], 2.0, 0.001);
    // Cell 2's staged 100 ms is shorter than the loader's own delays, so it takes about 0.526 s;
    // cell 1's own 2 s overrides the general 1 s.
    EXPECT_NEAR(seconds[2], 0.526, 0.001);
    EXPECT_EQ(mcu().eeprom()[1], kCells[1]) << "a slow cell still programs";
}

} // namespace
} // namespace sim::test
