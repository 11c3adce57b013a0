#include "sim/device/UsbAdapter.h"

namespace sim {

bool UsbAdapter::hold(std::uint8_t value, Picoseconds at, std::vector<SentByte>& toPc) {
    if (held_.empty()) {
        // The timer ticks at every whole multiple of the latency; a byte
        // that completes on a tick goes with it.
        deliveryAt_ = latency_ * ((at.count() + latency_.count() - 1) / latency_.count());
    }
    held_.push_back(value);
    return held_.size() >= kBufferBytes && deliver(at, toPc);
}

bool UsbAdapter::deliver(Picoseconds at, std::vector<SentByte>& toPc) {
    if (held_.empty()) {
        return false;
    }
    for (const std::uint8_t value : held_) {
        toPc.push_back({value, at});
    }
    clear();
    return true;
}

} // namespace sim
