#pragma once

#include "device/Clock.h"
#include "device/SerialLink.h"
#include "sim/device/Mcu.h"

#include <deque>
#include <string>
#include <vector>

namespace testing_support {

// The simulated microcontroller, in process, on the far end of a serial
// line in simulated time: the real loader runs on the simulated core, and
// waiting for a byte lets the device run until it sends one or the time is
// up. The clock is the device's, so a 2-second silence costs no real time.
// Port open, close and every byte sent go into the shared log, as the
// scripted line logs them, so both can be held to the same sequence.
class SimulatedLink : public device::SerialLink, public device::Clock {
public:
    SimulatedLink(std::vector<std::string>& log, sim::McuConfig config);
    // A unit already in some state (a copy of one booted once), and no log:
    // for running one exchange very many times.
    explicit SimulatedLink(const sim::Mcu& unit);

    sim::Mcu& mcu() { return mcu_; }

    // device::SerialLink
    const device::PortName& port() const override { return port_; }
    void select(const device::PortName& port) override { port_ = port; }
    image::Status open() override;
    bool inUseElsewhere() override { return false; }
    void close() override;
    bool isOpen() const override { return open_; }
    void Output(std::uint8_t byte) override;
    int InBufferCount() override;
    std::uint8_t Input() override;
    void discardInput() override;
    void waitForData(std::chrono::microseconds timeout) override;
    bool lineFailed() const override { return mcu_.hungUp(); }

    // device::Clock
    time_point now() override;

private:
    // Bytes the device has sent by now reach the queue while the port is
    // open, and are lost while it is closed, as on a real port.
    void collect();

    void log(std::string entry) {
        if (log_ != nullptr) {
            log_->push_back(std::move(entry));
        }
    }

    std::vector<std::string>* log_ = nullptr;
    sim::Mcu mcu_;
    device::PortName port_{"COM1", "/dev/unit1"};
    std::deque<std::uint8_t> queue_;
    std::vector<sim::SentByte> taken_; // kept to spare an allocation per byte
    bool open_ = false;
};

} // namespace testing_support
