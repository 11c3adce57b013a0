#pragma once

#include "device/PortList.h"

#include <filesystem>
#include <string>
#include <vector>

namespace device {

// Where udev names each USB serial device after the adapter itself (maker,
// model, serial number): unlike ttyUSB0, which may come back as ttyUSB1, such
// a name stays the same when the adapter is plugged in again.
inline constexpr const char* kSerialByIdFolder = "/dev/serial/by-id";

// The port's device with every link resolved, so a second name of the same
// port finds the same note; the name as given when it does not resolve.
std::string CanonicalDevice(const std::string& device);

// The links in `folder` that lead to `device` ("ttyUSB0" meaning
// /dev/ttyUSB0), by name; none when the folder
// is missing (no USB serial device is plugged in) or cannot be read.
std::vector<std::filesystem::path> LinksTo(const std::filesystem::path& folder,
                                           const std::string& device);

// What identifies a port beyond its device node, which an adapter plugged in
// again may not get back.
struct PortIdentity {
    std::string device;            // links resolved
    std::string chosenName;        // the name as given, "ttyUSB0" meaning /dev/ttyUSB0
    std::vector<std::string> byId; // the by-id links that lead to the device now
    std::string serialNumber;      // the USB adapter's, where the system gives it
    std::string usbId;             // "0403:6001"
};

// What identifies the port now: `ports` tells adapters' serial numbers (none
// when null), `byIdFolder` is where the system keeps the ports' stable names.
PortIdentity IdentifyPort(const std::string& device, PortList* ports,
                          const std::filesystem::path& byIdFolder = kSerialByIdFolder);

} // namespace device
