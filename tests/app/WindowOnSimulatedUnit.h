#pragma once

// The real window on the simulated microcontroller in process, running the
// real loaders in simulated time, with its boxes and file dialog recorded.
#include "app/EventLoopWaiter.h"
#include "app/MainWindow.h"
#include "device/InterruptedWriteFolder.h"
#include "support/FakeFileDialog.h"
#include "support/FakePortList.h"
#include "support/Recorder.h"
#include "support/TempFolder.h"
#include "support/UnitOnLine.h"
#include "support/WatchedLink.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace testing_support {

inline const std::vector<std::uint8_t> kUnit = Ramp(256, 0x80);

struct WindowOnSimulatedUnit {
    // A unit holding kUnit, in its bootstrap.
    static UnitSetup Unit() {
        UnitSetup setup;
        setup.eeprom = kUnit;
        return setup;
    }

    TempFolder folder;
    std::vector<std::string> log;
    std::unique_ptr<UnitOnLine> unit;
    // The unit's line as the window has it, for a look in the middle of a
    // command.
    std::unique_ptr<WatchedLink> line;
    Recorder messages{log};
    FakeFileDialog dialog{log};
    FakePortList portList;
    device::InterruptedWriteFolder interrupted{folder / "interrupted-writes"};
    device::BootedLoadersInMemory booted;
    app::EventLoopWaiter waiter;
    std::unique_ptr<app::MainWindow> window;

    explicit WindowOnSimulatedUnit(UnitSetup setup = Unit()) {
        unit = MakeUnitOnLine(Backend::Simulated, setup, log);
        line = std::make_unique<WatchedLink>(unit->link());
        window =
            std::make_unique<app::MainWindow>(app::WindowServices{.link = line.get(),
                                                                  .ports = {},
                                                                  .messages = &messages,
                                                                  .dialog = &dialog,
                                                                  .clock = &unit->clock(),
                                                                  .workFile = folder / "polo.tmp",
                                                                  .waiter = &waiter,
                                                                  .interrupted = &interrupted,
                                                                  .portList = &portList,
                                                                  .booted = &booted});
        EXPECT_TRUE(window->start());
    }

    // Bytes sent to the unit since the log was last cleared.
    long sends() const {
        return std::count_if(log.begin(), log.end(),
                             [](const std::string& entry) { return entry.starts_with("send "); });
    }
};

} // namespace testing_support
