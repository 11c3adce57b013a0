#pragma once

#include "device/PortList.h"

namespace device {

// The serial ports the toolkit finds on this machine.
class SystemPorts : public PortList {
public:
    std::vector<PortInfo> ports() override;
};

} // namespace device
