/*
 * Gathers what identifies a serial port beyond its device node. That is the node with links
 * resolved, the name as located in /dev, the by-id links leading to the same node, and the
 * matching adapter's serial number and USB ids from the port list. Every match compares canonical
 * paths, so two names of one device count as one port.
 */
#include "device/PortIdentity.h"

#include "device/PortProblem.h"

#include <algorithm>
#include <cstdio>

namespace device {

std::string CanonicalDevice(const std::string& device) {
    const std::string location = SystemLocation(device);
    std::error_code error;
    // A name that does not resolve, such as an unplugged adapter's, comes back in its /dev form
    // rather than being lost.
    const auto resolved = std::filesystem::canonical(location, error);
    return error ? location : resolved.string();
}

std::vector<std::filesystem::path> LinksTo(const std::filesystem::path& folder,
                                           const std::string& device) {
    std::vector<std::filesystem::path> links;
    std::error_code error;
    // When the device itself does not resolve, no link can lead to it, and the list stays empty.
    const auto target = std::filesystem::canonical(SystemLocation(device), error);
    if (error) {
        return links;
    }
    // A missing or unreadable folder sets the error, and the loop then runs zero times. A broken
    // link fails canonical on its own error code and is skipped.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code entryError;
        if (entry.is_symlink(entryError) &&
            std::filesystem::canonical(entry.path(), entryError) == target && !entryError) {
            links.push_back(entry.path());
        }
    }
    // Sorting by path gives the same order on every call.
    std::sort(links.begin(), links.end());
    return links;
}

PortIdentity IdentifyPort(const std::string& device, PortList* ports,
                          const std::filesystem::path& byIdFolder) {
    PortIdentity port;
    port.device = CanonicalDevice(device);
    port.chosenName = SystemLocation(device);
    for (const auto& link : LinksTo(byIdFolder, device)) {
        port.byId.push_back(link.string());
    }
    if (ports != nullptr) {
        // No entry ends the loop, so a later entry for the same device overwrites the serial
        // number.
        for (const PortInfo& info : ports->ports()) {
            if (CanonicalDevice(info.device) != port.device) {
                continue;
            }
            port.serialNumber = info.serialNumber;
            if (info.vendorId && info.productId) {
                char id[16];
                // Vendor 0x1a2b and product 0x0c3d give "1a2b:0c3d"; an entry lacking either id
                // leaves usbId as it was.
                std::snprintf(id, sizeof id, "%04x:%04x", *info.vendorId, *info.productId);
                port.usbId = id;
            }
        }
    }
    return port;
}

} // namespace device
