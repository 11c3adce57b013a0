#pragma once

#include "device/LowLatency.h"
#include "device/SerialLink.h"
#include "image/FileDescriptor.h"

#include <QSerialPort>

namespace device {

// The serial-port adapter behind SerialLink: 9600 baud, 8 data bits, no parity, 1 stop bit, no flow
// control, raw, so every byte value passes unchanged both ways.
//
// Two programs must never share one port: a second one would flush and
// reconfigure the line under the first one's exchange. While open, the port
// holds an exclusive lock on the device itself, which every name of it
// (/dev/ttyUSB0, a /dev/serial/by-id link, a link of the user's) shares; it
// is taken before the port is opened, so a refused opener has done nothing
// to the line.
//
// Waiting runs a local event loop that ends on the first received byte, a
// line error or the time-out: it blocks in the operating system, and the
// window keeps painting meanwhile.
class SerialPort : public SerialLink {
public:
    explicit SerialPort(PortName port);
    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    const PortName& port() const override { return port_; }
    void select(const PortName& port) override { port_ = port; }

    image::Status open() override;
    bool inUseElsewhere() override;
    void close() override;
    bool isOpen() const override { return serial_.isOpen(); }

    void Output(std::uint8_t byte) override;
    int InBufferCount() override;
    std::uint8_t Input() override;
    void discardInput() override;
    void waitForData(std::chrono::microseconds timeout) override;
    bool lineFailed() const override { return failed_; }

private:
    void noteError(QSerialPort::SerialPortError error);
    image::Status lockDevice();
    void unlockDevice();

    PortName port_;
    QSerialPort serial_;
    LowLatency lowLatency_;
    image::FileDescriptor lockFd_;
    bool failed_ = false;
};

} // namespace device
