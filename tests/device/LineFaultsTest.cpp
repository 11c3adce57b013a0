// What only a real line shows of a unit or a cable misbehaving: the simulated
// microcontroller on a pseudo-terminal, through the real serial class.
#include "device/InterruptedWriteFolder.h"
#include "device/SerialPort.h"
#include "support/DeviceFixture.h"
#include "support/SimProcess.h"
#include "support/WindowOnLine.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace testing_support;
using namespace std::chrono_literals;
using seams::MsgAnswer;
using seams::MsgStyle;

namespace {
const std::string kSpeed = kWritingSpeed;
const auto kUnit = Ramp(256, 0x30);

// Holds one simulated unit on a pseudo-terminal and the real port opened to it. Members are
// initialised in declaration order, so the folder, log, port, clock and interrupted-write folder
// all exist before `commands` binds references to them. Each test starts from a unit that holds
// kUnit, has already been booted, and has an empty log.
struct Line {
    TempFolder folder;
    std::vector<std::string> log;
    Recorder window{log};
    std::unique_ptr<SimProcess> sim;
    // The port starts with no name. The constructor selects the simulator's device once `sim` has
    // started and its path is known.
    device::SerialPort port{{}};
    device::InterruptedWriteFolder interrupted{folder / "interrupted"};
    device::SteadyClock clock;
    device::DeviceCommands commands{port, clock, interrupted, window, window};

    explicit Line(std::vector<std::string> options) {
        WriteFile(folder / "unit.bin", kUnit);
        // The speed and image options go in front of the test's own options, so each test only
        // passes the fault it wants.
        options.insert(options.begin(),
                       {"--speed", kSpeed, "--image", (folder / "unit.bin").string()});
        sim = std::make_unique<SimProcess>(folder.path(), options);
        port.select({"COM1", sim->device()});
        EXPECT_EQ(commands.Boot(), device::Outcome::Done);
        // The boot's steps are dropped, so each test's log begins with its own command.
        log.clear();
    }
};
} // namespace

TEST(LineFaults, NoiseOnTheLineMakesTheReadKeepNothing) {
    // A stray byte after every 100 bytes puts more on the line than a Read expects. The Read is
    // expected to end with ExtraBytes and keep none of the 256 bytes.
    Line line({"--noise-every", "100"});
    const auto result = line.commands.Read();
    EXPECT_EQ(result.outcome, device::Outcome::ExtraBytes);
    EXPECT_FALSE(result.bytes.has_value());
    EXPECT_EQ(line.log.back(), "status Read failed: extra bytes on the line");
}

TEST(LineFaults, ASecondProgramOnThePortIsRefusedByAnyNameAndTheFirstIsUndisturbed) {
    Line line({});
    const auto link = line.folder / "by-id-link";
    // The symlink is a second path to the same device, so the refusal is checked both by the
    // device name and by the link.
    std::filesystem::create_symlink(line.sim->device(), link);
    const image::Status opened = line.port.open();
    ASSERT_TRUE(opened) << opened.reason();
    // The first program has already started a Read before the second tries to open. The 256 bytes
    // received below then show that the refused opens left that exchange intact.
    line.port.Output(device::kReadCommand);
    for (const auto& name : {line.sim->device(), link.string()}) {
        device::SerialPort second({"", name});
        const image::Status refused = second.open();
        EXPECT_FALSE(refused) << name;
        EXPECT_TRUE(refused.reason().starts_with("the port is in use by another program"))
            << refused.reason();
    }
    std::vector<std::uint8_t> received;
    // Bytes are taken one at a time. The ASSERT stops at the first gap and reports how many bytes
    // had arrived before it.
    while (received.size() < 256) {
        const auto byte = line.commands.ReceiveByte();
        ASSERT_TRUE(byte.hasByte()) << "after " << received.size() << " bytes";
        received.push_back(byte.value);
    }
    EXPECT_EQ(received, kUnit);
    line.port.close();
    // Opening by the link name after close is expected to succeed, so the lock is released when
    // the first port closes.
    device::SerialPort after({"", link.string()});
    const image::Status reopened = after.open();
    EXPECT_TRUE(reopened) << "free again once closed: " << reopened.reason();
}

TEST(LineFaults, AfterAWriteCutShortTheWindowsBootAsksAndCancelLeavesTheUnitAsItWas) {
    TempFolder folder;
    WriteFile(folder / "unit.bin", kUnit);
    // The unit's echoes stop after the ready byte and ten cells, as with a
    // cable pulled: it goes on waiting for the rest of the write's data.
    SimProcess sim(folder.path(), {"--speed", kSpeed, "--image", (folder / "unit.bin").string(),
                                   "--silent-after", "11"});
    WindowOnLine w(sim.device(), folder / "polo.tmp");
    w.window->bootUnit();
    w.window->workImage().replace(Ramp(256, 0x90));
    w.window->writeUnit();
    ASSERT_TRUE(w.log.back().starts_with(
        BoxEntry(MsgStyle::Critical, "Write", "MCU not respond\nNo answer")))
        << w.log.back();

    // The Cancel is queued for the OkCancel box that this Boot raises about the interrupted write.
    w.messages.answers = {MsgAnswer::Cancel};
    w.window->bootUnit();
    EXPECT_TRUE(w.log.back().starts_with(
        BoxEntry(MsgStyle::OkCancel, "Boot", "The last write to COM1 (" + sim.device())))
        << w.log.back();
    // Only the first eleven cells may differ from the unit's original contents. Any other change
    // would mean the cancelled Boot sent data on to the waiting unit.
    auto expected = kUnit;
    std::copy_n(Ramp(256, 0x90).begin(), 11, expected.begin()); // cells 00-0A were written
    EXPECT_EQ(sim.eeprom(), expected) << "nothing the cancelled Boot held back reached a cell";
    w.window->close();
}
