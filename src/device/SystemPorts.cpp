/*
 * Lists the serial ports the toolkit finds, one PortInfo each, in the toolkit's order, with name,
 * device path, description, manufacturer and serial number as strings.
 */
#include "device/SystemPorts.h"

#include <QSerialPortInfo>

namespace device {

std::vector<PortInfo> SystemPorts::ports() {
    std::vector<PortInfo> found;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        PortInfo port;
        port.name = info.portName().toStdString();
        port.device = info.systemLocation().toStdString();
        port.description = info.description().toStdString();
        port.manufacturer = info.manufacturer().toStdString();
        // The vendor and product identifiers are copied only together; a port reporting just one
        // of them keeps PortInfo's own values for both.
        if (info.hasVendorIdentifier() && info.hasProductIdentifier()) {
            port.vendorId = info.vendorIdentifier();
            port.productId = info.productIdentifier();
        }
        port.serialNumber = info.serialNumber().toStdString();
        found.push_back(std::move(port));
    }
    return found;
}

} // namespace device
