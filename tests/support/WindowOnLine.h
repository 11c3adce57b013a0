#pragma once

#include "app/Form1.h"
#include "device/MSComm.h"
#include "support/Recorder.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// The real window on a real serial line (COM1 mapped to `device`), its
// message boxes recorded and answered OK, its working file at `workFile`.
struct WindowOnLine {
    WindowOnLine(const std::string& device, const std::filesystem::path& workFile)
        : port(device::PortMap{device, "/dev/null"}) {
        app::FormServices services;
        services.link = &port;
        services.messages = &messages;
        services.workFile = workFile;
        form = std::make_unique<app::Form1>(services);
        form->Form_Load();
    }

    device::MSComm port;
    std::vector<std::string> log;
    Recorder messages{log};
    std::unique_ptr<app::Form1> form;
};

} // namespace testing_support
