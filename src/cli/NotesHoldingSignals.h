#pragma once

#include "cli/HeldSignals.h"
#include "device/InterruptedWrites.h"

namespace cli {

// The notes of unfinished writes as torvenctl keeps them: a write noted as
// begun sends its first byte that programs next, and from then on a signal
// waits for the write's end (see HeldSignals).
class NotesHoldingSignals : public device::InterruptedWrites {
public:
    explicit NotesHoldingSignals(device::InterruptedWrites& notes) : notes_(notes) {}

    std::optional<device::InterruptedWrite> find(const std::string& device) override {
        return notes_.find(device);
    }
    std::vector<device::InterruptedWrite> others(const std::string& device) override {
        return notes_.others(device);
    }
    // Held before the note is there: a note standing means the write may
    // have begun, and from then on no signal may cut it short.
    image::Status begin(const std::string& device) override {
        HeldSignals::holdFromNow();
        return notes_.begin(device);
    }
    void confirmed(int offset) override { notes_.confirmed(offset); }
    image::Status finished() override { return notes_.finished(); }
    image::Status clear(const std::string& device) override { return notes_.clear(device); }

private:
    device::InterruptedWrites& notes_;
};

} // namespace cli
