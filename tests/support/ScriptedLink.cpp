/*
 * Runs a device line in virtual time. Scheduled arrivals wait in pending_ until the clock reaches
 * them, deliverDue moves them into the readable queue_, and waitForData moves the clock to the
 * next arrival, the failure time or the timeout. Output logs each byte and calls the responder,
 * which schedules replies through arrive.
 */
#include "support/ScriptedLink.h"

#include "image/HexText.h"

#include <algorithm>

namespace testing_support {

void ScriptedLink::arrive(std::uint8_t byte, std::chrono::microseconds delay) {
    const time_point at = now_ + delay;
    // Bytes keep their order on the line: none overtakes an earlier one.
    const time_point due = pending_.empty() ? at : std::max(at, pending_.back().at);
    pending_.push_back({due, byte});
}

void ScriptedLink::arriveAll(const std::vector<std::uint8_t>& bytes,
                             std::chrono::microseconds delay) {
    for (auto byte : bytes) {
        arrive(byte, delay);
    }
}

void ScriptedLink::failAfter(std::chrono::microseconds delay) {
    failsAt_ = now_ + delay;
}

image::Status ScriptedLink::open() {
    log_.push_back("open " + (port_.label.empty() ? port_.device : port_.label));
    // The attempt is logged even when it fails, and a failed open leaves the port closed and opens
    // unchanged.
    if (!openFailure.empty()) {
        return image::Status::Failed(openFailure);
    }
    ++opens;
    open_ = true;
    queue_.clear();
    return image::Status::Ok();
}

void ScriptedLink::close() {
    if (open_) {
        log_.push_back("close");
    }
    open_ = false;
    queue_.clear();
    // What the device still sends after the port closed is lost with it.
    pending_.clear();
}

void ScriptedLink::discardInput() {
    deliverDue();
    queue_.clear();
    ++discards;
}

void ScriptedLink::Output(std::uint8_t byte) {
    log_.push_back("send " + image::HexByte(byte));
    sent.push_back(byte);
    if (responder) {
        responder(*this, byte);
    }
}

void ScriptedLink::deliverDue() {
    while (!pending_.empty() && pending_.front().at <= now_ &&
           !(failsAt_ && *failsAt_ <= pending_.front().at)) {
        queue_.push_back(pending_.front().byte);
        pending_.pop_front();
    }
}

int ScriptedLink::InBufferCount() {
    deliverDue();
    return static_cast<int>(queue_.size());
}

std::uint8_t ScriptedLink::Input() {
    const std::uint8_t byte = queue_.front();
    queue_.pop_front();
    return byte;
}

void ScriptedLink::waitForData(std::chrono::microseconds timeout) {
    deliverDue();
    if (!queue_.empty()) {
        return;
    }
    time_point until = now_ + timeout;
    if (!pending_.empty()) {
        until = std::min(until, pending_.front().at);
    }
    if (failsAt_) {
        // The max with now_ keeps the clock from going backwards when the failure time has already
        // passed.
        until = std::min(until, std::max(now_, *failsAt_));
    }
    now_ = until;
    deliverDue();
}

bool ScriptedLink::lineFailed() const {
    return failsAt_ && *failsAt_ <= now_;
}

} // namespace testing_support
