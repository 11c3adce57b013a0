#pragma once

#include "sim/device/Faults.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sim {

// Counts the bytes entering the line in each direction and applies the armed
// faults to the ones they name, each fault once.
class LineFaultInjector {
public:
    // What becomes of one byte entering the line: the bytes that go on the
    // wire ahead of it, then the byte itself unless it is lost.
    struct Passage {
        std::vector<std::uint8_t> ahead;
        std::optional<std::uint8_t> value;
    };

    // Faults whose indexes count from the next byte in each direction.
    void arm(std::span<const LineFault> faults);
    // Drops the armed faults whose byte has not come yet.
    void disarm() { armed_.clear(); }

    // The next byte in that direction enters the line.
    Passage pass(Direction direction, std::uint8_t value) {
        const std::uint64_t position = entered_[slot(direction)]++;
        return armed_.empty() ? Passage{{}, value} : applyFaults(direction, position, value);
    }

    [[nodiscard]] std::uint64_t entered(Direction direction) const {
        return entered_[slot(direction)];
    }
    // Armed faults whose byte has not come yet.
    [[nodiscard]] std::size_t pending() const { return armed_.size(); }

private:
    struct Armed {
        LineFault fault;
        std::uint64_t position; // counted from power-on
    };

    static constexpr std::size_t slot(Direction direction) {
        return direction == Direction::ToUnit ? 0 : 1;
    }
    Passage applyFaults(Direction direction, std::uint64_t position, std::uint8_t value);

    std::array<std::uint64_t, 2> entered_{};
    // In the order armed, which is the order several faults on one byte
    // apply in.
    std::vector<Armed> armed_;
};

} // namespace sim
