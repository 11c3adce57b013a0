/*
 * Asks the driver of an open serial port for low latency. Where the adapter has a latency_timer
 * file under the tty's sysfs folder, it writes 1 to that file and remembers the old value. restore
 * writes that value back once and then forgets it, so the destructor's later call does nothing.
 */
#include "device/LowLatency.h"

#include <fstream>
#include <linux/serial.h>
#include <sys/ioctl.h>

namespace device {

namespace {
constexpr const char* kOneMillisecond = "1";

std::string FirstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

bool WriteLine(const std::filesystem::path& file, const std::string& line) {
    std::ofstream out(file);
    out << line << '\n';
    out.flush();
    return static_cast<bool>(out);
}
} // namespace

// "/dev/ttyUSB0" leads to <sysClassTty>/ttyUSB0/device/latency_timer, because only the last path
// component is used.
std::filesystem::path LowLatency::timerFile(const std::string& device) const {
    const auto name = std::filesystem::path(device).filename();
    return sysClassTty_ / name / "device" / "latency_timer";
}

void LowLatency::request(int fd, const std::string& device) {
    serial_struct settings{};
    // Failure of either ioctl is ignored, and a driver that refuses leaves the port as it was.
    if (::ioctl(fd, TIOCGSERIAL, &settings) == 0) {
        settings.flags |= ASYNC_LOW_LATENCY;
        ::ioctl(fd, TIOCSSERIAL, &settings);
    }
    const auto timer = timerFile(device);
    std::error_code error;
    if (!std::filesystem::exists(timer, error)) {
        return;
    }
    const std::string previous = FirstLine(timer);
    // An empty or unreadable file, or one already at 1, is left alone and nothing is recorded for
    // restore.
    if (previous.empty() || previous == kOneMillisecond) {
        return;
    }
    // Only a successful write is recorded, so restore never touches a file this object did not
    // change.
    if (WriteLine(timer, kOneMillisecond)) {
        changedTimer_ = timer;
        previousTimer_ = previous;
    }
}

void LowLatency::restore() {
    if (changedTimer_.empty()) {
        return;
    }
    WriteLine(changedTimer_, previousTimer_);
    changedTimer_.clear();
}

} // namespace device
