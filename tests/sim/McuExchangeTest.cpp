#include "DevicePatterns.h"
#include "LoaderExchange.h"
#include "device/BootLoaderImage.h"
#include "sim/device/Mcu.h"

#include <chrono>
#include <gtest/gtest.h>

namespace sim::test {
namespace {

using namespace std::chrono_literals;

McuConfig withEeprom(const Eeprom::Cells& cells) {
    McuConfig config;
    config.eeprom = cells;
    return config;
}

// Places in the loader the changed-loader cases alter (the code byte at index
// k runs at $0050 + k), each checked against its instruction so that a new
// loader cannot quietly move them.
constexpr std::size_t kReadyByteIndex = 2; // LDA #$0A, the first answer
static_assert(device::BootLoaderImage[kReadyByteIndex - 1] == 0xA6 &&
              device::BootLoaderImage[kReadyByteIndex] == 0x0A);
constexpr std::size_t kReadCommandIndex = 12; // LDA #$52, the "R" it compares with
static_assert(device::BootLoaderImage[kReadCommandIndex - 1] == 0xA6 &&
              device::BootLoaderImage[kReadCommandIndex] == 0x52);
constexpr std::size_t kEraseBitIndex = 92; // BSET 2,$1C: erase mode for the first pass
static_assert(device::BootLoaderImage[kEraseBitIndex] == 0x14 &&
              device::BootLoaderImage[kEraseBitIndex + 1] == 0x1C);

std::vector<std::uint8_t> changedLoader(std::size_t index, std::uint8_t value) {
    std::vector<std::uint8_t> image(device::BootLoaderImage.begin(), device::BootLoaderImage.end());
    image[index] = value;
    return image;
}

TEST(McuBoot, UploadIsAnsweredWithTheReadyByte) {
    Mcu mcu;
    LoaderExchange pc(mcu);
    const std::vector<SentByte> answer = pc.transact(device::BootLoaderImage, 1);

    ASSERT_EQ(answer.size(), 1U);
    EXPECT_EQ(answer[0].value, 0x0A);
    // 129 characters in and one out; the bootstrap and the loader's start
    // add microseconds.
    const Picoseconds onTheLine = mcu.characterTime() * 130;
    EXPECT_GE(answer[0].at, onTheLine);
    EXPECT_LT(answer[0].at, onTheLine + toPicoseconds(200us));
    EXPECT_EQ(mcu.runFor(toPicoseconds(1s), StopOn::Idle), RunResult::Idle);
    EXPECT_TRUE(mcu.takeSent().empty()) << "the ready byte comes once";

    // The count went to $0050 and the code from $0051 on.
    for (std::size_t k = 0; k < device::BootLoaderImage.size(); ++k) {
        EXPECT_EQ(mcu.ram()[k], device::BootLoaderImage[k]) << "at $" << std::hex << 0x50 + k;
    }
}

TEST(McuBoot, PowerOnStartsTheBootstrapAgain) {
    Mcu mcu;
    LoaderExchange pc(mcu);
    ASSERT_EQ(pc.boot(device::BootLoaderImage), std::vector<std::uint8_t>{0x0A});
    mcu.powerOn();
    EXPECT_EQ(pc.boot(device::BootLoaderImage), std::vector<std::uint8_t>{0x0A});
}

TEST(McuRead, SendsTheEepromInOrderBackToBack) {
    const Eeprom::Cells cells = cellPattern(3);
    Mcu mcu(withEeprom(cells));
    LoaderExchange pc(mcu);
    ASSERT_EQ(pc.boot(device::BootLoaderImage), std::vector<std::uint8_t>{0x0A});

    const std::uint8_t r = 'R';
    const std::vector<SentByte> bytes = pc.transact(std::span(&r, 1), 256);

    EXPECT_EQ(LoaderExchange::values(bytes), asVector(cells));
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        ASSERT_EQ(bytes[i].at - bytes[i - 1].at, mcu.characterTime()) << "byte " << i;
    }
    EXPECT_EQ(mcu.runFor(toPicoseconds(1s), StopOn::Idle), RunResult::Idle);
    EXPECT_TRUE(mcu.takeSent().empty()) << "no terminator";
    EXPECT_EQ(pc.read(), asVector(cells)) << "back in the command loop";
}

TEST(McuWrite, ProgramsAllCellsInLockStepAndEchoesEach) {
    Mcu mcu(withEeprom(cellPattern(0xA5)));
    LoaderExchange pc(mcu);
    ASSERT_EQ(pc.boot(device::BootLoaderImage), std::vector<std::uint8_t>{0x0A});
    const Eeprom::Cells data = cellPattern(0x5C);

    EXPECT_EQ(pc.write(data), asVector(data));
    EXPECT_EQ(mcu.eeprom(), data);
    EXPECT_EQ(pc.read(), asVector(data)) << "back in the command loop";
}

TEST(McuCommandLoop, OtherBytesAreIgnoredWithoutReply) {
    Mcu mcu;
    LoaderExchange pc(mcu);
    ASSERT_EQ(pc.boot(device::BootLoaderImage), std::vector<std::uint8_t>{0x0A});
    const std::vector<std::uint8_t> noise = {0x00, 0x0A, 0x51, 0x53, 0x56, 0x58, 0xFF, 'r', 'w'};
    EXPECT_TRUE(pc.transact(noise, 1).empty());
    EXPECT_EQ(pc.read().size(), 256U);
}

// A second upload reaches the running loader, which ignores bytes 0-11 and
// takes byte 12 (0x52) as "R". The rest of the upload arrives while it
// sends and overruns the one-byte receive register, so the 0x57 at index 19
// never starts a write.
TEST(McuBoot, SecondUploadIsTakenByTheLoaderAsARead) {
    const Eeprom::Cells cells = cellPattern(9);
    Mcu mcu(withEeprom(cells));
    LoaderExchange pc(mcu);
    ASSERT_EQ(pc.boot(device::BootLoaderImage), std::vector<std::uint8_t>{0x0A});

    EXPECT_EQ(LoaderExchange::values(pc.transact(device::BootLoaderImage, 256)), asVector(cells));
    EXPECT_GT(mcu.receiveOverruns(), 0U);
    EXPECT_EQ(mcu.eeprom(), cells);
    EXPECT_EQ(pc.read(), asVector(cells)) << "still serving";
}

TEST(McuWrite, UploadDuringAWriteBecomesDataForTheNextCells) {
    Mcu mcu(withEeprom(cellPattern(1)));
    LoaderExchange pc(mcu);
    ASSERT_EQ(pc.boot(device::BootLoaderImage), std::vector<std::uint8_t>{0x0A});
    const std::vector<std::uint8_t> first = {0x11, 0x22};
    ASSERT_EQ(pc.write(first), first);

    // The count byte programs cell 2; the next byte waits in the receive
    // register during that, the others are lost to overrun.
    EXPECT_EQ(LoaderExchange::values(pc.transact(device::BootLoaderImage, 3)),
              (std::vector<std::uint8_t>{0x80, 0xA6}));
    EXPECT_EQ(mcu.eeprom()[2], 0x80);
    EXPECT_EQ(mcu.eeprom()[3], 0xA6);
}

// The device runs what it is sent: one changed byte changes its behaviour.
TEST(McuChangedLoader, ADifferentReadyByteIsWhatComesBack) {
    Mcu mcu;
    LoaderExchange pc(mcu);
    EXPECT_EQ(pc.boot(changedLoader(kReadyByteIndex, 0x0B)), std::vector<std::uint8_t>{0x0B});
}

TEST(McuChangedLoader, ALoaderComparingWithAnotherByteIgnoresR) {
    Mcu mcu;
    LoaderExchange pc(mcu);
    ASSERT_EQ(pc.boot(changedLoader(kReadCommandIndex, 'S')), std::vector<std::uint8_t>{0x0A});
    EXPECT_TRUE(pc.read().empty());
    const std::uint8_t s = 'S';
    EXPECT_EQ(pc.transact(std::span(&s, 1), 256).size(), 256U);
}

// BSET 2 turned into a second BSET 1: the first pass programs instead of
// erasing, so old bits survive and the read-back shows old | new.
TEST(McuChangedLoader, ALoaderThatSkipsTheEraseLeavesOldBits) {
    const Eeprom::Cells old = McuConfig::filledCells(0x0F);
    Mcu mcu(withEeprom(old));
    LoaderExchange pc(mcu);
    ASSERT_EQ(pc.boot(changedLoader(kEraseBitIndex, 0x12)), std::vector<std::uint8_t>{0x0A});
    const std::vector<std::uint8_t> data = {0xF0, 0x00, 0x81};
    EXPECT_EQ(pc.write(data), (std::vector<std::uint8_t>{0xFF, 0x0F, 0x8F}));
    EXPECT_EQ(mcu.eeprom()[0], 0xFF);
}

// The loader answers a written cell only after two delays, each 256 x 256
// passes of INC dir (5 cycles) + BNE (3) plus 256 outer INC + BNE.
constexpr std::int64_t kDelayCycles = 256 * 256 * 8 + 256 * 8;
// The rest of the cell's code: the receive and send routines, the calls
// and the control register accesses come to about a hundred cycles.
constexpr std::int64_t kCellOverheadCyclesMax = 300;

struct CellTimingCase {
    std::uint32_t clockHz;
};

void PrintTo(const CellTimingCase& c, std::ostream* os) {
    *os << c.clockHz << " Hz";
}

class McuCellTiming : public ::testing::TestWithParam<CellTimingCase> {};

TEST_P(McuCellTiming, OneWrittenCellTakesTheLoadersTwoDelays) {
    McuConfig config;
    config.clockHz = GetParam().clockHz;
    Mcu mcu(config);
    LoaderExchange pc(mcu);
    ASSERT_EQ(pc.boot(device::BootLoaderImage), std::vector<std::uint8_t>{0x0A});
    mcu.receive('W');
    ASSERT_EQ(mcu.runFor(toPicoseconds(1s), StopOn::Idle), RunResult::Idle);

    const Picoseconds sentAt = mcu.now();
    const std::uint8_t data = 0x42;
    const std::vector<SentByte> echo = pc.transact(std::span(&data, 1), 1);
    ASSERT_EQ(echo.size(), 1U);
    EXPECT_EQ(echo[0].value, 0x42);

    // Between the data byte's arrival and the start of the echo.
    const Picoseconds cellTime = echo[0].at - sentAt - 2 * mcu.characterTime();
    const Picoseconds delays = mcu.cycleTime() * (2 * kDelayCycles);
    EXPECT_GE(cellTime, delays);
    EXPECT_LE(cellTime, delays + mcu.cycleTime() * kCellOverheadCyclesMax);
    if (GetParam().clockHz == McuConfig::kDefaultClockHz) {
        EXPECT_NEAR(std::chrono::duration<double>(cellTime).count(), 0.53, 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P(Clocks, McuCellTiming,
                         ::testing::Values(CellTimingCase{2'000'000}, CellTimingCase{4'000'000}),
                         [](const auto& info) {
                             return std::to_string(info.param.clockHz) + "Hz";
                         });

} // namespace
} // namespace sim::test
