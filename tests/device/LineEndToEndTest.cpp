// The device commands through the real serial class, against the simulated
// microcontroller serving a pseudo-terminal: the same exchanges the scripted
// tests check, now over a real line with the real loader running.
#include "app/MainWindow.h"
#include "device/SerialPort.h"
#include "support/DeviceFixture.h"
#include "support/FakeFileDialog.h"
#include "support/SimProcess.h"
#include "support/WindowOnLine.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace testing_support;
using namespace std::chrono_literals;
using seams::MsgStyle;

namespace {
// Fast enough for a test, and the line still paced as a real one.
const std::string kSpeed = kWritingSpeed;

// The no-answer box: "MCU not respond", then what to check.
const std::string kNotRespond = BoxEntry(MsgStyle::Critical, "", "MCU not respond\n");

struct LineFixture {
    TempFolder folder;
    std::vector<std::string> log;
    Recorder window{log};
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<device::SerialPort> port;
    device::InterruptedWriteFolder interrupted{folder / "interrupted"};
    std::unique_ptr<device::DeviceCommands> commands;
    device::SteadyClock clock;

    explicit LineFixture(std::vector<std::string> options) {
        WriteFile(folder / "device.bin", Ramp(256, 0x30));
        options.insert(options.begin(), {"--image", (folder / "device.bin").string()});
        sim = std::make_unique<SimProcess>(folder.path(), options);
        port = std::make_unique<device::SerialPort>(device::PortName{"COM1", sim->device()});
        commands =
            std::make_unique<device::DeviceCommands>(*port, clock, interrupted, window, window);
    }

    void bootOk() {
        ASSERT_EQ(commands->Boot(), device::Outcome::Done) << (log.empty() ? "" : log.back());
        log.clear();
    }
};

} // namespace

TEST(OverTheLine, BootUploadsTheLoaderAndItAnswersReady) {
    LineFixture f({"--speed", kSpeed});
    EXPECT_EQ(f.commands->Boot(), device::Outcome::Done);
    ASSERT_GE(f.log.size(), 4u);
    EXPECT_EQ(f.log.front(), "max 129");
    EXPECT_EQ(f.log[f.log.size() - 3], BoxEntry(MsgStyle::Information, "", "MCU is ready"));
    EXPECT_EQ(f.log.back(), "enabled 1");
    EXPECT_FALSE(f.port->isOpen());
}

TEST(OverTheLine, EveryByteValueGoesOutAndComesBackUnchanged) {
    LineFixture f({"--speed", kSpeed});
    f.bootOk();
    // 0x00-0xFF, the flow-control and line-end values among them, so any
    // translation on the line shows as a cell that did not program.
    const auto written = f.commands->Write(AsImage(Ramp(256, 0x00)));
    EXPECT_EQ(written.outcome, device::Outcome::Done);
    EXPECT_TRUE(written.badOffsets.empty());
    EXPECT_EQ(f.sim->eeprom(), Ramp(256, 0x00));

    const auto read = f.commands->Read();
    EXPECT_EQ(read.outcome, device::Outcome::Done);
    ASSERT_TRUE(read.bytes.has_value());
    EXPECT_EQ(std::vector<std::uint8_t>(read.bytes->begin(), read.bytes->end()), Ramp(256, 0x00));
}

TEST(OverTheLine, ASilentDeviceIsReportedWhenTheWaitRunsOut) {
    LineFixture f({"--speed", kSpeed, "--no-bootstrap"});
    EXPECT_EQ(f.commands->Boot(), device::Outcome::Silent);
    EXPECT_TRUE(f.log[f.log.size() - 2].starts_with(kNotRespond)) << f.log[f.log.size() - 2];
    EXPECT_FALSE(f.port->isOpen());
}

TEST(OverTheLine, ALineThatHangsUpEndsTheReadAsAFailedLineAndKeepsNothing) {
    LineFixture f({"--speed", kSpeed, "--hangup-after", "60"});
    f.bootOk();
    // LineFailed, not Silent: the hang-up itself ended the wait, not the
    // receive time-out running out.
    EXPECT_EQ(f.commands->Read().outcome, device::Outcome::LineFailed);
    EXPECT_EQ(f.log.back(), "status MCU not respond");
    EXPECT_FALSE(f.port->isOpen());
}

TEST(OverTheLine, APortThatDoesNotExistIsNamedInTheReadsBox) {
    TempFolder folder;
    std::vector<std::string> log;
    Recorder window(log);
    device::SerialPort port(device::PortName{"COM1", (folder / "no-such-port").string()});
    device::SteadyClock clock;
    device::InterruptedWriteFolder interrupted(folder / "interrupted");
    device::DeviceCommands commands(port, clock, interrupted, window, window);
    EXPECT_EQ(commands.Read().outcome, device::Outcome::PortFailed);
    EXPECT_TRUE(log[log.size() - 2].starts_with(BoxEntry(
        MsgStyle::Critical, "Read",
        "Cannot open COM1 (" + (folder / "no-such-port").string() + "): there is no such device.")))
        << log[log.size() - 2];
}

TEST(OverTheLine, TheWindowsReadShowsTheDevicesImage) {
    TempFolder folder;
    WriteFile(folder / "device.bin", Ramp(256, 0xA0));
    SimProcess sim(folder.path(), {"--speed", kSpeed, "--image", (folder / "device.bin").string()});
    WindowOnLine w(sim.device(), folder / "polo.tmp");
    w.window->show();
    w.window->bootUnit();
    w.window->readUnit();
    EXPECT_TRUE(w.log.back().starts_with(
        BoxEntry(MsgStyle::Information, "Read", "Reading is finished\nA copy is kept in ")))
        << w.log.back();
    std::string expected = image::HexText(Ramp(256, 0xA0));
    std::erase(expected, '\r');
    EXPECT_EQ(w.window->hexView->toPlainText().toStdString(), expected);
    w.window->close();
}
