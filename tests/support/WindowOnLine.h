/*
 * Builds the real main window on a serial port with the steady clock, its message boxes, file
 * dialog and port list replaced by test doubles. The constructor maps the port names, takes port 1
 * as the link, and keeps the interrupted-write notes in a folder beside the work file. It then
 * hands the window pointers to its own members and starts it.
 */
#pragma once

#include "app/EventLoopWaiter.h"
#include "app/MainWindow.h"
#include "device/InterruptedWriteFolder.h"
#include "device/SerialPort.h"
#include "support/FakeFileDialog.h"
#include "support/FakePortList.h"
#include "support/Recorder.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// The real window on a real serial line (COM1 mapped to `device`) and the
// steady clock, its message boxes recorded and answered OK, its working file
// at `workFile` and its interrupted-write notes beside it.
struct WindowOnLine {
    WindowOnLine(const std::string& device, const std::filesystem::path& workFile)
        : ports{device, "/dev/null"}, port(ports.port(1)),
          interrupted(workFile.parent_path() / "interrupted-writes") {
        window = std::make_unique<app::MainWindow>(app::WindowServices{.link = &port,
                                                                       .ports = ports,
                                                                       .messages = &messages,
                                                                       .dialog = &dialog,
                                                                       .clock = &clock,
                                                                       .workFile = workFile,
                                                                       .waiter = &waiter,
                                                                       .interrupted = &interrupted,
                                                                       .portList = &portList,
                                                                       .booted = &booted});
        window->start();
    }

    device::PortMap ports;
    // Declared after ports because its initializer reads ports.port(1); in the other order it
    // would read a map not yet constructed.
    device::SerialPort port;
    device::BootedLoadersInMemory booted;
    device::InterruptedWriteFolder interrupted;
    FakePortList portList;
    device::SteadyClock clock;
    app::EventLoopWaiter waiter;
    // Declared ahead of messages and dialog, which are built holding a reference to it.
    std::vector<std::string> log;
    Recorder messages{log};
    FakeFileDialog dialog{log};
    // Declared last so it is destroyed first, before the members it points to.
    std::unique_ptr<app::MainWindow> window;
};

} // namespace testing_support
