#include "bench/CommandTiming.h"

#include "app/EventLoopWaiter.h"
#include "app/MainWindow.h"
#include "app/QtFileDialog.h"
#include "bench/TimedMessages.h"
#include "device/CommandTexts.h"
#include "device/InterruptedWriteFolder.h"
#include "device/SerialPort.h"
#include "device/CachedPorts.h"
#include "device/SystemPorts.h"
#include "support/SimProcess.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QPushButton>
#include <QTest>

#include <stdexcept>
#include <string>
#include <thread>

namespace bench {

namespace {
using testing_support::SimProcess;
using testing_support::TempFolder;

// Waits `lead` first; the click starts the clock.
std::chrono::microseconds Click(QPushButton* button, TimedMessages& messages,
                                const std::string& expectedClosing,
                                std::chrono::microseconds lead = {}) {
    std::this_thread::sleep_for(lead);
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

constexpr const char* kLinkName = "com1";

// Boot, Read and Write against one device, then a fast write against
// another, both started with `lineOptions`; each timed command waits `lead`
// before its click.
CommandTimes OneRound(app::MainWindow& window, TimedMessages& messages, const Images& images,
                      const TempFolder& folder, const std::vector<std::string>& lineOptions,
                      std::chrono::microseconds lead) {
    const auto optionsWith = [&](const char* image) {
        std::vector<std::string> options = lineOptions;
        options.insert(options.end(), {"--image", (folder / image).string(), "--link",
                                       (folder / kLinkName).string()});
        return options;
    };
    CommandTimes t{};
    {
        SimProcess sim(folder.path(), optionsWith("device.bin"));
        t.boot = Click(window.bootButton, messages, "MCU is ready", lead);
        t.read = Click(window.readButton, messages, "Reading is finished", lead);
        Expect(window.workImage().bytes() == images.device, "the read brought other bytes");
        window.workImage().replace(images.written);
        window.ShowImage();
        t.write = Click(window.writeButton, messages, "Writing is finished. Number of errors=0\r\n",
                        lead);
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
        t.fastWrite = Click(window.writeButton, messages, device::WriteReportText(done), lead);
        window.fastLoaderAction->setChecked(false);
        Expect(sim.eeprom() == images.fastWritten,
               "the device does not hold what the fast write wrote");
    }
    return t;
}
} // namespace

std::vector<std::vector<CommandTimes>> TimeCommands(const Settings& settings, const Images& images,
                                                    std::span<const PcLine> lines) {
    TempFolder folder;
    testing_support::WriteFile(folder / "device.bin", images.device);
    testing_support::WriteFile(folder / "written.bin", images.written);
    // Each run's device appears under the same name, so one window serves
    // every run and a command starts the moment its device is up: the
    // simulator's clock is then level with the wall clock, as a real line's is.
    const device::PortMap ports{(folder / kLinkName).string(), "/dev/null"};
    device::SerialPort port(ports.port(1));
    TimedMessages messages;
    // The rest as the program's own main gives them.
    app::QtFileDialog dialog;
    device::SteadyClock clock;
    app::EventLoopWaiter waiter;
    device::SystemPorts systemList;
    device::CachedPorts systemPorts(systemList);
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

    std::vector<std::vector<std::string>> lineOptions;
    for (const PcLine& line : lines) {
        lineOptions.push_back(settings.device.options());
        if (line.adapterLatency > std::chrono::milliseconds::zero()) {
            lineOptions.back().insert(lineOptions.back().end(),
                                      {"--latency", std::to_string(line.adapterLatency.count())});
        }
    }
    // Each command starts where the one before it left the adapter's timer,
    // at much the same point of its period in every run. The line limit is
    // the mean over starts spread across the period, so the runs are spread
    // across it too: each command waits a different share of the period
    // before its click in each run.
    const auto lead = [&](const PcLine& line, int run) {
        const std::chrono::duration<double, std::micro> period = line.adapterLatency;
        return std::chrono::duration_cast<std::chrono::microseconds>(
            period * (run + 0.5) / settings.runs / settings.device.speed);
    };
    std::vector<std::vector<CommandTimes>> times(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (int run = 0; run < settings.runs; ++run) {
            const CommandTimes t =
                OneRound(window, messages, images, folder, lineOptions[i], lead(lines[i], run));
            const LineLimits& shortest = lines[i].shortest;
            ExpectPaced("Boot", t.boot, shortest.boot);
            ExpectPaced("Read", t.read, shortest.read);
            ExpectPaced("Write", t.write, shortest.write);
            ExpectPaced("Fast write", t.fastWrite, shortest.fastWrite);
            times[i].push_back(t);
        }
    }
    window.close();
    return times;
}

} // namespace bench
