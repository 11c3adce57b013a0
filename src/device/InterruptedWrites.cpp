#include "device/InterruptedWrites.h"

#include <cstdio>

namespace device {

std::string DescribeLastConfirmed(int lastConfirmed) {
    if (lastConfirmed < 0) {
        return "none";
    }
    char text[48];
    std::snprintf(text, sizeof text, "offset %02X (address $%04X)", lastConfirmed & 0xFF,
                  0x0400 + (lastConfirmed & 0xFF));
    return text;
}

std::string DescribeInterruptedWrite(const InterruptedWrite& note, const std::string& port) {
    return "The last write to " + port + " did not finish (begun " +
           (note.started.empty() ? "at an unknown time" : note.started) +
           "; last cell confirmed: " + DescribeLastConfirmed(note.lastConfirmed) +
           "). The unit may still be waiting for the rest of its data, and whatever is sent to "
           "it now is programmed into its EEPROM.";
}

} // namespace device
