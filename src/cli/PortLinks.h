#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace cli {

// Where udev names each USB serial device after the adapter itself (maker,
// model, serial number): unlike ttyUSB0, which may come back as ttyUSB1, such
// a name stays the same when the adapter is plugged in again.
inline constexpr const char* kSerialByIdFolder = "/dev/serial/by-id";

// The links in `folder` that lead to `device`, by name; none when the folder
// is missing (no USB serial device is plugged in) or cannot be read.
std::vector<std::filesystem::path> LinksTo(const std::filesystem::path& folder,
                                           const std::string& device);

} // namespace cli
