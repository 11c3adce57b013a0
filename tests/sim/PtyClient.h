#pragma once

#include "sim/line/FileDescriptor.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

namespace sim::test {

// The PC end of the line for the tests: the device opened in raw mode,
// bytes written as they are, reads bounded by a time-out.
class PtyClient {
public:
    enum class Outcome { Byte, TimedOut, HungUp };
    struct Received {
        Outcome outcome;
        std::uint8_t value = 0;
    };

    explicit PtyClient(const std::string& path);

    void send(std::span<const std::uint8_t> bytes);
    void send(std::uint8_t byte) { send(std::span(&byte, 1)); }

    Received receive(std::chrono::milliseconds timeout);
    // Up to `count` bytes; fewer when one does not come in time.
    std::vector<std::uint8_t> receive(std::size_t count, std::chrono::milliseconds timeoutEach);
    [[nodiscard]] bool sawHangUp() const { return sawHangUp_; }

    // Bytes that have reached the terminal and are not yet read.
    [[nodiscard]] std::size_t queued() const;

private:
    std::string path_;
    line::FileDescriptor fd_;
    std::deque<std::uint8_t> buffered_;
    bool sawHangUp_ = false;
};

} // namespace sim::test
