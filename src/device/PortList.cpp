/*
 * Builds one line about a serial port from what the system reports: led by the port's name for the
 * Setup menu, or by its device path for the command-line listing. Empty fields are left out along
 * with their separators.
 */
#include "device/PortList.h"

#include <cstdio>

namespace device {

std::string PortIdentification(const PortInfo& port) {
    std::string text = port.description;
    // Many adapters repeat the maker in the description; once is enough.
    if (!port.manufacturer.empty() && text.find(port.manufacturer) == std::string::npos) {
        text += (text.empty() ? "" : ", ") + port.manufacturer;
    }
    if (port.vendorId && port.productId) {
        char ids[16];
        std::snprintf(ids, sizeof ids, "(%04x:%04x)", *port.vendorId, *port.productId);
        text += (text.empty() ? "" : " ") + std::string(ids);
    }
    if (!port.serialNumber.empty()) {
        // A lone serial "A1" reads "serial A1"; after other fields it reads ", serial A1".
        text += (text.empty() ? "serial " : ", serial ") + port.serialNumber;
    }
    return text;
}

std::string PortMenuText(const PortInfo& port) {
    const std::string identification = PortIdentification(port);
    // An empty identification leaves just the name, with no dash.
    return identification.empty() ? port.name : port.name + " \u2014 " + identification;
}

std::string PortListLine(const PortInfo& port) {
    const std::string identification = PortIdentification(port);
    return identification.empty() ? port.device : port.device + "  " + identification;
}

} // namespace device
