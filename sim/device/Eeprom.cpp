/*
 * Models the EEPROM array's latch and program-voltage sequence. write stages an offset and a byte.
 * writeControl starts an operation when the voltage comes on and ends it through endOperation when
 * the voltage goes off. endOperation commits the cell only if the voltage stayed on long enough,
 * and may report a bus hold for a slow cell. Reads apply the staged bit-0 instability.
 */
#include "sim/device/Eeprom.h"

#include <utility>

namespace sim {

using namespace eeprom_control;

Eeprom::Eeprom(CellFaults faults) : faults_(std::move(faults)) {
    // Cells start at $FF, not at the erased value $00, and reset leaves them untouched.
    cells_.fill(0xFF);
}

std::uint8_t Eeprom::read(std::uint8_t offset) {
    if ((control_ & kLatch) != 0) {
        return kReadWhileLatched;
    }
    std::uint8_t value = cells_[offset];
    if (faults_.unstable[offset]) {
        if (unstablePhase_[offset]) {
            value ^= 0x01;
        }
        // The phase starts clear, so the first read is true, and every read of an unstable cell
        // toggles it.
        unstablePhase_.flip(offset);
    }
    return value;
}

void Eeprom::write(std::uint8_t offset, std::uint8_t value) {
    // Without the latch the array ignores stores; during an operation the
    // latch is frozen.
    if ((control_ & kLatch) == 0 || (control_ & kProgramVoltage) != 0) {
        return;
    }
    latchedOffset_ = offset;
    latchedData_ = value;
}

std::optional<Picoseconds> Eeprom::writeControl(std::uint8_t value, Picoseconds now) {
    // Bits outside the three modelled ones are dropped, so they read back as 0.
    value &= kImplemented;
    std::optional<Picoseconds> holdUntil;
    if ((control_ & kProgramVoltage) != 0) {
        // Mode and latch cannot change under a running operation; the only
        // way out is to turn the voltage off.
        if ((value & kProgramVoltage) != 0) {
            return std::nullopt;
        }
        // Turning the voltage off ends the operation; the mode and latch bits of value are then
        // stored as written.
        holdUntil = endOperation(now);
    } else if ((value & kProgramVoltage) != 0) {
        // The voltage only comes on once the latch has been set beforehand.
        if ((control_ & kLatch) == 0) {
            value &= ~kProgramVoltage;
        } else if (latchedOffset_) {
            operationStart_ = now;
            operationErases_ = (value & kErase) != 0;
            // An erase, or a program on another cell, starts a new sequence; a program of the same
            // cell keeps the start of its erase. Example: erase $10 at 0 ms and program $10 at 12
            // ms, and the sequence starts at 0.
            if (operationErases_ || sequenceCell_ != latchedOffset_) {
                sequenceCell_ = latchedOffset_;
                sequenceStart_ = now;
            }
        }
    }
    control_ = value;
    // Clearing the latch forgets the latched offset.
    if ((control_ & kLatch) == 0) {
        latchedOffset_.reset();
    }
    return holdUntil;
}

std::optional<Picoseconds> Eeprom::endOperation(Picoseconds now) {
    if (!latchedOffset_) {
        return std::nullopt;
    }
    const std::uint8_t offset = *latchedOffset_;
    // Example: voltage on at 3 ms and off at 12 ms gives 9 ms, short of 10, so the cell stays as
    // it was.
    const bool completed = now - operationStart_ >= toPicoseconds(kOperationTimeMs);
    if (completed && !faults_.stuck[offset]) {
        // Programming ORs into the cell, so it only ever sets bits.
        cells_[offset] = operationErases_ ? kErased : (cells_[offset] | latchedData_);
    }
    // Only a program that ends a sequence on the same cell can hold the bus.
    if (operationErases_ || sequenceCell_ != offset) {
        return std::nullopt;
    }
    const std::optional<Picoseconds> total = faults_.cellTime(offset);
    // Example: cell time 30 ms, sequence start 0, program ending at 21 ms holds the bus until 30
    // ms; ending at 30 ms or later gives no hold.
    if (!total || sequenceStart_ + *total <= now) {
        return std::nullopt;
    }
    return sequenceStart_ + *total;
}

void Eeprom::reset() {
    control_ = 0;
    latchedOffset_.reset();
    sequenceCell_.reset();
    unstablePhase_.reset();
}

} // namespace sim
