/*
 * Turns each armed fault's relative index into an absolute position in its direction's count. As
 * each byte passes, it applies and removes every fault naming that position.
 */
#include "sim/device/LineFaultInjector.h"

#include <algorithm>

namespace sim {

void LineFaultInjector::arm(std::span<const LineFault> faults) {
    for (const LineFault& fault : faults) {
        // Example: with 5 bytes already entered towards the unit, index 2 names position 7, the
        // third byte from now.
        armed_.push_back({fault, entered(fault.direction) + fault.index});
    }
}

LineFaultInjector::Passage
LineFaultInjector::applyFaults(Direction direction, std::uint64_t position, std::uint8_t value) {
    Passage passage{{}, value};
    const auto applies = [&](const Armed& a) {
        return a.fault.direction == direction && a.position == position;
    };
    for (const Armed& a : armed_) {
        if (!applies(a)) {
            continue;
        }
        switch (a.fault.kind) {
        case LineFault::Kind::Lose:
            passage.value.reset();
            break;
        case LineFault::Kind::Replace:
            // A Replace after a Lose on the same byte changes nothing.
            if (passage.value) {
                passage.value = a.fault.value;
            }
            break;
        case LineFault::Kind::Insert:
            // Inserted bytes go ahead in the order armed and are not counted in entered_.
            passage.ahead.push_back(a.fault.value);
            break;
        }
    }
    // Removing the applied faults makes each act once.
    std::erase_if(armed_, applies);
    return passage;
}

} // namespace sim
