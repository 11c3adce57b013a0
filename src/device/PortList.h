#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace device {

// A serial port the system reports, with what identifies it where the
// system gives it: a USB adapter's description, maker, ids and serial number.
struct PortInfo {
    std::string name;   // "ttyUSB0"
    std::string device; // "/dev/ttyUSB0"
    std::string description;
    std::string manufacturer;
    std::optional<std::uint16_t> vendorId;
    std::optional<std::uint16_t> productId;
    std::string serialNumber;
};

// The ports there are now: read afresh at every call, so an adapter plugged
// in meanwhile appears and one pulled out goes.
class PortList {
public:
    virtual ~PortList() = default;
    virtual std::vector<PortInfo> ports() = 0;
};

// What identifies the port, as far as the system says:
// "FT232R USB UART, FTDI (0403:6001), serial A10K3ZP"; empty when nothing does.
std::string PortIdentification(const PortInfo& port);
// The Setup menu's entry: "ttyUSB0 — FT232R USB UART (0403:6001)".
std::string PortMenuText(const PortInfo& port);
// torvenctl's line: "/dev/ttyUSB0  FT232R USB UART (0403:6001)".
std::string PortListLine(const PortInfo& port);

} // namespace device
