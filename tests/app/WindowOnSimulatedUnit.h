#pragma once

// The real window on the simulated microcontroller in process, running the
// real loaders in simulated time, with its boxes and file dialog recorded.
#include "app/Form1.h"
#include "device/InterruptedWriteFolder.h"
#include "support/FakeFileDialog.h"
#include "support/FakePortList.h"
#include "support/Recorder.h"
#include "support/TempFolder.h"
#include "support/UnitOnLine.h"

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
    Recorder messages{log};
    FakeFileDialog dialog{log};
    FakePortList portList;
    device::InterruptedWriteFolder interrupted{folder / "interrupted-writes"};
    device::BootedLoadersInMemory booted;
    std::unique_ptr<app::Form1> form;

    explicit WindowOnSimulatedUnit(UnitSetup setup = Unit()) {
        unit = MakeUnitOnLine(Backend::Simulated, setup, log);
        app::FormServices services;
        services.link = &unit->link();
        services.clock = &unit->clock();
        services.messages = &messages;
        services.dialog = &dialog;
        services.portList = &portList;
        services.interrupted = &interrupted;
        services.booted = &booted;
        services.workFile = folder / "polo.tmp";
        form = std::make_unique<app::Form1>(services);
        EXPECT_TRUE(form->Form_Load());
    }

    // Bytes sent to the unit since the log was last cleared.
    long sends() const {
        return std::count_if(log.begin(), log.end(),
                             [](const std::string& entry) { return entry.starts_with("send "); });
    }
};

} // namespace testing_support
