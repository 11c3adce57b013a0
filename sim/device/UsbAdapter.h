#pragma once

#include "sim/device/SimTime.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

// A byte that reached the PC, stamped with the moment it did: the end of its
// stop bit, or later when an adapter held it back.
struct SentByte {
    std::uint8_t value = 0;
    Picoseconds at{};

    friend bool operator==(const SentByte&, const SentByte&) = default;
};

// The receiving half of a USB serial adapter on the PC's end of the line. It
// does not hand each byte over as it comes: it collects them and passes them
// on in one batch at the next tick of its free-running latency timer, or at
// once when its buffer is full. A latency of zero is a plain port: every byte
// is the PC's as soon as its stop bit ends.
class UsbAdapter {
public:
    // The most common adapter chip's buffer: a 64-byte USB packet less its
    // two status bytes.
    static constexpr std::size_t kBufferBytes = 62;

    explicit UsbAdapter(Picoseconds latency = {}) : latency_(latency) {}

    // A byte from the line, complete at `at`. Returns true when bytes went
    // on to the PC.
    bool take(std::uint8_t value, Picoseconds at, std::vector<SentByte>& toPc) {
        if (latency_ <= Picoseconds::zero()) {
            toPc.push_back({value, at});
            return true;
        }
        return hold(value, at, toPc);
    }

    // When the bytes held now go to the PC; kNever when it holds none.
    [[nodiscard]] Picoseconds nextDelivery() const { return deliveryAt_; }
    // Hands over everything held, stamped `at`.
    bool deliver(Picoseconds at, std::vector<SentByte>& toPc);

    [[nodiscard]] std::size_t held() const { return held_.size(); }
    void clear() {
        held_.clear();
        deliveryAt_ = kNever;
    }

private:
    bool hold(std::uint8_t value, Picoseconds at, std::vector<SentByte>& toPc);

    Picoseconds latency_;
    std::vector<std::uint8_t> held_;
    Picoseconds deliveryAt_ = kNever;
};

} // namespace sim
