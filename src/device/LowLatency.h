#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace device {

// Most USB serial adapters hand received bytes to the PC in batches, on a
// latency timer (16 ms by default on the most common chip), which delays
// every echo and hides a byte too many behind the quiet time after a Read.
// While a port is open its driver is asked for low latency, and where the
// adapter has a latency timer the program may set, it is set to 1 ms and put
// back on close. Both are requests: a driver or a permission may refuse
// them, and the program then copes with the latency it gets.
class LowLatency {
public:
    // `sysClassTty` is where the system lists terminal devices.
    explicit LowLatency(std::filesystem::path sysClassTty = "/sys/class/tty")
        : sysClassTty_(std::move(sysClassTty)) {}
    ~LowLatency() { restore(); }
    LowLatency(const LowLatency&) = delete;
    LowLatency& operator=(const LowLatency&) = delete;

    // For the open terminal `fd` of `device` (links resolved).
    void request(int fd, const std::string& device);
    // Puts the adapter's latency timer back as it was.
    void restore();

    // The adapter's latency timer file, when it has one.
    std::filesystem::path timerFile(const std::string& device) const;

private:
    std::filesystem::path sysClassTty_;
    std::filesystem::path changedTimer_;
    std::string previousTimer_;
};

} // namespace device
