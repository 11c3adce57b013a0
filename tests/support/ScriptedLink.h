#pragma once

#include "device/Clock.h"
#include "device/SerialLink.h"

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// How long a scripted unit takes to program a cell before its echo: the
// standard loader's two delays at 2 MHz. An echo much sooner would be one no
// unit can send, which the programmer refuses.
inline constexpr std::chrono::milliseconds kCellTime{526};

// A serial line in virtual time. The device side is a script: a responder
// called for every byte sent, which schedules the bytes the "device" answers
// and when they arrive. Waiting advances the virtual clock to the next
// arrival or by the whole time-out, so a 2-second silence costs no real time.
// Port open, close and every byte sent go into the shared log; the port
// opened is logged by its label ("open COM1").
class ScriptedLink : public device::SerialLink, public device::Clock {
public:
    using Responder = std::function<void(ScriptedLink& link, std::uint8_t sent)>;

    explicit ScriptedLink(std::vector<std::string>& log) : log_(log) {}

    // The device answers `byte` after `delay` from now.
    void arrive(std::uint8_t byte, std::chrono::microseconds delay = std::chrono::microseconds{0});
    void arriveAll(const std::vector<std::uint8_t>& bytes,
                   std::chrono::microseconds delay = std::chrono::microseconds{0});
    // The line breaks after `delay` from now: no byte comes after it.
    void failAfter(std::chrono::microseconds delay);

    Responder responder;
    std::string openFailure;    // when set, open() fails with this reason
    bool usedElsewhere = false; // another program has the port open
    std::vector<std::uint8_t> sent;
    int opens = 0;
    int discards = 0;

    // device::SerialLink
    const device::PortName& port() const override { return port_; }
    void select(const device::PortName& port) override { port_ = port; }
    image::Status open() override;
    bool inUseElsewhere() override { return usedElsewhere; }
    void close() override;
    bool isOpen() const override { return open_; }
    void Output(std::uint8_t byte) override;
    int InBufferCount() override;
    std::uint8_t Input() override;
    void discardInput() override;
    void waitForData(std::chrono::microseconds timeout) override;
    bool lineFailed() const override;

    // device::Clock
    time_point now() override { return now_; }
    std::chrono::microseconds elapsed() const {
        return std::chrono::duration_cast<std::chrono::microseconds>(now_ - time_point{});
    }

private:
    struct Arrival {
        time_point at;
        std::uint8_t byte;
    };
    void deliverDue();

    std::vector<std::string>& log_;
    device::PortName port_{"COM1", "/dev/unit1"};
    time_point now_{};
    std::deque<Arrival> pending_;
    std::deque<std::uint8_t> queue_;
    std::optional<time_point> failsAt_;
    bool open_ = false;
};

} // namespace testing_support
