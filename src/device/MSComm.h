#pragma once

#include "device/PortMap.h"
#include "device/SerialLink.h"

#include <QSerialPort>

namespace device {

// The serial port: 9600 baud, 8 data bits, no parity, 1 stop bit, no flow
// control, raw, so every byte value passes unchanged both ways. CommPort
// selects COM1 or COM2 for the next open.
//
// Waiting runs a local event loop that ends on the first received byte, a
// line error or the time-out: it blocks in the operating system, and the
// window keeps painting meanwhile.
class MSComm : public SerialLink {
public:
    explicit MSComm(PortMap ports);

    const PortMap& ports() const { return ports_; }
    int commPort() const { return commPort_; }

    bool open(std::string& reason) override;
    void close() override;
    bool isOpen() const override { return port_.isOpen(); }
    void setCommPort(int commPort) override { commPort_ = commPort; }
    std::string describe() const override;

    void Output(std::uint8_t byte) override;
    int InBufferCount() override;
    std::uint8_t Input() override;
    void waitForData(std::chrono::microseconds timeout) override;
    bool lineFailed() const override { return failed_; }

private:
    void noteError(QSerialPort::SerialPortError error);

    PortMap ports_;
    int commPort_ = 1;
    QSerialPort port_;
    bool failed_ = false;
};

} // namespace device
