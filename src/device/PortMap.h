#pragma once

#include "device/SerialLink.h"

#include <string>

namespace device {

// Which device stands behind the Setup menu's "COM1" and "COM2". The
// defaults are the first two on-board serial ports; --com1/--com2 map either
// to an adapter or a simulator's line for the run.
struct PortMap {
    std::string com1 = "/dev/ttyS0";
    std::string com2 = "/dev/ttyS1";

    // The port for number 1 or 2, as the window names it.
    PortName port(int commPort) const {
        return commPort == 2 ? PortName{"COM2", com2} : PortName{"COM1", com1};
    }
};

} // namespace device
