/*
 * Connects the serial link calls to an in-process sim::Mcu. Output feeds each byte to the unit
 * while the port is open and the line is not hung up, and collect takes what the unit has sent.
 * waitForData runs the unit in simulated time until it sends a byte or the timeout passes.
 */
#include "support/SimulatedLink.h"

#include "image/HexText.h"

namespace testing_support {

SimulatedLink::SimulatedLink(std::vector<std::string>& log, sim::McuConfig config)
    : log_(&log), mcu_(std::move(config)) {}

SimulatedLink::SimulatedLink(const sim::Mcu& unit) : mcu_(unit) {}

image::Status SimulatedLink::open() {
    log("open " + (port_.label.empty() ? port_.device : port_.label));
    // collect runs while open_ is still false, so bytes the unit sent while the port was closed
    // are taken and dropped rather than queued.
    collect();
    queue_.clear();
    open_ = true;
    return image::Status::Ok();
}

void SimulatedLink::close() {
    if (open_) {
        log("close");
    }
    open_ = false;
    queue_.clear();
}

void SimulatedLink::collect() {
    taken_.clear();
    mcu_.takeSent(taken_);
    for (const sim::SentByte& sent : taken_) {
        if (open_) {
            queue_.push_back(sent.value);
        }
    }
}

void SimulatedLink::Output(std::uint8_t byte) {
    if (log_ != nullptr) {
        log("send " + image::HexByte(byte));
    }
    if (open_ && !mcu_.hungUp()) {
        mcu_.receive(byte);
    }
}

int SimulatedLink::InBufferCount() {
    collect();
    return static_cast<int>(queue_.size());
}

std::uint8_t SimulatedLink::Input() {
    const std::uint8_t byte = queue_.front();
    queue_.pop_front();
    return byte;
}

void SimulatedLink::discardInput() {
    collect();
    queue_.clear();
}

void SimulatedLink::waitForData(std::chrono::microseconds timeout) {
    collect();
    // A hung-up unit sends nothing more, so the unit is not run and no simulated time passes.
    if (!queue_.empty() || mcu_.hungUp()) {
        return;
    }
    mcu_.runUntil(mcu_.now() + sim::toPicoseconds(timeout), sim::StopOn::ByteSent);
    collect();
}

device::Clock::time_point SimulatedLink::now() {
    return time_point{} + std::chrono::duration_cast<time_point::duration>(mcu_.now());
}

} // namespace testing_support
