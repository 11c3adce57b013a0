#pragma once

#include "seams/MessageBox.h"

#include <chrono>
#include <string>
#include <vector>

namespace bench {

// Stands in for the window's message boxes: notes when each one would have
// appeared and answers OK at once, so no time is spent waiting for a person.
class TimedMessages : public seams::MessageBox {
public:
    struct Shown {
        std::string text;
        std::chrono::steady_clock::time_point at;
    };

    seams::MsgAnswer show(const std::string& text, seams::MsgStyle style,
                          const std::string& title) override;

    void clear() { shown_.clear(); }
    // The box a command ended with; none if it showed none.
    const Shown* closing() const { return shown_.empty() ? nullptr : &shown_.back(); }

private:
    std::vector<Shown> shown_;
};

} // namespace bench
