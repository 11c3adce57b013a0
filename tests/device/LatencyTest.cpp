// Behind a USB adapter that hands bytes over in batches on a 16 ms timer, as
// most do: Boot, Read, Write and the fast write still work, and a byte too
// many after a Read is still seen, whatever the timer's phase.
#include "device/BootLoaderImage.h"
#include "device/DeviceCommands.h"
#include "device/FastLoader.h"
#include "support/NotesInMemory.h"
#include "support/Recorder.h"
#include "support/SimulatedLink.h"
#include "support/TempFolder.h"
#include "support/UnitOnLine.h"

#include <gtest/gtest.h>

using namespace testing_support;
using namespace std::chrono_literals;

namespace {
const auto kUnit = Ramp(256, 0x30);
const auto kNew = Ramp(256, 0x90);

sim::McuConfig AdapterConfig() {
    sim::McuConfig config;
    config.latency = sim::toPicoseconds(16ms);
    std::copy(kUnit.begin(), kUnit.end(), config.eeprom.begin());
    return config;
}

device::DeviceImage Image(const std::vector<std::uint8_t>& bytes) {
    device::DeviceImage image{};
    std::copy(bytes.begin(), bytes.end(), image.begin());
    return image;
}

struct BehindAnAdapter {
    std::vector<std::string> log;
    Recorder window{log};
    SimulatedLink link;
    NotesInMemory notes;
    device::DeviceCommands commands{link, link, notes, window, window};

    explicit BehindAnAdapter(sim::McuConfig config = AdapterConfig()) : link(log, config) {}
    std::vector<std::uint8_t> eeprom() {
        return {link.mcu().eeprom().begin(), link.mcu().eeprom().end()};
    }
};
} // namespace

TEST(BehindAnAdapterWithLatency, BootReadAndWriteWork) {
    BehindAnAdapter a;
    ASSERT_EQ(a.commands.Boot(), device::Outcome::Done);
    const auto read = a.commands.Read();
    ASSERT_EQ(read.outcome, device::Outcome::Done);
    EXPECT_EQ(std::vector<std::uint8_t>(read.bytes->begin(), read.bytes->end()), kUnit);
    const auto write = a.commands.Write(Image(kNew));
    EXPECT_EQ(write.outcome, device::Outcome::Done);
    EXPECT_TRUE(write.badOffsets.empty());
    EXPECT_EQ(a.eeprom(), kNew);
    EXPECT_FALSE(a.notes.find(a.link.port().device).has_value());
}

TEST(BehindAnAdapterWithLatency, TheFastWriteWorks) {
    BehindAnAdapter a;
    ASSERT_EQ(a.commands.Boot(device::Loader::Fast), device::Outcome::Done);
    auto wanted = kUnit;
    wanted[0x10] = 0x57;
    wanted[0xF0] = 0x80;
    const auto result = a.commands.ReadThenWrite(Image(wanted), {device::Loader::Fast});
    EXPECT_EQ(result.outcome, device::Outcome::Done);
    EXPECT_TRUE(result.fast);
    EXPECT_EQ(result.written, (std::vector<int>{0x10, 0xF0}));
    EXPECT_TRUE(result.badOffsets.empty());
    EXPECT_EQ(a.eeprom(), wanted);
}

class AByteTooManyBehindAnAdapter : public testing::TestWithParam<int> {};

// A stray byte right behind the 256th, with the Read started at each
// millisecond of the adapter's 16 ms timer: in some phases the stray comes
// in the next batch, a whole timer later than the 256th byte.
TEST_P(AByteTooManyBehindAnAdapter, IsSeenWhateverTheTimersPhase) {
    sim::McuConfig config = AdapterConfig();
    // The ready byte, then the Read's 256: a stray after the 257th byte.
    config.faults.line.noiseEveryBytes = 257;
    BehindAnAdapter a(config);
    ASSERT_EQ(a.commands.Boot(), device::Outcome::Done);
    a.link.mcu().runFor(sim::toPicoseconds(std::chrono::milliseconds(GetParam())));
    const auto read = a.commands.Read();
    EXPECT_EQ(read.outcome, device::Outcome::ExtraBytes);
    EXPECT_FALSE(read.bytes.has_value());
}

INSTANTIATE_TEST_SUITE_P(TimerPhase, AByteTooManyBehindAnAdapter, testing::Range(0, 16));
