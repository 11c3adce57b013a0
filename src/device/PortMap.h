#pragma once

#include <string>

namespace device {

// Which device stands behind the Setup menu's "COM1" and "COM2". The
// defaults are the first two on-board serial ports; --com1/--com2 map either
// to an adapter or a simulator's line for the run.
struct PortMap {
    std::string com1 = "/dev/ttyS0";
    std::string com2 = "/dev/ttyS1";

    // The device for port number 1 or 2.
    const std::string& device(int commPort) const { return commPort == 2 ? com2 : com1; }
};

} // namespace device
