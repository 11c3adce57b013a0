// The adapter's latency timer is set to 1 ms while the port is open and put
// back afterwards; a port without one, or a timer already at 1 ms, is left
// as it is.
#include "device/LowLatency.h"
#include "support/TempFolder.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {
// Returns the file's first line, or an empty string when the file is missing, because getline on a
// stream that failed to open leaves `line` empty.
std::string Timer(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// Creates the parent folders and writes the value followed by a newline.
void SetTimer(const std::filesystem::path& file, const std::string& value) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << value << '\n';
}
} // namespace

TEST(LowLatency, TheAdaptersTimerIsOneMillisecondWhileOpenAndAsBeforeAfterwards) {
    TempFolder sys;
    device::LowLatency latency(sys.path());
    // A /dev/ttyUSB3 port maps to <sys>/ttyUSB3/device/latency_timer under the root given to the
    // constructor.
    const auto timer = latency.timerFile("/dev/ttyUSB3");
    EXPECT_EQ(timer, sys / "ttyUSB3" / "device" / "latency_timer");
    SetTimer(timer, "16");
    latency.request(-1, "/dev/ttyUSB3");
    EXPECT_EQ(Timer(timer), "1");
    latency.restore();
    EXPECT_EQ(Timer(timer), "16");
    // A second restore must leave 16 in place; the value is only put back once.
    latency.restore();
    EXPECT_EQ(Timer(timer), "16") << "put back once";
}

TEST(LowLatency, APortWithoutATimerOrOneAtOneMillisecondIsLeftAlone) {
    TempFolder sys;
    {
        device::LowLatency latency(sys.path());
        // The ttyS0 port has no timer file, and request must not create one.
        latency.request(-1, "/dev/ttyS0");
        EXPECT_FALSE(std::filesystem::exists(latency.timerFile("/dev/ttyS0")));
    }
    const auto timer = sys / "ttyUSB0" / "device" / "latency_timer";
    SetTimer(timer, "1");
    {
        device::LowLatency latency(sys.path());
        latency.request(-1, "/dev/ttyUSB0");
        // The timer already reads 1, so nothing should have been saved. Removing the file before
        // the destructor runs shows that destruction writes nothing back, because any write would
        // recreate the file.
        std::filesystem::remove(timer);
    }
    EXPECT_FALSE(std::filesystem::exists(timer)) << "nothing to put back, nothing written";
}

TEST(LowLatency, ClosingPutsTheTimerBackEvenWhenNobodySaysSo) {
    TempFolder sys;
    const auto timer = sys / "ttyUSB1" / "device" / "latency_timer";
    SetTimer(timer, "16");
    {
        // The object is destroyed without a restore call; the check after the block shows that the
        // destructor put back 16.
        device::LowLatency latency(sys.path());
        latency.request(-1, "/dev/ttyUSB1");
        EXPECT_EQ(Timer(timer), "1");
    }
    EXPECT_EQ(Timer(timer), "16");
}
