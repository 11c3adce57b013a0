/*
 * Turns an interrupted-write note into the text shown to the user. The caller names the port, or
 * for another port's note the name is built from the note's device, chosen name and adapter
 * serial. The last confirmed cell is spelled as an offset and an address, and every port name
 * passes through Printable before it joins the message.
 */
#include "device/InterruptedWrites.h"

#include <cstdio>

namespace device {

// Each byte below 0x20 and DEL (0x7F) becomes "?", while bytes from 0x80 up pass unchanged, so
// UTF-8 names keep their letters.
std::string Printable(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        shown += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    return shown;
}

std::string DescribeLastConfirmed(int lastConfirmed) {
    if (lastConfirmed == kNoneConfirmed) {
        return "none";
    }
    // kUnknownConfirmed (-2) and anything past 0xFF read "unknown", while 31 reads "offset 1F
    // (address $041F)".
    if (lastConfirmed < 0 || lastConfirmed > 0xFF) {
        return "unknown";
    }
    char text[48];
    std::snprintf(text, sizeof text, "offset %02X (address $%04X)", lastConfirmed,
                  0x0400 + lastConfirmed);
    return text;
}

std::string DescribeInterruptedWrite(const InterruptedWrite& note, const std::string& port) {
    return "The last write to " + Printable(port) + " did not finish (begun " +
           (note.started.empty() ? "at an unknown time" : note.started) +
           "; last cell confirmed: " + DescribeLastConfirmed(note.lastConfirmed) +
           "). The unit may still be waiting for the rest of its data, and whatever is sent to "
           "it now is programmed into its EEPROM.";
}

std::string DescribeOtherInterruptedWrite(const InterruptedWrite& note) {
    // Chosen name "COM1", device "/dev/ttyS0" and serial "A1" give "COM1 (/dev/ttyS0), adapter
    // serial A1"; with no name at all the text says "a port".
    std::string port = note.chosenName.empty() ? note.device : note.chosenName;
    if (!note.chosenName.empty() && note.chosenName != note.device) {
        port += " (" + note.device + ")";
    }
    if (!note.serialNumber.empty()) {
        port += ", adapter serial " + note.serialNumber;
    }
    return DescribeInterruptedWrite(note, port.empty() ? "a port" : port);
}

} // namespace device
