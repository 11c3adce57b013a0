/*
 * Moves bytes across the simulated line in both directions, driven by event times. fromPc passes
 * each PC byte through the fault injector and queues its arrival a character time after the one
 * before. send places the device's byte in the holding register behind any bytes the line adds.
 * advanceTo completes arrivals, transmissions and adapter deliveries in time order. fromPc, send
 * and advanceTo each leave nextEvent_ current, so nextEvent() needs no search.
 */
#include "sim/device/SerialInterface.h"

#include <algorithm>
#include <utility>

namespace sim {

SerialInterface::SerialInterface(Picoseconds characterTime, LineFaults faults, Picoseconds latency)
    : characterTime_(characterTime), faults_(std::move(faults)), adapter_(latency),
      firstAnswerPending_(faults_.firstAnswer.has_value()),
      hungUp_(faults_.hangUpAfterBytes == std::uint64_t{0}) {
    injector_.arm(faults_.injected);
}

void SerialInterface::fromPc(std::uint8_t value, Picoseconds now) {
    // A dead line drops the PC's bytes before the injector, so they are not counted as entered.
    if (hungUp_) {
        return;
    }
    const LineFaultInjector::Passage passage = injector_.pass(Direction::ToUnit, value);
    for (const std::uint8_t inserted : passage.ahead) {
        queueArrival(inserted, now);
    }
    if (passage.value) {
        queueArrival(*passage.value, now);
    } else {
        // Lost on the way: the PC still spent the character time sending it.
        incomingFreeAt_ = std::max(now, incomingFreeAt_) + characterTime_;
    }
    nextEvent_ = findNextEvent();
}

void SerialInterface::queueArrival(std::uint8_t value, Picoseconds now) {
    // Arrivals follow back to back. With character time T, three bytes queued at 0 complete at T,
    // 2T and 3T, while a byte queued at 5T on a free line completes at 6T.
    const Picoseconds doneAt = std::max(now, incomingFreeAt_) + characterTime_;
    incomingFreeAt_ = doneAt;
    incoming_.push_back({value, doneAt});
}

std::uint8_t SerialInterface::takeReceived() {
    const std::uint8_t value = received_.value_or(0);
    received_.reset();
    return value;
}

void SerialInterface::send(std::uint8_t value, Picoseconds now) {
    // A dead line takes nothing in, so nothing is counted either.
    const LineFaultInjector::Passage passage =
        hungUp_ ? LineFaultInjector::Passage{{}, value} : injector_.pass(Direction::ToPc, value);
    if (firstAnswerPending_) {
        firstAnswerPending_ = false;
        // Counted with the device's bytes for the staged faults, as the PC
        // takes it for one.
        ahead_.push_back({*faults_.firstAnswer, {}, true, true});
    }
    for (const std::uint8_t inserted : passage.ahead) {
        ahead_.push_back({inserted, {}, false, true});
    }
    // A byte the fault loses still takes its character time on the wire; arrives false only keeps
    // it from the adapter.
    holding_ = OnWire{passage.value.value_or(value), {}, true, passage.value.has_value()};
    // While a byte is shifting, completeTransmission starts this one when the wire frees.
    if (!shifting_) {
        startNext(now);
    }
    nextEvent_ = findNextEvent();
}

void SerialInterface::startNext(Picoseconds from) {
    // Line-added bytes go before the held byte, which is how the held byte comes to wait for them.
    if (!ahead_.empty()) {
        shifting_ = ahead_.front();
        ahead_.erase(ahead_.begin());
    } else if (holding_) {
        shifting_ = *holding_;
        holding_.reset();
    } else {
        return;
    }
    // When `from` is the previous byte's completion, the bytes follow without a gap.
    shifting_->doneAt = from + characterTime_;
}

Picoseconds SerialInterface::findNextEvent() const {
    Picoseconds next = std::min(nextArrival(), adapter_.nextDelivery());
    if (shifting_) {
        next = std::min(next, shifting_->doneAt);
    }
    return next;
}

// At one moment, a byte from the PC completes before one towards it, and a
// byte completing on the adapter's tick still goes with that tick.
bool SerialInterface::advanceTo(Picoseconds now, std::vector<SentByte>& toPc) {
    bool reachedPc = false;
    for (;;) {
        const Picoseconds arrival = nextArrival();
        const Picoseconds transmission = shifting_ ? shifting_->doneAt : kNever;
        const Picoseconds delivery = adapter_.nextDelivery();
        const Picoseconds next = std::min({arrival, transmission, delivery});
        // One event per pass, so bytes that a completion starts are also finished here if they are
        // due by now.
        if (next > now) {
            nextEvent_ = next;
            return reachedPc;
        }
        // Ties are broken in this order: arrival, then transmission, then delivery. So a byte that
        // completes on the adapter's tick is taken before that tick delivers.
        if (arrival == next) {
            completeReception();
        } else if (transmission == next) {
            reachedPc = completeTransmission(toPc) || reachedPc;
        } else {
            reachedPc = adapter_.deliver(delivery, toPc) || reachedPc;
        }
    }
}

void SerialInterface::completeReception() {
    const std::uint8_t value = incoming_[incomingHead_++].value;
    // Once the vector is drained it is emptied and the head reset, so it does not grow over a long
    // run.
    if (incomingHead_ == incoming_.size()) {
        incoming_.clear();
        incomingHead_ = 0;
    }
    // On overrun the waiting byte is kept and the new one is lost.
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
        // Line-added bytes skip the device byte count, silence and noise.
        if (!done.fromDevice) {
            reachedPc = adapter_.take(done.value, done.doneAt, toPc);
        } else {
            ++deviceBytes_;
            // With silentAfterBytes N, device bytes 1 to N go out, and later ones vanish without
            // counting towards noise.
            if (!faults_.silentAfterBytes || deviceBytes_ <= *faults_.silentAfterBytes) {
                if (done.arrives) {
                    reachedPc = adapter_.take(done.value, done.doneAt, toPc);
                }
                ++bytesOnLine_;
                // With noiseEveryBytes 3, a noise byte follows the 3rd, 6th and so on counted
                // byte.
                noiseDue = faults_.noiseEveryBytes && *faults_.noiseEveryBytes > 0 &&
                           bytesOnLine_ % *faults_.noiseEveryBytes == 0;
            }
            // The hang-up count includes bytes that silence dropped.
            if (faults_.hangUpAfterBytes && deviceBytes_ >= *faults_.hangUpAfterBytes) {
                hungUp_ = true;
                incoming_.clear();
                incomingHead_ = 0;
                noiseDue = false;
                // The adapter reports the dropped line at once, and hands
                // over what it holds with that report.
                reachedPc = adapter_.deliver(done.doneAt, toPc) || reachedPc;
            }
        }
    }
    if (noiseDue) {
        // The noise byte goes to the front, ahead of any byte already queued.
        ahead_.insert(ahead_.begin(), OnWire{faults_.noiseByte, {}, false, true});
    }
    // The wire keeps draining even once hung up.
    startNext(done.doneAt);
    return reachedPc;
}

} // namespace sim
