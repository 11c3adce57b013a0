#pragma once

#include "device/InterruptedWrites.h"

#include <map>

namespace testing_support {

// Notes of unfinished writes kept in memory, one per device as named: for
// runs too many and too short for files written to disk.
class NotesInMemory : public device::InterruptedWrites {
public:
    std::optional<device::InterruptedWrite> find(const std::string& device) override {
        const auto it = notes_.find(device);
        return it == notes_.end() ? std::nullopt : std::optional(it->second);
    }
    std::vector<device::InterruptedWrite> others(const std::string& device) override {
        std::vector<device::InterruptedWrite> found;
        for (const auto& [name, note] : notes_) {
            if (name != device) {
                found.push_back(note);
            }
        }
        return found;
    }
    image::Status begin(const std::string& device) override {
        ++begun;
        current_ = device;
        notes_[device] = {
            device, device, {}, {}, {}, "2026-01-01T00:00:00Z", device::kNoneConfirmed};
        return image::Status::Ok();
    }
    void confirmed(int offset) override {
        if (const auto it = notes_.find(current_); it != notes_.end()) {
            it->second.lastConfirmed = offset;
        }
    }
    image::Status finished() override {
        notes_.erase(current_);
        current_.clear();
        return image::Status::Ok();
    }
    image::Status clear(const std::string& device) override {
        notes_.erase(device);
        return image::Status::Ok();
    }

    // How many writes were noted as begun.
    int begun = 0;

private:
    std::map<std::string, device::InterruptedWrite> notes_;
    std::string current_;
};

} // namespace testing_support
