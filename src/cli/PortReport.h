#pragma once

#include "device/PortList.h"

#include <filesystem>
#include <string>
#include <vector>

namespace cli {

// What torvenctl ports says of one port: its device on a line of its own,
// then a line for each thing the system knows of it, for example
//
//   /dev/ttyUSB0
//     description     FT232R USB UART
//     manufacturer    FTDI
//     vendor:product  0403:6001
//     serial number   A10K3ZP
//     by-id link      /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3ZP-if00-port0
//
// A port the system gives no description for says so, with what its name
// tells of it ("a USB serial adapter"), so that no port is a bare name.
std::string PortReport(const device::PortInfo& port,
                       const std::vector<std::filesystem::path>& links);

} // namespace cli
