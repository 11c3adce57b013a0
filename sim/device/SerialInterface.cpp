#include "sim/device/SerialInterface.h"

#include <algorithm>
#include <utility>

namespace sim {

SerialInterface::SerialInterface(Picoseconds characterTime, LineFaults faults)
    : characterTime_(characterTime), faults_(std::move(faults)),
      firstAnswerPending_(faults_.firstAnswer.has_value()),
      hungUp_(faults_.hangUpAfterBytes == std::uint64_t{0}) {}

void SerialInterface::fromPc(std::uint8_t value, Picoseconds now) {
    if (hungUp_) {
        return;
    }
    const Picoseconds doneAt = std::max(now, incomingFreeAt_) + characterTime_;
    incomingFreeAt_ = doneAt;
    incoming_.push_back({value, doneAt, false});
}

std::uint8_t SerialInterface::takeReceived() {
    const std::uint8_t value = received_.value_or(0);
    received_.reset();
    return value;
}

void SerialInterface::send(std::uint8_t value, Picoseconds now) {
    if (firstAnswerPending_) {
        firstAnswerPending_ = false;
        startShifting(*faults_.firstAnswer, now, false);
        holding_ = value;
        return;
    }
    if (shifting_) {
        holding_ = value;
    } else {
        startShifting(value, now, false);
    }
}

void SerialInterface::startShifting(std::uint8_t value, Picoseconds from, bool noise) {
    shifting_ = OnWire{value, from + characterTime_, noise};
}

Picoseconds SerialInterface::nextEvent() const {
    Picoseconds next = kNever;
    if (!incoming_.empty()) {
        next = incoming_.front().doneAt;
    }
    if (shifting_) {
        next = std::min(next, shifting_->doneAt);
    }
    return next;
}

bool SerialInterface::advanceTo(Picoseconds now, std::vector<SentByte>& toPc) {
    bool reachedPc = false;
    for (;;) {
        const bool receptionDue = !incoming_.empty() && incoming_.front().doneAt <= now;
        const bool transmissionDue = shifting_ && shifting_->doneAt <= now;
        if (!receptionDue && !transmissionDue) {
            return reachedPc;
        }
        if (receptionDue && (!transmissionDue || incoming_.front().doneAt <= shifting_->doneAt)) {
            completeReception();
        } else {
            reachedPc = completeTransmission(toPc) || reachedPc;
        }
    }
}

void SerialInterface::completeReception() {
    const std::uint8_t value = incoming_.front().value;
    incoming_.pop_front();
    if (received_) {
        ++overruns_;
    } else {
        received_ = value;
    }
}

bool SerialInterface::completeTransmission(std::vector<SentByte>& toPc) {
    const OnWire done = *shifting_;
    shifting_.reset();
    bool reachedPc = false;
    bool noiseDue = false;
    if (!hungUp_) {
        if (done.noise) {
            toPc.push_back({done.value, done.doneAt});
            reachedPc = true;
        } else {
            ++deviceBytes_;
            if (!faults_.silentAfterBytes || deviceBytes_ <= *faults_.silentAfterBytes) {
                toPc.push_back({done.value, done.doneAt});
                reachedPc = true;
                ++bytesOnLine_;
                noiseDue = faults_.noiseEveryBytes && *faults_.noiseEveryBytes > 0 &&
                           bytesOnLine_ % *faults_.noiseEveryBytes == 0;
            }
            if (faults_.hangUpAfterBytes && deviceBytes_ >= *faults_.hangUpAfterBytes) {
                hungUp_ = true;
                incoming_.clear();
                noiseDue = false;
            }
        }
    }
    if (noiseDue) {
        startShifting(faults_.noiseByte, done.doneAt, true);
    } else if (holding_) {
        startShifting(*holding_, done.doneAt, false);
        holding_.reset();
    }
    return reachedPc;
}

} // namespace sim
