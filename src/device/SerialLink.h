#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace device {

// The serial line as the device commands see it, and nothing more. Opened at
// the start of each command and closed at each of its endings.
class SerialLink {
public:
    virtual ~SerialLink() = default;

    // Opens the selected port with the fixed line settings and an empty
    // receive queue. On failure returns false and gives the operating
    // system's reason.
    virtual bool open(std::string& reason) = 0;
    // Closes the port; bytes still queued are discarded. A closed port is left alone.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Selects the port the next open uses: 1 for COM1, 2 for COM2. Only
    // called while the port is closed.
    virtual void setCommPort(int commPort) = 0;
    // "COM1 (/dev/ttyS0)": how the user knows the port in messages.
    virtual std::string describe() const = 0;

    // Queues one byte for sending.
    virtual void Output(std::uint8_t byte) = 0;
    // Received bytes waiting to be taken.
    virtual int InBufferCount() = 0;
    // Takes the oldest waiting byte; only called when one is waiting.
    virtual std::uint8_t Input() = 0;
    // Blocks until a byte is waiting, the line fails, or the time is up,
    // without spinning.
    virtual void waitForData(std::chrono::microseconds timeout) = 0;
    // The line broke while open (hang-up, adapter unplugged): no byte will come.
    virtual bool lineFailed() const = 0;
};

} // namespace device
