#pragma once

#include "image/Status.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace device {

// A serial port as the user knows it: the name the messages use ("COM1", or
// nothing where the device path says it all) and the device behind it.
struct PortName {
    std::string label;  // "COM1"; empty for a port named by its device alone
    std::string device; // "/dev/ttyS0"

    // "COM1 (/dev/ttyS0)", or "/dev/ttyUSB0" for a port without a label.
    std::string describe() const { return label.empty() ? device : label + " (" + device + ")"; }
};

// The serial line as the device commands see it, and nothing more. Opened at
// the start of each command and closed at each of its endings.
class SerialLink {
public:
    virtual ~SerialLink() = default;

    // The port the next open uses, and the choice of it (only while closed).
    virtual const PortName& port() const = 0;
    virtual void select(const PortName& port) = 0;

    // Opens the port with the fixed line settings and an empty receive
    // queue. On failure says why in words a technician can act on.
    virtual image::Status open() = 0;
    // Another program has the port open now (while this one has not): a note
    // of an unfinished write may then be that program's write under way.
    virtual bool inUseElsewhere() = 0;
    // Closes the port; bytes still queued are discarded. A closed port is left alone.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Queues one byte for sending.
    virtual void Output(std::uint8_t byte) = 0;
    // Received bytes waiting to be taken.
    virtual int InBufferCount() = 0;
    // Takes the oldest waiting byte; only called when one is waiting.
    virtual std::uint8_t Input() = 0;
    // Drops every byte received so far.
    virtual void discardInput() = 0;
    // Blocks until a byte is waiting, the line fails, or the time is up,
    // without spinning.
    virtual void waitForData(std::chrono::microseconds timeout) = 0;
    // The line broke while open (hang-up, adapter unplugged): no byte will come.
    virtual bool lineFailed() const = 0;
};

} // namespace device
