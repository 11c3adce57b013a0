#pragma once

#include "sim/device/Faults.h"
#include "sim/device/LineFaultInjector.h"
#include "sim/device/SimTime.h"
#include "sim/device/UsbAdapter.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sim {

// The part's serial interface and the wire to the PC, one character time per
// byte in each direction.
//
// Receiving: bytes from the PC arrive one after another, each a character
// time after the previous one at the earliest. An arrived byte waits in a
// one-byte data register; a byte that completes while the register is still
// full is lost (overrun), as on the real interface.
//
// Sending: a holding register in front of the shift register, so the device
// can hand over the next byte while the current one is on the wire. Bytes
// the line adds (a first answer, noise, inserted bytes) take their turn on
// the wire ahead of the held byte, which then waits for them. The staged
// faults act where the bytes leave for the PC; what completes goes through
// the PC's adapter (UsbAdapter).
class SerialInterface {
public:
    SerialInterface(Picoseconds characterTime, LineFaults faults, Picoseconds latency = {});

    // PC side.
    void fromPc(std::uint8_t value, Picoseconds now);

    // Device side.
    [[nodiscard]] bool hasReceived() const { return received_.has_value(); }
    std::uint8_t takeReceived();
    [[nodiscard]] bool canSend() const { return !holding_.has_value(); }
    void send(std::uint8_t value, Picoseconds now);

    // The next moment something completes on the wire or the adapter hands
    // bytes to the PC, kNever if nothing is under way.
    [[nodiscard]] Picoseconds nextEvent() const { return nextEvent_; }
    // Completes everything due by now, in order. Returns true when a byte
    // reached the PC.
    bool advanceTo(Picoseconds now, std::vector<SentByte>& toPc);

    void armFaults(std::span<const LineFault> faults) { injector_.arm(faults); }
    void disarmFaults() { injector_.disarm(); }
    [[nodiscard]] std::size_t faultsPending() const { return injector_.pending(); }
    // Bytes the PC and the device have put on the line, in that direction.
    [[nodiscard]] std::uint64_t entered(Direction direction) const {
        return injector_.entered(direction);
    }

    [[nodiscard]] bool hungUp() const { return hungUp_; }
    [[nodiscard]] std::uint64_t overruns() const { return overruns_; }

private:
    struct OnWire {
        std::uint8_t value = 0;
        Picoseconds doneAt{};
        bool fromDevice = true; // else added by the line, and not counted as sent
        bool arrives = true;    // false for a byte a fault loses
    };

    void queueArrival(std::uint8_t value, Picoseconds now);
    void completeReception();
    bool completeTransmission(std::vector<SentByte>& toPc);
    void startNext(Picoseconds from);
    [[nodiscard]] Picoseconds findNextEvent() const;
    [[nodiscard]] Picoseconds nextArrival() const {
        return incomingHead_ < incoming_.size() ? incoming_[incomingHead_].doneAt : kNever;
    }

    Picoseconds characterTime_;
    LineFaults faults_;
    LineFaultInjector injector_;
    UsbAdapter adapter_;

    // A vector read from incomingHead_ on rather than a deque: the device is
    // copied for every case of a fault sweep, and an empty vector copies
    // without allocating.
    std::vector<OnWire> incoming_;
    std::size_t incomingHead_ = 0;
    Picoseconds incomingFreeAt_{};
    std::optional<std::uint8_t> received_;
    std::uint64_t overruns_ = 0;

    std::optional<OnWire> shifting_;
    std::optional<OnWire> holding_;
    std::vector<OnWire> ahead_; // due on the wire before the held byte
    bool firstAnswerPending_;
    std::uint64_t deviceBytes_ = 0;
    std::uint64_t bytesOnLine_ = 0;
    bool hungUp_;
    // Asked for far more often than it changes, so kept up to date by each
    // call that changes it.
    Picoseconds nextEvent_ = kNever;
};

} // namespace sim
