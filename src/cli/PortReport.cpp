/*
 * Builds the text block for one serial port: the device path on its own line, then one
 * label-aligned line for each piece of information the port list reports. Empty or absent fields
 * are left out, and each by-id link gets a line of its own. When no description is reported, the
 * kernel name's prefix supplies a guess at the kind of port.
 */
#include "cli/PortReport.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

namespace cli {

namespace {
// What the kernel's name for a serial device says of it, by the driver that
// gives the name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kKindsByName{{
    {"ttyS", "a serial port of the PC itself"},
    {"ttyUSB", "a USB serial adapter"},
    {"ttyACM", "a USB device of the modem class"},
    {"ttyAMA", "a serial port of the board itself"},
    {"rfcomm", "a Bluetooth serial link"},
}};

// The first prefix that matches wins; none of the five is a prefix of another, so their order
// changes nothing.
std::string NoDescription(const std::string& name) {
    for (const auto& [prefix, kind] : kKindsByName) {
        if (name.starts_with(prefix)) {
            return "none reported; by its name, " + std::string(kind);
        }
    }
    return "none reported";
}

std::string Field(std::string_view label, const std::string& value) {
    constexpr std::size_t kLabelWidth = 16;
    std::string line = "  " + std::string(label);
    // Pads the label to 16 columns after the two-space indent: "description" (11 characters) gets
    // 5 spaces. A label longer than 16 would be cut.
    line.resize(2 + kLabelWidth, ' ');
    return line + value + "\n";
}
} // namespace

std::string PortReport(const device::PortInfo& port,
                       const std::vector<std::filesystem::path>& links) {
    std::string report = port.device + "\n";
    report += Field("description",
                    port.description.empty() ? NoDescription(port.name) : port.description);
    if (!port.manufacturer.empty()) {
        report += Field("manufacturer", port.manufacturer);
    }
    if (port.vendorId && port.productId) {
        // Each id is printed as at least four lowercase hex digits, for example 0403:6001.
        char ids[16];
        std::snprintf(ids, sizeof ids, "%04x:%04x", *port.vendorId, *port.productId);
        report += Field("vendor:product", ids);
    }
    if (!port.serialNumber.empty()) {
        report += Field("serial number", port.serialNumber);
    }
    for (const auto& link : links) {
        report += Field("by-id link", link.string());
    }
    return report;
}

} // namespace cli
