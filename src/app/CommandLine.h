#pragma once

#include "device/PortMap.h"

#include <string>
#include <vector>

namespace app {

struct CommandLine {
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    device::PortMap ports;
    std::string error; // why the arguments were refused
};

// --com1 DEVICE, --com2 DEVICE (or --com1=DEVICE), --help and --version;
// anything else is refused.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string Usage(const std::string& program);

} // namespace app
