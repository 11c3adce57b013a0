#pragma once

#include "app/MainWindow.h"
#include "device/InterruptedWriteFolder.h"
#include "device/SerialPort.h"
#include "support/FakePortList.h"
#include "support/Recorder.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// The real window on a real serial line (COM1 mapped to `device`), its
// message boxes recorded and answered OK, its working file at `workFile` and
// its interrupted-write notes beside it.
struct WindowOnLine {
    WindowOnLine(const std::string& device, const std::filesystem::path& workFile)
        : ports{device, "/dev/null"}, port(ports.port(1)),
          interrupted(workFile.parent_path() / "interrupted-writes") {
        app::WindowServices services;
        services.link = &port;
        services.ports = ports;
        services.messages = &messages;
        services.workFile = workFile;
        services.interrupted = &interrupted;
        services.booted = &booted;
        services.portList = &portList;
        window = std::make_unique<app::MainWindow>(services);
        window->start();
    }

    device::PortMap ports;
    device::SerialPort port;
    device::BootedLoadersInMemory booted;
    device::InterruptedWriteFolder interrupted;
    FakePortList portList;
    std::vector<std::string> log;
    Recorder messages{log};
    std::unique_ptr<app::MainWindow> window;
};

} // namespace testing_support
