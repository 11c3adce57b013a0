#pragma once

#include "sim/device/Faults.h"
#include "sim/device/SimTime.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace sim {

// A byte that reached the PC, stamped with the end of its stop bit.
struct SentByte {
    std::uint8_t value = 0;
    Picoseconds at{};

    friend bool operator==(const SentByte&, const SentByte&) = default;
};

// The part's serial interface and the wire to the PC, one character time per
// byte in each direction.
//
// Receiving: bytes from the PC arrive one after another, each a character
// time after the previous one at the earliest. An arrived byte waits in a
// one-byte data register; a byte that completes while the register is still
// full is lost (overrun), as on the real interface.
//
// Sending: a holding register in front of the shift register, so the device
// can hand over the next byte while the current one is on the wire. The line
// faults act where the bytes leave for the PC.
class SerialInterface {
public:
    SerialInterface(Picoseconds characterTime, LineFaults faults);

    // PC side.
    void fromPc(std::uint8_t value, Picoseconds now);

    // Device side.
    [[nodiscard]] bool hasReceived() const { return received_.has_value(); }
    std::uint8_t takeReceived();
    [[nodiscard]] bool canSend() const { return !holding_.has_value(); }
    void send(std::uint8_t value, Picoseconds now);

    // The next moment something completes on the wire, kNever if nothing is
    // under way.
    [[nodiscard]] Picoseconds nextEvent() const;
    // Completes everything due by now, in order. Returns true when a byte
    // reached the PC.
    bool advanceTo(Picoseconds now, std::vector<SentByte>& toPc);

    [[nodiscard]] bool hungUp() const { return hungUp_; }
    [[nodiscard]] std::uint64_t overruns() const { return overruns_; }
    [[nodiscard]] std::uint64_t bytesSentByDevice() const { return deviceBytes_; }

private:
    struct OnWire {
        std::uint8_t value = 0;
        Picoseconds doneAt{};
        bool noise = false;
    };

    void completeReception();
    bool completeTransmission(std::vector<SentByte>& toPc);
    void startShifting(std::uint8_t value, Picoseconds from, bool noise);

    Picoseconds characterTime_;
    LineFaults faults_;

    std::deque<OnWire> incoming_;
    Picoseconds incomingFreeAt_{};
    std::optional<std::uint8_t> received_;
    std::uint64_t overruns_ = 0;

    std::optional<OnWire> shifting_;
    std::optional<std::uint8_t> holding_;
    bool firstAnswerPending_;
    std::uint64_t deviceBytes_ = 0;
    std::uint64_t bytesOnLine_ = 0;
    bool hungUp_;
};

} // namespace sim
