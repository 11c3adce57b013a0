#pragma once

#include "device/SerialLink.h"

#include <string>
#include <vector>

namespace testing_support {

// A real serial link that keeps the step log the in-process lines keep: port
// opens, closes and every byte sent, so a case on a real line is held to the
// same sequence. The port's name is the logger's own, the one the user chose
// and the messages give; the link underneath opens the device it was given.
class LoggingLink : public device::SerialLink {
public:
    LoggingLink(device::SerialLink& line, std::vector<std::string>& log) : line_(line), log_(log) {}

    const device::PortName& port() const override { return port_; }
    void select(const device::PortName& port) override { port_ = port; }
    image::Status open() override;
    bool inUseElsewhere() override { return line_.inUseElsewhere(); }
    void close() override;
    bool isOpen() const override { return line_.isOpen(); }
    void Output(std::uint8_t byte) override;
    int InBufferCount() override { return line_.InBufferCount(); }
    std::uint8_t Input() override { return line_.Input(); }
    void discardInput() override { line_.discardInput(); }
    void waitForData(std::chrono::microseconds timeout) override { line_.waitForData(timeout); }
    bool lineFailed() const override { return line_.lineFailed(); }

private:
    device::SerialLink& line_;
    std::vector<std::string>& log_;
    device::PortName port_{"COM1", "/dev/unit1"};
};

} // namespace testing_support
