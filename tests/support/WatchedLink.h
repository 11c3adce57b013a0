#pragma once

#include "device/SerialLink.h"

#include <functional>

namespace testing_support {

// A line passed through unchanged, except that each time a command waits
// for the unit the test may look in first: at the window in the middle of a
// command, say.
class WatchedLink : public device::SerialLink {
public:
    explicit WatchedLink(device::SerialLink& line) : line_(line) {}

    std::function<void()> whileWaiting;

    const device::PortName& port() const override { return line_.port(); }
    void select(const device::PortName& port) override { line_.select(port); }
    image::Status open() override { return line_.open(); }
    bool inUseElsewhere() override { return line_.inUseElsewhere(); }
    void close() override { line_.close(); }
    bool isOpen() const override { return line_.isOpen(); }
    void Output(std::uint8_t byte) override { line_.Output(byte); }
    int InBufferCount() override { return line_.InBufferCount(); }
    std::uint8_t Input() override { return line_.Input(); }
    void discardInput() override { line_.discardInput(); }
    void waitForData(std::chrono::microseconds timeout) override {
        if (whileWaiting) {
            whileWaiting();
        }
        line_.waitForData(timeout);
    }
    bool lineFailed() const override { return line_.lineFailed(); }

private:
    device::SerialLink& line_;
};

} // namespace testing_support
