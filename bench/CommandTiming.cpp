#include "bench/CommandTiming.h"

#include "app/EventLoopWaiter.h"
#include "app/MainWindow.h"
#include "app/QtFileDialog.h"
#include "bench/TimedMessages.h"
#include "device/CommandTexts.h"
#include "device/InterruptedWriteFolder.h"
#include "device/SerialPort.h"
#include "device/SystemPorts.h"
#include "support/SimProcess.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

namespace bench {

namespace {
using testing_support::SimProcess;
using testing_support::TempFolder;

std::chrono::microseconds Click(QPushButton* button, TimedMessages& messages,
                                const std::string& expectedClosing) {
    messages.clear();
    const auto clicked = std::chrono::steady_clock::now();
    button->click();
    const TimedMessages::Shown* closing = messages.closing();
    // The box's first lines are the command's own; what follows says where
    // its backups went.
    if (closing == nullptr || !closing->text.starts_with(expectedClosing)) {
        throw std::runtime_error(button->text().toStdString() + " ended with '" +
                                 (closing ? closing->text : "no message") + "', not '" +
                                 expectedClosing + "'");
    }
    return std::chrono::duration_cast<std::chrono::microseconds>(closing->at - clicked);
}

void Expect(bool holds, const std::string& what) {
    if (!holds) {
        throw std::runtime_error(what);
    }
}

// Timer and scheduling granularity aside, nothing can be faster than the line.
constexpr double kPacedShare = 0.99;

void ExpectPaced(const char* command, std::chrono::microseconds took,
                 std::chrono::microseconds limit) {
    Expect(took.count() >= kPacedShare * static_cast<double>(limit.count()),
           std::string(command) + " took " + std::to_string(took.count()) +
               " us, less than the line itself needs (" + std::to_string(limit.count()) +
               " us): the simulated line ran ahead of its baud rate");
}
} // namespace

std::vector<CommandTimes> TimeCommands(const Settings& settings, const Images& images,
                                       const LineLimits& limits) {
    TempFolder folder;
    testing_support::WriteFile(folder / "device.bin", images.device);
    testing_support::WriteFile(folder / "written.bin", images.written);
    // Each run's device appears under the same name, so one window serves
    // every run and a command starts the moment its device is up: the
    // simulator's clock is then level with the wall clock, as a real line's is.
    const auto line = folder / "com1";
    const device::PortMap ports{line.string(), "/dev/null"};
    device::SerialPort port(ports.port(1));
    TimedMessages messages;
    // The rest as the program's own main gives them.
    app::QtFileDialog dialog;
    device::SteadyClock clock;
    app::EventLoopWaiter waiter;
    device::SystemPorts systemPorts;
    device::InterruptedWriteFolder interrupted(device::InterruptedWritesFolder(), &systemPorts);
    device::BootedLoadersInMemory booted;
    app::MainWindow window({.link = &port,
                            .ports = ports,
                            .messages = &messages,
                            .dialog = &dialog,
                            .clock = &clock,
                            .workFile = folder / "polo.tmp",
                            .waiter = &waiter,
                            .interrupted = &interrupted,
                            .portList = &systemPorts,
                            .booted = &booted});
    dialog.setParentWindow(&window);
    window.start();
    window.show();
    Expect(QTest::qWaitForWindowExposed(&window), "the window was not shown");

    const auto optionsWith = [&](const char* image) {
        std::vector<std::string> options = settings.device.options();
        options.insert(options.end(),
                       {"--image", (folder / image).string(), "--link", line.string()});
        return options;
    };
    std::vector<CommandTimes> times;
    for (int run = 0; run < settings.runs; ++run) {
        CommandTimes t{};
        {
            SimProcess sim(folder.path(), optionsWith("device.bin"));
            t.boot = Click(window.bootButton, messages, "MCU is ready");
            t.read = Click(window.readButton, messages, "Reading is finished");
            Expect(window.workImage().bytes() == images.device, "the read brought other bytes");
            window.workImage().replace(images.written);
            window.ShowImage();
            t.write =
                Click(window.writeButton, messages, "Writing is finished. Number of errors=0\r\n");
            Expect(sim.eeprom() == images.written, "the device does not hold what was written");
        }
        {
            // A unit fresh from its reset, booted with the fast loader.
            SimProcess sim(folder.path(), optionsWith("written.bin"));
            window.fastLoaderAction->setChecked(true);
            Click(window.bootButton, messages, "MCU is ready");
            window.workImage().replace(images.fastWritten);
            window.ShowImage();
            device::WriteOutcome done;
            done.cellByCell = true;
            for (int offset = 0; offset < 256; ++offset) {
                const auto at = static_cast<std::size_t>(offset);
                if (images.fastWritten[at] != images.written[at]) {
                    done.written.push_back(offset);
                }
            }
            t.fastWrite = Click(window.writeButton, messages, device::WriteReportText(done));
            window.fastLoaderAction->setChecked(false);
            Expect(sim.eeprom() == images.fastWritten,
                   "the device does not hold what the fast write wrote");
        }
        ExpectPaced("Boot", t.boot, limits.boot);
        ExpectPaced("Read", t.read, limits.read);
        ExpectPaced("Write", t.write, limits.write);
        ExpectPaced("Fast write", t.fastWrite, limits.fastWrite);
        times.push_back(t);
    }
    window.close();
    return times;
}

} // namespace bench
