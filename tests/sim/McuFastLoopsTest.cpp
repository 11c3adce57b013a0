// The device with counting loops run ahead against the same device stepping
// every instruction: run side by side through the same exchanges, in
// slices whose ends fall anywhere, inside loops included, they must never
// differ in anything that can be seen.
#include "device/BootLoaderImage.h"
#include "sim/device/Mcu.h"

#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace sim::test {
namespace {

using namespace std::chrono_literals;

// Counting loops of every kind the device runs ahead, then a byte to the PC
// and a wait for one from it; then all over again:
//
//   $0051  A6 37     lda  #$37        ; a loop from a count that is not 0
//   $0053  B7 C0     sta  $C0
//   $0055  3C C0     inc  $C0
//   $0057  26 FC     bne  $0055
//   $0059  A6 05     lda  #$05        ; one that counts down
//   $005B  B7 C1     sta  $C1
//   $005D  3A C1     dec  $C1
//   $005F  26 FC     bne  $005D
//   $0061  A6 FD     lda  #$FD        ; a wrapped one, both counts not 0
//   $0063  B7 C3     sta  $C3
//   $0065  A6 10     lda  #$10
//   $0067  B7 C2     sta  $C2
//   $0069  3C C2     inc  $C2
//   $006B  26 FC     bne  $0069
//   $006D  3C C3     inc  $C3
//   $006F  26 F8     bne  $0069
//   $0071  A6 42     lda  #$42
//   $0073  CD 3F 02  jsr  send
//   $0076  AE 00     ldx  #$00
//   $0078  CD 3F 00  jsr  receive
//   $007B  20 D4     bra  $0051
const std::vector<std::uint8_t> kLoopsUpload = {
    44,   0xA6, 0x37, 0xB7, 0xC0, 0x3C, 0xC0, 0x26, 0xFC, 0xA6, 0x05, 0xB7, 0xC1, 0x3A, 0xC1,
    0x26, 0xFC, 0xA6, 0xFD, 0xB7, 0xC3, 0xA6, 0x10, 0xB7, 0xC2, 0x3C, 0xC2, 0x26, 0xFC, 0x3C,
    0xC3, 0x26, 0xF8, 0xA6, 0x42, 0xCD, 0x3F, 0x02, 0xAE, 0x00, 0xCD, 0x3F, 0x00, 0x20, 0xD4,
};

std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a,
                                    const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Exchange {
    std::string name;
    // Bytes the PC sends at the start of these slices.
    std::map<int, std::vector<std::uint8_t>> script;
    // Slice lengths, taken in turn; none divides a loop evenly.
    std::vector<Picoseconds> slices;
    int sliceCount = 0;
};

void PrintTo(const Exchange& e, std::ostream* os) {
    *os << e.name;
}

Picoseconds ps(std::int64_t count) {
    return Picoseconds{count};
}

const std::vector<std::uint8_t> kLoader(device::BootLoaderImage.begin(),
                                        device::BootLoaderImage.end());

std::vector<Exchange> exchanges() {
    return {
        // W with three data bytes at once: the second arrives during the
        // first cell's delays and waits, the third overruns it; the echoes
        // complete while the next cell's delays run. Later two more.
        {"StandardLoaderWrite",
         {{0, kLoader + std::vector<std::uint8_t>{'W', 0x11, 0x22, 0x33}}, {300, {0x44, 0x55}}},
         {ps(777'777'777), ps(13'000'000'001), ps(333'333'333), ps(4'100'000'007)},
         600},
        // 0x02 arrives while the loops run for 0x01 and waits, 0x03 overruns
        // it.
        {"CountingLoops",
         {{0, kLoopsUpload}, {150, {0x01}}, {153, {0x02, 0x03}}, {400, {0x04}}},
         {ps(37'000'001), ps(5'000'003), ps(211'000'000), ps(1'300'000'017)},
         600},
    };
}

void expectSameDevice(const Mcu& stepped, const Mcu& ahead) {
    EXPECT_EQ(ahead.now(), stepped.now());
    const cpu::Registers& s = stepped.cpu().registers();
    const cpu::Registers& a = ahead.cpu().registers();
    EXPECT_EQ(a.pc, s.pc);
    EXPECT_EQ(a.cc, s.cc);
    EXPECT_EQ(a.a, s.a);
    EXPECT_EQ(a.x, s.x);
    EXPECT_EQ(a.sp, s.sp);
    EXPECT_EQ(ahead.cpu().state(), stepped.cpu().state());
    EXPECT_EQ(ahead.ram(), stepped.ram());
    EXPECT_EQ(ahead.eeprom(), stepped.eeprom());
    EXPECT_EQ(ahead.receiveOverruns(), stepped.receiveOverruns());
    EXPECT_EQ(ahead.nextWake(), stepped.nextWake());
}

class McuFastLoops : public ::testing::TestWithParam<Exchange> {};

TEST_P(McuFastLoops, SeeNoDifferenceFromSteppingEveryInstruction) {
    McuConfig steppedConfig;
    steppedConfig.fastLoops = false;
    Mcu stepped(steppedConfig);
    Mcu ahead;
    const Exchange& e = GetParam();
    std::vector<SentByte> sent;
    for (int i = 0; i < e.sliceCount; ++i) {
        SCOPED_TRACE("slice " + std::to_string(i));
        if (const auto it = e.script.find(i); it != e.script.end()) {
            stepped.receive(it->second);
            ahead.receive(it->second);
        }
        const Picoseconds slice = e.slices[static_cast<std::size_t>(i) % e.slices.size()];
        ASSERT_EQ(ahead.runFor(slice), stepped.runFor(slice));
        const std::vector<SentByte> steppedSent = stepped.takeSent();
        ASSERT_EQ(ahead.takeSent(), steppedSent);
        sent.insert(sent.end(), steppedSent.begin(), steppedSent.end());
        expectSameDevice(stepped, ahead);
        if (HasFailure()) {
            return;
        }
    }
    // The exchanges went as planned, so every kind of loop was run.
    EXPECT_TRUE(ahead.idle());
    EXPECT_EQ(ahead.receiveOverruns(), 1U);
    if (e.name == "StandardLoaderWrite") {
        EXPECT_EQ(sent.size(), 5U); // ready byte, four echoes
        EXPECT_EQ(ahead.eeprom()[3], 0x55);
    } else {
        EXPECT_EQ(sent.size(), 4U); // a round for the upload and each byte taken
    }
}

INSTANTIATE_TEST_SUITE_P(Exchanges, McuFastLoops, ::testing::ValuesIn(exchanges()),
                         [](const auto& info) { return info.param.name; });

// A slice that ends inside a loop leaves it half run, on both devices alike.
TEST(McuFastLoopsCut, ARunLimitStopsALoopHalfWay) {
    McuConfig steppedConfig;
    steppedConfig.fastLoops = false;
    Mcu stepped(steppedConfig);
    Mcu ahead;
    for (Mcu* mcu : {&stepped, &ahead}) {
        mcu->receive(kLoopsUpload);
        // The upload, then the program into the first loop's 201 passes.
        mcu->runFor(mcu->characterTime() * static_cast<std::int64_t>(kLoopsUpload.size()));
        mcu->runFor(mcu->cycleTime() * 100);
    }
    expectSameDevice(stepped, ahead);
    const std::uint16_t pc = ahead.cpu().registers().pc;
    EXPECT_TRUE(pc == 0x0055 || pc == 0x0057) << "at $" << std::hex << pc;
    const std::uint8_t count = ahead.ram()[0xC0 - 0x50];
    EXPECT_GT(count, 0x37);
    EXPECT_LT(count, 0xFF);
}

} // namespace
} // namespace sim::test
